// src/util/Memory.h
#pragma once
#include <cstddef>

// Hands the heap's free memory back to the system. Millions of small lists freed one by one (the
// result bins of a chromosome) stay in the heap otherwise, where the large arrays that follow them
// (correlations, stems), each mapped on its own, cannot reuse them: gigabytes of resident memory
// that nothing uses.
void releaseFreeMemory();

// The memory the system can still give this process without swapping (MemAvailable of Linux, else
// the physical memory), in bytes; 0 when neither is known.
size_t availableMemory();
