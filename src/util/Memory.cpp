// src/util/Memory.cpp
#include "util/Memory.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void releaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

namespace {

// The first number of a file, or false (absent, unreadable, or "max" for no limit).
bool readNumber(const std::string& path, unsigned long long& value) {
    std::ifstream in(path);
    return static_cast<bool>(in >> value);
}

// The value of key in a file of "key value" lines (memory.stat), 0 when absent.
unsigned long long readStat(const std::string& path, const std::string& key) {
    std::ifstream in(path);
    std::string name;
    unsigned long long value = 0;
    while (in >> name >> value)
        if (name == key) return value;
    return 0;
}

// The least room left over dir and its ancestors up to base; each level that sets a limit counts.
size_t roomOverAncestors(const std::string& base, std::string path, const char* limitFile,
                         const char* usageFile, const char* inactiveKey) {
    size_t room = SIZE_MAX;
    while (true) {
        const std::string dir = base + path;
        unsigned long long limit = 0, usage = 0;
        if (readNumber(dir + "/" + limitFile, limit) && readNumber(dir + "/" + usageFile, usage)) {
            // Files not in active use are reclaimed before the limit is enforced.
            const unsigned long long inactive = readStat(dir + "/memory.stat", inactiveKey);
            const unsigned long long used = usage > inactive ? usage - inactive : 0;
            const unsigned long long left = limit > used ? limit - used : 0;
            if (left < room) room = static_cast<size_t>(left);
        }
        if (path.empty() || path == "/") break;
        const std::string::size_type slash = path.find_last_of('/');
        path = slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
    return room;
}

}  // namespace

size_t controlGroupRoom(const std::string& root, const std::string& selfCgroup) {
    size_t room = SIZE_MAX;
    std::istringstream lines(selfCgroup);
    std::string line;
    while (std::getline(lines, line)) {
        // "hierarchy:controllers:path"; the unified hierarchy has id 0 and no controllers.
        const std::string::size_type first = line.find(':');
        const std::string::size_type second =
            first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        size_t here = SIZE_MAX;
        if (controllers.empty()) {
            // Mounted at the root, or beside version 1 hierarchies under "unified".
            std::ifstream atRoot(root + "/cgroup.controllers");
            const std::string base = atRoot ? root : root + "/unified";
            here = roomOverAncestors(base, path, "memory.max", "memory.current", "inactive_file");
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            here = roomOverAncestors(root + "/memory", path, "memory.limit_in_bytes",
                                     "memory.usage_in_bytes", "total_inactive_file");
        }
        if (here < room) room = here;
    }
    return room;
}

size_t availableMemory() {
    size_t available = 0;
    std::ifstream meminfo("/proc/meminfo");
    std::string key, unit;
    unsigned long long kilobytes = 0;
    while (meminfo >> key >> kilobytes) {
        if (key == "MemAvailable:") {
            available = static_cast<size_t>(kilobytes) * 1024;
            break;
        }
        std::getline(meminfo, unit);
    }
    if (available == 0) {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGE_SIZE);
        if (pages > 0 && pageSize > 0)
            available = static_cast<size_t>(pages) * static_cast<size_t>(pageSize);
    }
    // A job of a cluster's queue runs in a control group whose limit is far below the memory
    // of the machine; the process is killed once it passes that limit.
    std::ifstream self("/proc/self/cgroup");
    std::stringstream text;
    text << self.rdbuf();
    const size_t room = controlGroupRoom("/sys/fs/cgroup", text.str());
    if (room != SIZE_MAX && (available == 0 || room < available)) available = room;
    return available;
}

size_t peakResidentMemory() {
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0 || usage.ru_maxrss < 0) return 0;
    return static_cast<size_t>(usage.ru_maxrss) * 1024;  // Linux counts kilobytes
}
