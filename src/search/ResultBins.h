// src/search/ResultBins.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "util/Vec.h"

// Per column id i (0-based): absent, or the partner column ids j > i found for column i, in the
// order they were stored. A whole chromosome holds billions of pairs, so the run of partners a
// column's own search finds (ascending) is kept packed as differences, one or two bytes each
// instead of four; pairs stored one at a time stay plain.
class ResultBins {
public:
    // columns bins, present and empty (created) or absent.
    explicit ResultBins(size_t columns = 0, bool created = true);
    ResultBins(const ResultBins& other);
    ResultBins& operator=(const ResultBins& other);
    ResultBins(ResultBins&&) = default;
    ResultBins& operator=(ResultBins&&) = default;
    bool operator==(const ResultBins& other) const;

    size_t size() const { return bins.size(); }
    // Every bin absent, then columns bins as the constructor makes them.
    void assign(size_t columns, bool created);
    // Drops every bin and its memory.
    void clear();

    bool has(size_t i) const { return bins[i].created; }
    size_t count(size_t i) const { return runCount(i) + bins[i].plain.size(); }
    // Appends hi to bin lo, creating it.
    void add(int lo, int hi);
    // Stores n ascending ids as the first entries of bin lo, which must be empty; creates it.
    void setRun(int lo, const int* ids, size_t n);
    // As setRun, for threads that fill distinct bins at once: the bytes the run takes are
    // returned instead of added to heldBytes(), which countHeld does later on one thread.
    size_t setRunUncounted(int lo, const int* ids, size_t n);
    void countHeld(size_t bytes) { held += bytes; }
    // Whether hi is among the entries setRun stored in bin lo.
    bool inRun(int lo, int hi) const;
    bool contains(int lo, int hi) const;
    // Start loading what inRun(lo, ...) reads: the bin, and (once the bin is in) its run's head.
    void prefetchBin(int lo) const { __builtin_prefetch(&bins[static_cast<size_t>(lo)]); }
    void prefetchRun(int lo) const {
        const uint8_t* run = bins[static_cast<size_t>(lo)].run.get();
        if (run) __builtin_prefetch(run);
    }
    // The entries of bin i in the order they were stored (the run first).
    void partners(size_t i, Vec<int>& out) const;
    // The entries of bin i ascending (equal ids stay): the run is, and the plain entries, stored
    // by ascending later columns, mostly are, so most bins need no sort.
    void sortedPartners(size_t i, Vec<int>& out) const;
    // Orders the entries of bin i ascending (equal ids stay), as partners then gives them.
    void sortBin(size_t i);
    // Makes bin i absent and frees it; returns the bytes it held.
    size_t release(size_t i);
    // The heap bytes the bins' entries take (with a malloc header per list), all bins or bin i.
    size_t heldBytes() const { return held; }
    size_t heldBytes(size_t i) const { return footprint(bins[i]); }

private:
    struct Bin {
        std::unique_ptr<uint8_t[]> run;  // packed run, see ResultBins.cpp
        Vec<int> plain;                  // entries stored one by one, after the run
        bool created = false;
    };
    size_t runCount(size_t i) const;
    static size_t footprint(const Bin& bin);
    static std::unique_ptr<uint8_t[]> pack(const int* ids, size_t n);
    static size_t packedBytes(const uint8_t* run);
    static void unpack(const uint8_t* run, Vec<int>& out);

    std::vector<Bin> bins;
    size_t held = 0;
};
