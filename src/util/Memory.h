// src/util/Memory.h
#pragma once

// Hands the heap's free memory back to the system. Millions of small lists freed one by one (the
// result bins of a chromosome) stay in the heap otherwise, where the large arrays that follow them
// (correlations, stems), each mapped on its own, cannot reuse them: gigabytes of resident memory
// that nothing uses.
void releaseFreeMemory();
