// src/stems/SingleLinkage2DProgressiveFilter.h
#pragma once
#include <iosfwd>
#include <unordered_map>
#include <utility>
#include "util/Vec.h"

// On-line single-linkage clustering of pairs (x, y) streamed in non-decreasing x; lets through
// the clusters that look like helices (enough pairs, two of them on one diagonal) and forgets
// clusters that have not grown for cutoff steps of x, so memory stays bounded.
class SingleLinkage2DProgressiveFilter {
public:
    typedef Vec<Vec<std::pair<int, int> > > ClusterList;

    // cutoff: number of slots, the y distance within which a pair joins a cluster, and the
    // x distance after which an untouched cluster expires. Below 1 the filter has no slots.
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
    // Number of slots.
    virtual size_t size() const;
    // x must not be smaller than the x of the previous push.
    virtual ClusterList push(int x, int y);
    virtual void setActive(bool value);
    virtual void setCheckDiagonalMode(bool value);
    virtual void setDelay(int value);
    virtual void setSizeMin(unsigned long value);
    virtual bool validate() const;
    virtual void write(std::ostream& os) const;
    // Adds the pair (pc, y).
    virtual void add(int y);
    virtual ClusterList movePc(int x);

    virtual int getPc() const;
    virtual void setPc(int value);
    virtual void setDiscardCount(unsigned long value);
    virtual bool isReverseMode() const;
    virtual unsigned long getSizeMin() const;
    virtual bool isFlushing() const;
    virtual int getDelayOrigin() const;
    virtual void setDelayOrigin(int value);

private:
    // A held cluster: its pairs (y ascending), the slot that holds it and its place there.
    struct Cluster {
        Vec<int> xs;
        Vec<int> ys;
        int slot;            // slot id (see offset), -1 when the cluster is no longer held
        unsigned long seq;   // order of its last arrival in slot 0; a slot lists by this
    };
    // One line of a slot's list: stale once its cluster has moved on or is gone.
    struct Entry {
        int cluster;
        unsigned long seq;
    };

    bool passes(const Vec<int>& xs, const Vec<int>& ys) const;
    long bucketOf(long y) const;
    void indexBuckets(int id, long firstBucket, long lastBucket);
    Vec<int>* findBucket(long bucket, bool create);
    void release(int id);
    void appendToSlot0(int id);
    int positionOf(int slot) const;

    bool active;
    bool checkDiagonalMode;
    unsigned long clusterCount;
    // The slots are kept in place and turned by an offset: the slot at position p has the id
    // (offset + p) % size. A slot lists its clusters in arrival order; a y bucket lists every
    // held cluster whose reach [smallest y - cutoff, largest y + cutoff] meets the bucket, so a
    // new pair looks at a few clusters instead of every held one.
    Vec<Vec<Entry> > slots;
    Vec<size_t> slotLive;  // clusters each slot still holds (its list may hold stale lines)
    long offset;
    Vec<Cluster> clusters;
    Vec<int> freeClusters;
    Vec<Vec<int> > buckets;  // bucket b >= 0 at index b; they keep their room when emptied
    std::unordered_map<long, Vec<int> > negativeBuckets;
    unsigned long nextSeq;
    int cutoff;
    int delay;
    unsigned long discardCount;
    unsigned long elementCount;
    bool flushing;
    int pc;
    bool reverseMode;
    unsigned long sizeMin;
    int delayOrigin;
};
