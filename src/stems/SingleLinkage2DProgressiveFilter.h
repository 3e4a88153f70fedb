// src/stems/SingleLinkage2DProgressiveFilter.h
#pragma once
#include <iosfwd>
#include <utility>
#include "util/Vec.h"

// On-line single-linkage clustering of pairs (x, y) streamed in non-decreasing x; lets through
// the clusters that look like helices (enough pairs, two of them on one diagonal) and forgets
// clusters that have not grown for cutoff steps of x, so memory stays bounded. Final, so that
// the calls of a caller who holds the filter itself are direct and the short ones inlined.
class SingleLinkage2DProgressiveFilter final {
public:
    typedef Vec<Vec<std::pair<int, int> > > ClusterList;
    typedef Vec<std::pair<int, int> > Pairs;

    // cutoff: the y distance within which a pair joins a cluster, and the x distance after which
    // an untouched cluster expires, one slot per step of x. The slots are made when the first
    // pair is added, so a filter that is never used holds none; below 1 it can take no pair.
    explicit SingleLinkage2DProgressiveFilter(int cutoff = 0);
    SingleLinkage2DProgressiveFilter(const SingleLinkage2DProgressiveFilter& other);
    virtual ~SingleLinkage2DProgressiveFilter();
    virtual SingleLinkage2DProgressiveFilter& operator=(const SingleLinkage2DProgressiveFilter& other);
    virtual void copy(const SingleLinkage2DProgressiveFilter& other);
    // Every held cluster, passing or not; pc is kept.
    virtual ClusterList flushAll();
    // Every held cluster that passes; the others are discarded.
    virtual ClusterList flushBest();
    virtual int getCutoff() const;
    virtual unsigned long getClusterCount() const;
    virtual int getDelay() const;
    virtual unsigned long getDiscardCount() const;
    virtual unsigned long getElementCount() const;
    virtual bool isActive() const;
    virtual bool isCheckDiagonalMode() const;
    virtual void reset();
    virtual void setReverseMode(bool value);
    // Number of slots held: 0 until the first pair is added.
    virtual size_t size() const;
    // A move of at least this many columns lets go of every held cluster: stretches of pairs
    // apart by as much are filtered alike on their own.
    long expiryGap() const { return static_cast<long>(slotCount()); }
    // x must not be smaller than the x of the previous push.
    virtual ClusterList push(int x, int y);
    virtual void setActive(bool value);
    // The pairs to come are column ids of an alignment of this many columns: no two x differ by
    // as much, so no cluster expires before a flush once the cutoff reaches it, and the slots
    // are limited to it. Takes effect on the filter's next slots.
    virtual void setColumnCount(long count);
    virtual void setCheckDiagonalMode(bool value);
    virtual void setDelay(int value);
    virtual void setSizeMin(unsigned long value);
    virtual bool validate() const;
    virtual void write(std::ostream& os) const;
    // Adds the pair (pc, y).
    virtual void add(int y);
    // Starts loading what add(y) reads first, so that a caller who knows the ys to come can
    // hide the wait for memory behind the adds before it. Changes nothing. Always inlined: a
    // call of its own would count as free of effects, and g++ drops such calls.
    __attribute__((always_inline)) void prefetch(int y) const {
        if (table.empty()) return;
        const size_t mask = table.size() - 1;
        __builtin_prefetch(&table[static_cast<size_t>(bucketOf(static_cast<long>(y) - cutoff -
                                                               spanMax)) & mask]);
        __builtin_prefetch(&table[static_cast<size_t>(bucketOf(static_cast<long>(y) + cutoff)) &
                                  mask]);
    }
    virtual ClusterList movePc(int x);
    // movePc and flushAll with the pairs of the clusters let through one cluster after
    // another in one list, kept by the filter and valid until its next move or flush: a
    // caller who keeps only the pairs then needs no allocation per cluster.
    const Pairs& movePcPairs(int x);
    const Pairs& flushAllPairs();

