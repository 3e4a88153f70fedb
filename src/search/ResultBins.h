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
// instead of four, appended to an arena of large pieces rather than allocated one by one; pairs
// stored one at a time go as differences into chains of small chunks of a shared pool.
class ResultBins {
    static constexpr uint8_t CREATED = 1;
    static constexpr uint8_t MERGED = 2;  // partners merges the run and the sorted plain entries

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

    bool has(size_t i) const { return (bins[i].flags & CREATED) != 0; }
    size_t count(size_t i) const {
        return runCount(i) + (bins[i].plain ? plains[bins[i].plain - 1].count : 0);
    }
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
        const uint8_t* run = bins[static_cast<size_t>(lo)].run;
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
    // The bytes the bins' entries take (runs, plain chunks and their lists), all bins or bin i.
    size_t heldBytes() const { return held; }
    size_t heldBytes(size_t i) const { return footprint(i); }

private:
    // 16 bytes a column: its run in the arena, its plain list (index + 1 into plains, 0: none).
    struct Bin {
        const uint8_t* run = nullptr;
        uint32_t plain = 0;
        uint8_t flags = 0;  // CREATED, MERGED
    };
    // A bin's plain entries as differences (zigzag, 7 bits a byte) in a chain of pool chunks.
    struct Plain {
        uint32_t head, tail;  // chunk indices
        int last;             // the last entry, from which the next difference is taken
        uint32_t count;
        uint32_t chunks;
        uint32_t used;  // payload bytes written in the tail chunk
    };
    // A piece of the arena: runs are appended to the newest, and a piece whose runs are all
    // released is unmapped, so that reading and releasing the bins in order gives memory back
    // to the system at once (a piece of the heap would stay with the process).
    struct Unmap {
        size_t bytes;
        void operator()(uint8_t* data) const;
    };
    struct Segment {
        std::unique_ptr<uint8_t, Unmap> data{nullptr, Unmap{0}};
        size_t size = 0, used = 0, live = 0;
    };
    size_t runCount(size_t i) const;
    size_t footprint(size_t i) const;
    uint8_t* arenaSpace(size_t bytes, uint32_t& segment);
    Bin& startRun(int lo);
    static size_t roomFor(size_t n);
    static size_t packRun(const int* ids, size_t n, uint8_t* run);
    void keepRun(Bin& bin, uint8_t* run, uint32_t segment, size_t bytes);
    void dropRun(Bin& bin);
    uint8_t* chunk(uint32_t c) const;
    uint32_t newChunk();
    void dropPlain(Bin& bin);
    void readPlain(const Plain& list, int lo, Vec<int>& out) const;
    // Calls visit with each plain entry of the list in order until it returns true; whether one
    // did.
    template <class Visit>
    bool scanPlain(const Plain& list, int lo, Visit visit) const;
    void appendPlain(Plain& list, int value);
    // Gives bin i its entries as one ascending run, where sortBin only marked them merged.
    void settle(size_t i);
    static size_t packedBytes(const uint8_t* run);
    static void unpack(const uint8_t* run, Vec<int>& out);

    std::vector<Bin> bins;
    std::vector<Segment> segments;
    std::vector<std::unique_ptr<uint8_t[]> > pool;  // the plain chunks, in blocks
    uint32_t chunkCount = 0;                        // chunks handed out from the pool's blocks
    uint32_t freeChunk = UINT32_MAX;                // chain of chunks given back
    std::vector<Plain> plains;
    std::vector<uint32_t> freePlains;  // slots of plains given back
    size_t held = 0;
};
