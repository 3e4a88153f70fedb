// src/util/Memory.cpp
#include "util/Memory.h"

#include <fstream>
#include <string>

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void releaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

size_t availableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key, unit;
    unsigned long long kilobytes = 0;
    while (meminfo >> key >> kilobytes) {
        if (key == "MemAvailable:") return static_cast<size_t>(kilobytes) * 1024;
        std::getline(meminfo, unit);
    }
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) return static_cast<size_t>(pages) * static_cast<size_t>(pageSize);
    return 0;
}
