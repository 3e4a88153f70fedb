// src/search/PartnerCountTable.h
#pragma once
#include <cstddef>
#include <cstdint>

#include "util/Vec.h"

// Partner counts of columns for the P values, counted before the stems ask for them: each is
// written once, by index, and only read afterwards, so threads share the table without locks.
// A key is a 0-based column with the layout of the assemblies its count is for.
class PartnerCountTable {
public:
    static uint64_t key(int column, int layout) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(column)) << 32) |
               static_cast<uint32_t>(layout);
    }
    static int columnOf(uint64_t key) { return static_cast<int>(key >> 32); }
    static int layoutOf(uint64_t key) { return static_cast<int>(key & 0xffffffffu); }
    // The keys to count, ascending and distinct; no count is known until set.
    void assign(Vec<uint64_t> keys);
    size_t size() const { return keys.size(); }
    uint64_t keyAt(size_t i) const { return keys[i]; }
    void set(size_t i, size_t count) { counts[i] = count; }
    // Whether key is in the table; its count then in count.
    bool find(uint64_t key, size_t& count) const;

private:
    Vec<uint64_t> keys;
    Vec<size_t> counts;
};