    virtual int getPc() const { return pc; }
    virtual void setPc(int value);
    virtual void setDiscardCount(unsigned long value);
    virtual bool isReverseMode() const;
    virtual unsigned long getSizeMin() const;
    virtual bool isFlushing() const;
    virtual int getDelayOrigin() const;
    virtual void setDelayOrigin(int value);

private:
    // A held cluster is a record in the list of its slot: its pair count (negated once the
    // cluster has moved on to slot 0), its spill index or -1, then, without a spill, its xs and
    // its ys, y ascending. The records follow each other in arrival order, so an expiring slot
    // is read straight through and a pair that joins a small cluster reads a few words.
    static constexpr int RECORD_PAIRS_MAX = 16;  // more pairs go to a spill list
    struct Spill {
        Vec<int> xs;
        Vec<int> ys;
    };
    struct Slot {
        Vec<int> records;  // the words past used are room kept for more records
        size_t used = 0;
        size_t live = 0;       // records that have not moved on
        size_t liveWords = 0;  // the words they take
    };
    // A cluster as a y bucket sees it: its y range, to test its reach without reading the
    // record, and where the record is, which also ranks it (slot position, then arrival).
    struct Entry {
        int yMin;
        int yMax;
        int slot;
        int record;      // offset of the record in the slot's list
        unsigned epoch;  // live while it is the slot's epoch; 0 for an unused entry
    };
    static constexpr int BUCKET_ENTRIES = 3;
    struct alignas(64) Bucket {
        Entry entries[BUCKET_ENTRIES];
        int overflow;  // index in overflows when the entries did not fit, else -1
    };

    static size_t recordWords(const int* record);
    const int* xsOf(const int* record) const;
    const int* ysOf(const int* record) const;
    // Room for a record of words at the end of slot 0's list; keepInSlot0 then takes it.
    int* roomInSlot0(size_t words);
    int keepInSlot0(size_t words);
    bool passes(const int* xs, const int* ys, size_t count);
    bool isLive(const Entry& entry) const;
    long bucketOf(long y) const {
        return y >> bucketShift;  // g++ shifts signed values arithmetically: rounds down
    }
    long lastBucketOf(int yMin, int yMax) const;
    Bucket& bucketAt(long bucket);
    static bool covers(long bucket, long first, long last, long tableSize);
    void addEntry(Bucket& bucket, const Entry& entry);
    Entry* findEntry(Bucket& bucket, int slot, int record);
    void removeEntry(Bucket& bucket, int slot, int record);
    void indexRecord(int slot, int record);
    // The pair (pc, y) as a cluster of its own; freeEntry, if given, is a free entry in the
    // bucket of y.
    void openCluster(int y, Entry* freeEntry);
    // The pair (pc, y) added to the cluster of best, which moves on to slot 0.
    void joinCluster(int y, const Entry& best, int bestPosition);
    void rebuildTable(size_t tableSize);
    void compactSlot(int slot);
    int positionOf(int slot) const;
    size_t slotCount() const;
    // What movePc(pc + g) lets go of, g > 0, pc left as it is: the pairs to out, and where each
    // cluster ends in them to ends, if given.
    void expire(long g, Pairs& out, Vec<size_t>* ends);
    // Lets go of the held clusters of slot as expire does; the slot itself is left as it is.
    void releaseSlot(const Slot& slot, bool emitFailing, Pairs& out, Vec<size_t>* ends);
    ClusterList expire(long g);

    bool active;
    bool checkDiagonalMode;
    unsigned long clusterCount;
    // The slots are kept in place and turned by an offset: the slot at position p has the id
    // (offset + p) % size.
    Vec<Slot> slots;
    // Per slot id, turned whenever the slot is emptied, so that the bucket entries of its
    // clusters go stale at once; never 0.
    Vec<unsigned> epochs;
    long offset;
    Vec<Spill> spills;
    Vec<int> freeSpills;
    // A held cluster has an entry in the bucket of its smallest y (in every bucket from there
    // to its largest y - spanMax, if it is wider), so a new pair finds every cluster whose reach
    // [smallest y - cutoff, largest y + cutoff] holds it in the two buckets of
    // [y - cutoff - spanMax, y + cutoff]. Buckets are hashed onto a table by their low bits:
    // neighbouring buckets stay neighbours in memory, and buckets that share a place only add
    // entries that fail the exact reach test.
    Vec<Bucket> table;
    Vec<Vec<Entry> > overflows;
    Vec<int> freeOverflows;
    Vec<long> diagonals;  // scratch of the diagonal test for large clusters
    Pairs released;       // what movePcPairs and flushAllPairs hand over
    Vec<size_t> releasedEnds;
    int bucketShift;      // a bucket holds 2^bucketShift consecutive y values
    long spanMax;
    int cutoff;
    long columnCount;  // bound on every x distance; LONG_MAX: none known
    int delay;
    unsigned long discardCount;
    unsigned long elementCount;
    bool flushing;
    int pc;
    bool reverseMode;
    unsigned long sizeMin;
    int delayOrigin;
};
