// src/util/Memory.h
#pragma once
#include <cstddef>
#include <string>

// Hands the heap's free memory back to the system. Millions of small lists freed one by one (the
// result bins of a chromosome) stay in the heap otherwise, where the large arrays that follow them
// (correlations, stems), each mapped on its own, cannot reuse them: gigabytes of resident memory
// that nothing uses.
void releaseFreeMemory();

// The memory the system can still give this process without swapping (MemAvailable of Linux, else
// the physical memory), or less where the memory limit of the process's control group leaves
// less room, in bytes; 0 when nothing is known.
size_t availableMemory();

// The room the memory limits of a control group leave (limit minus the memory in use that cannot
// be reclaimed, the least over the group and its ancestors), in bytes, or SIZE_MAX where no limit
// is set or readable. root is where the control group file systems are mounted and selfCgroup
// the text of /proc/self/cgroup, which names the group of each hierarchy.
size_t controlGroupRoom(const std::string& root, const std::string& selfCgroup);

// The most resident memory this process has held so far, in bytes (0 where the system does not
// tell).
size_t peakResidentMemory();
