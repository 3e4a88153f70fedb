// src/util/Memory.cpp
#include "util/Memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void releaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
