// src/stems/SingleLinkage2DExactFilter.h
#pragma once
#include <cstddef>
#include <utility>
#include "util/Vec.h"

// Exact single-linkage filter of pairs (x, y) streamed in non-decreasing x: two pairs are linked
// when both their xs and their ys differ by at most the cutoff, and a pair is let through when
// its cluster (the pairs linked to it directly or through others) holds at least sizeMin pairs,
// two of them on one diagonal, whatever the order of the pairs of one x. Only the pairs of the
// last cutoff + 1 xs are indexed, and a cluster is dropped once none of them can reach it, so
// memory follows the window, not the stream. The size and diagonal tests are those of the
// progressive filter, so choosing this filter changes which pairs cluster together, not what a
// kept cluster is; unlike it, clusters still held at the end are tested too.
class SingleLinkage2DExactFilter {
public:
    typedef Vec<std::pair<int, int> > Pairs;

    // cutoff: the largest x and y distance of two linked pairs; below 1 the filter takes no
    // pair.
    explicit SingleLinkage2DExactFilter(int cutoff = 0);
    virtual ~SingleLinkage2DExactFilter();
    virtual int getCutoff() const;
    virtual unsigned long getSizeMin() const;
    virtual bool isCheckDiagonalMode() const;
    virtual bool isReverseMode() const;
    // The x of the pairs added now.
    virtual int getPc() const;
    // Pairs dropped with clusters that can grow no more and never passed.
    virtual unsigned long getDiscardCount() const;
    // The ys indexed and the clusters held, passed or not: what the window takes.
    virtual size_t getIndexedCount() const;
    virtual size_t getClusterCount() const;
    virtual void setCheckDiagonalMode(bool value);
    // Diagonals are x + y in reverse mode (the default), else y - x.
    virtual void setReverseMode(bool value);
    virtual void setSizeMin(unsigned long value);
    // Moves to x, not smaller than the current x, and hands over the pairs let through since
    // the previous move; they stay valid until the next move or flush.
    virtual const Pairs& movePc(int x);
    // Adds the pair (pc, y).
    virtual void add(int y);
    // Hands over the pairs let through and not yet handed over, and forgets every cluster: the
    // filter starts afresh at x 0.
    virtual const Pairs& flushAll();
    // Starts loading what add(y) reads first; changes nothing.
    __attribute__((always_inline)) void prefetch(int y) const {
        if (table.empty()) return;
        __builtin_prefetch(&table[placeOf(static_cast<long>(y) - cutoff)]);
        __builtin_prefetch(&table[placeOf(static_cast<long>(y) + cutoff)]);
    }

private:
    // The latest pair at one y: every pair of the window at that y is linked to it (same y,
    // xs within the window), so one entry per y tells its cluster.
    struct Entry {
        int y;
        int x;
        int cluster;
    };
    struct Cluster {
        int parent;  // itself for a root
        bool passed;
        bool sharedDiagonal;
        unsigned long size;
        Pairs held;           // its pairs until it passes; then let through at once
        Vec<long> diagonals;  // ascending, until two pairs share one
    };

    size_t placeOf(long y) const {
        return static_cast<size_t>(y >> shift) & (table.size() - 1);
    }
    long diagonalOf(int x, int y) const;
    int findRoot(int cluster);
    int newCluster();
    int join(int a, int b);
    void takePair(int root, int x, int y);
    void letThroughIfPassing(int root);
    void collect();
    void rebuildTable(size_t places);

    int cutoff;
    int shift;  // a table place holds 2^shift consecutive ys, at least 2 * cutoff + 1
    unsigned long sizeMin;
    bool checkDiagonalMode;
    bool reverseMode;
    int pc;
    unsigned long discardCount;
    // Places hashed by the low bits of y >> shift; ys of other places that land on the same
    // one only add entries that fail the distance test.
    Vec<Vec<Entry> > table;
    size_t entryCount;  // stale ones included, until the next collection
    size_t collectAt;   // entries or clusters beyond this start a collection
    Vec<Cluster> clusters;
    Vec<int> roots;  // scratch of add
    Pairs released;
    Pairs handed;
};
