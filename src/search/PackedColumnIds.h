// src/search/PackedColumnIds.h
#pragma once
#include <cstddef>
#include <cstdint>

#include "util/Vec.h"

// An ascending list of column ids (0-based) kept as 16-bit differences, for the pattern caches
// that hold millions of them: a difference that does not fit is an escape word followed by the
// id itself in two words. Filled once by assign, read front to back.
class PackedColumnIds {
public:
    // ids must ascend (equal neighbours are kept).
    void assign(const Vec<int>& ids);
    size_t size() const { return count; }
    size_t bytes() const { return words.capacity() * sizeof(uint16_t); }
    // Calls visit(k, id) for the k-th id, k = 0, 1, ..., in order.
    template <typename Visit>
    void forEach(Visit visit) const {
        const uint16_t* w = words.data();
        uint32_t id = 0;
        for (size_t k = 0; k < count; ++k) {
            const uint16_t d = *w++;
            if (__builtin_expect(d == ESCAPE, 0)) {
                id = static_cast<uint32_t>(w[0]) | static_cast<uint32_t>(w[1]) << 16;
                w += 2;
            } else {
                id += d;
            }
            visit(k, static_cast<int>(id));
        }
    }
    Vec<int> toVector() const;

private:
    static constexpr uint16_t ESCAPE = UINT16_MAX;
    Vec<uint16_t> words;
    size_t count = 0;
};

// Indices below a bound known when they are stored, each in the fewest of 1, 2 or 4 bytes that
// hold the bound: the survivors' neighbour classes, mostly a few hundred per pattern.
class NarrowIndices {
public:
    // Every value of values must be at most max.
    void assign(const Vec<uint32_t>& values, uint32_t max);
    size_t size() const { return small.size() + medium.size() + wide.size(); }
    size_t bytes() const { return small.capacity() + medium.capacity() * 2 + wide.capacity() * 4; }
    // Calls visit(k, value) for the k-th value, k = 0, 1, ..., in order; the width is chosen
    // once, not per value.
    template <typename Visit>
    void forEach(Visit visit) const {
        walk(small, visit);
        walk(medium, visit);
        walk(wide, visit);
    }
    Vec<uint32_t> toVector() const;

private:
    template <typename T, typename Visit>
    static void walk(const Vec<T>& values, Visit& visit) {
        const T* v = values.data();
        for (size_t k = 0; k < values.size(); ++k) visit(k, static_cast<uint32_t>(v[k]));
    }
    // Only one of them holds the values.
    Vec<uint8_t> small;
    Vec<uint16_t> medium;
    Vec<uint32_t> wide;
};
