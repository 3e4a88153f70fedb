// src/stems/SingleLinkage2DProgressiveFilter.cpp
#include "stems/SingleLinkage2DProgressiveFilter.h"

#include <algorithm>
#include <iostream>

#include "util/Error.h"
#include "util/StringTools.h"

SingleLinkage2DProgressiveFilter::SingleLinkage2DProgressiveFilter(int cutoff)
    : active(true), checkDiagonalMode(true), clusterCount(0),
      slots(cutoff > 0 ? cutoff : 0), slotLive(cutoff > 0 ? cutoff : 0, 0), offset(0), nextSeq(0),
      cutoff(cutoff), delay(0), discardCount(0), elementCount(0), flushing(false), pc(0),
      reverseMode(true), sizeMin(1), delayOrigin(0) {}

SingleLinkage2DProgressiveFilter::SingleLinkage2DProgressiveFilter(
    const SingleLinkage2DProgressiveFilter& other) {
    copy(other);
}

SingleLinkage2DProgressiveFilter::~SingleLinkage2DProgressiveFilter() {}

SingleLinkage2DProgressiveFilter& SingleLinkage2DProgressiveFilter::operator=(
    const SingleLinkage2DProgressiveFilter& other) {
    if (this != &other) copy(other);
    return *this;
}

void SingleLinkage2DProgressiveFilter::copy(const SingleLinkage2DProgressiveFilter& other) {
    active = other.active;
    checkDiagonalMode = other.checkDiagonalMode;
    clusterCount = other.clusterCount;
    slots = other.slots;
    slotLive = other.slotLive;
    offset = other.offset;
    clusters = other.clusters;
    freeClusters = other.freeClusters;
    buckets = other.buckets;
    negativeBuckets = other.negativeBuckets;
    nextSeq = other.nextSeq;
    cutoff = other.cutoff;
    delay = other.delay;
    discardCount = other.discardCount;
    elementCount = other.elementCount;
    flushing = other.flushing;
    pc = other.pc;
    reverseMode = other.reverseMode;
    sizeMin = other.sizeMin;
    delayOrigin = other.delayOrigin;
}

SingleLinkage2DProgressiveFilter::ClusterList SingleLinkage2DProgressiveFilter::flushAll() {
    const int oldPc = pc;
    flushing = true;
    ClusterList result = movePc(pc + cutoff + 1);
    flushing = false;
    pc = oldPc;
    return result;
}

SingleLinkage2DProgressiveFilter::ClusterList SingleLinkage2DProgressiveFilter::flushBest() {
    const int oldPc = pc;
    ClusterList result = movePc(pc + cutoff + 1);
    pc = oldPc;
    return result;
}

int SingleLinkage2DProgressiveFilter::getCutoff() const { return cutoff; }

unsigned long SingleLinkage2DProgressiveFilter::getClusterCount() const { return clusterCount; }

int SingleLinkage2DProgressiveFilter::getDelay() const { return delay; }

unsigned long SingleLinkage2DProgressiveFilter::getDiscardCount() const { return discardCount; }

unsigned long SingleLinkage2DProgressiveFilter::getElementCount() const { return elementCount; }

bool SingleLinkage2DProgressiveFilter::isActive() const { return active; }

bool SingleLinkage2DProgressiveFilter::isCheckDiagonalMode() const { return checkDiagonalMode; }

void SingleLinkage2DProgressiveFilter::reset() {
    flushAll();
    discardCount = 0;
    pc = 0;
}

void SingleLinkage2DProgressiveFilter::setReverseMode(bool value) { reverseMode = value; }

size_t SingleLinkage2DProgressiveFilter::size() const { return slots.size(); }

SingleLinkage2DProgressiveFilter::ClusterList SingleLinkage2DProgressiveFilter::push(int x, int y) {
    ClusterList result;
    if (!active) {
        result.push_back(Vec<std::pair<int, int> >(1, std::make_pair(x, y)));
        return result;
    }
    if (x != pc) result = movePc(x);
    add(y);
    return result;
}

void SingleLinkage2DProgressiveFilter::setActive(bool value) { active = value; }

void SingleLinkage2DProgressiveFilter::setCheckDiagonalMode(bool value) { checkDiagonalMode = value; }

void SingleLinkage2DProgressiveFilter::setDelay(int value) { delay = value; }

void SingleLinkage2DProgressiveFilter::setSizeMin(unsigned long value) { sizeMin = value; }

bool SingleLinkage2DProgressiveFilter::validate() const {
    return cutoff > 0 && slots.size() == static_cast<size_t>(cutoff) &&
           slotLive.size() == slots.size();
}

void SingleLinkage2DProgressiveFilter::write(std::ostream& os) const {
    os << slots.size() << " " << clusterCount << " " << elementCount << std::endl;
    const int n = static_cast<int>(slots.size());
    for (int s = 0; s < n; ++s) {
        const int id = static_cast<int>((offset + s) % n);
        if (slotLive[id] == 0) continue;
        os << s << " : ";
        for (const Entry& entry : slots[id]) {
            const Cluster& cluster = clusters[entry.cluster];
            if (cluster.slot != id || cluster.seq != entry.seq) continue;
            for (size_t k = 0; k < cluster.xs.size(); ++k)
                os << " " << cluster.xs[k] << "," << cluster.ys[k];
            os << " ; ";
        }
        os << std::endl;
    }
}

int SingleLinkage2DProgressiveFilter::positionOf(int slot) const {
    const long n = static_cast<long>(slots.size());
    return static_cast<int>(((slot - offset) % n + n) % n);
}

long SingleLinkage2DProgressiveFilter::bucketOf(long y) const {
    // Twice the cutoff: a new cluster's reach meets two or three buckets.
    const long width = std::max(2L * cutoff, 16L);
    return y >= 0 ? y / width : -((-y + width - 1) / width);
}

Vec<int>* SingleLinkage2DProgressiveFilter::findBucket(long bucket, bool create) {
    if (bucket < 0) {
        if (create) return &negativeBuckets[bucket];
        std::unordered_map<long, Vec<int> >::iterator it = negativeBuckets.find(bucket);
        return it == negativeBuckets.end() ? nullptr : &it->second;
    }
    if (static_cast<size_t>(bucket) >= buckets.size()) {
        if (!create) return nullptr;
        buckets.resize(std::max(static_cast<size_t>(bucket) + 1, 2 * buckets.size()));
    }
    return &buckets[bucket];
}

void SingleLinkage2DProgressiveFilter::indexBuckets(int id, long firstBucket, long lastBucket) {
    for (long b = firstBucket; b <= lastBucket; ++b) findBucket(b, true)->push_back(id);
}

void SingleLinkage2DProgressiveFilter::release(int id) {
    Cluster& cluster = clusters[id];
    const long last = bucketOf(static_cast<long>(cluster.ys.back()) + cutoff);
    for (long b = bucketOf(static_cast<long>(cluster.ys.front()) - cutoff); b <= last; ++b) {
        Vec<int>* ids = findBucket(b, false);
        if (ids == nullptr) continue;
        for (size_t k = 0; k < ids->size(); ++k) {
            if ((*ids)[k] != id) continue;
            (*ids)[k] = ids->back();
            ids->pop_back();
            break;
        }
        if (ids->empty() && b < 0) negativeBuckets.erase(b);
    }
    cluster.slot = -1;
    cluster.xs.clear();
    cluster.ys.clear();
    freeClusters.push_back(id);
}

void SingleLinkage2DProgressiveFilter::appendToSlot0(int id) {
    const int slot0 = static_cast<int>(offset);
    Cluster& cluster = clusters[id];
    cluster.slot = slot0;
    cluster.seq = nextSeq++;
    Vec<Entry>& list = slots[slot0];
    ++slotLive[slot0];
    // Refreshed clusters leave stale lines behind; drop them before they outnumber the living.
    if (list.size() > 2 * slotLive[slot0] + 32) {
        size_t kept = 0;
        for (const Entry& entry : list) {
            const Cluster& held = clusters[entry.cluster];
            if (held.slot == slot0 && held.seq == entry.seq) list[kept++] = entry;
        }
        list.resize(kept);
    }
    list.push_back(Entry{id, cluster.seq});
}

void SingleLinkage2DProgressiveFilter::add(int y) {
    ERROR_IF(slots.empty(), "Internal error: cluster filter without slots cannot take pairs!");
    ++elementCount;
    // The cluster that takes the pair is the first one, in slot order and then in order within
    // its slot, whose reach holds y; every such cluster is listed in y's bucket.
    int best = -1;
    int bestPosition = 0;
    unsigned long bestSeq = 0;
    const Vec<int>* found = findBucket(bucketOf(y), false);
    if (found != nullptr) {
        for (int id : *found) {
            const Cluster& cluster = clusters[id];
            // long: a y near the int limits must not wrap around the window test
            if (static_cast<long>(cluster.ys.front()) - cutoff > y ||
                y > static_cast<long>(cluster.ys.back()) + cutoff)
                continue;
            const int position = positionOf(cluster.slot);
            if (best < 0 || position < bestPosition ||
                (position == bestPosition && cluster.seq < bestSeq)) {
                best = id;
                bestPosition = position;
                bestSeq = cluster.seq;
            }
        }
    }
    if (best >= 0) {
        Cluster& cluster = clusters[best];
        const long firstBucket = bucketOf(static_cast<long>(cluster.ys.front()) - cutoff);
        const long lastBucket = bucketOf(static_cast<long>(cluster.ys.back()) + cutoff);
        Vec<int>& ys = cluster.ys;
        const size_t pos = std::lower_bound(ys.begin(), ys.end(), y) - ys.begin();
        ys.insert(ys.begin() + pos, y);
        cluster.xs.insert(cluster.xs.begin() + pos, pc);
        // The list was ascending, so only the new value's neighbours can break the order.
        if ((pos > 0 && ys[pos - 1] > y) || (pos + 1 < ys.size() && ys[pos + 1] < y)) {
            std::cout << "Found unsorted y array: " << positionOf(cluster.slot) << " " << best
                      << " : " << ys;
        }
        indexBuckets(best, bucketOf(static_cast<long>(ys.front()) - cutoff), firstBucket - 1);
        indexBuckets(best, lastBucket + 1, bucketOf(static_cast<long>(ys.back()) + cutoff));
        --slotLive[cluster.slot];
        appendToSlot0(best);
        return;
    }
    int id;
    if (!freeClusters.empty()) {
        id = freeClusters.back();
        freeClusters.pop_back();
    } else {
        id = static_cast<int>(clusters.size());
        clusters.push_back(Cluster());
    }
    clusters[id].xs.push_back(pc);
    clusters[id].ys.push_back(y);
    appendToSlot0(id);
    indexBuckets(id, bucketOf(static_cast<long>(y) - cutoff), bucketOf(static_cast<long>(y) + cutoff));
    ++clusterCount;
}

bool SingleLinkage2DProgressiveFilter::passes(const Vec<int>& xs, const Vec<int>& ys) const {
    if (xs.size() < sizeMin) return false;
    if (!checkDiagonalMode) return true;
    Vec<long> diagonals(xs.size());
    for (size_t k = 0; k < xs.size(); ++k) {
        diagonals[k] = reverseMode ? static_cast<long>(xs[k]) + ys[k]
                                   : static_cast<long>(ys[k]) - xs[k];
    }
    std::sort(diagonals.begin(), diagonals.end());
    const size_t distinct = std::unique(diagonals.begin(), diagonals.end()) - diagonals.begin();
    return distinct < xs.size();
}

SingleLinkage2DProgressiveFilter::ClusterList SingleLinkage2DProgressiveFilter::movePc(int x) {
    ClusterList result;
    const long g = static_cast<long>(x) - pc;
    if (g == 0) return result;
    if (g < 0) {  // callers never move backwards; keep the clusters and follow them
        pc = x;
        return result;
    }
    const long n = static_cast<long>(slots.size());
    const long firstExpiring = g < n ? n - g : 0;
    const bool emitFailing = flushing || (delay > 0 && static_cast<long>(pc) - delayOrigin < delay);
    for (long position = firstExpiring; position < n; ++position) {
        const int slot = static_cast<int>((offset + position) % n);
        for (const Entry& entry : slots[slot]) {
            Cluster& cluster = clusters[entry.cluster];
            if (cluster.slot != slot || cluster.seq != entry.seq) continue;
            const Vec<int>& xs = cluster.xs;
            const Vec<int>& ys = cluster.ys;
            if (passes(xs, ys) || emitFailing) {
                Vec<std::pair<int, int> > pairs(xs.size());
                for (size_t k = 0; k < xs.size(); ++k) pairs[k] = std::make_pair(xs[k], ys[k]);
                result.push_back(std::move(pairs));
            } else {
                discardCount += xs.size();
            }
            --clusterCount;
            elementCount -= xs.size();
            release(entry.cluster);
        }
        slots[slot].clear();
        slotLive[slot] = 0;
    }
    // Turning the offset rotates the slots towards the front without moving any of them.
    if (g < cutoff) offset = (offset + g) % n;
    pc = x;
    return result;
}

int SingleLinkage2DProgressiveFilter::getPc() const { return pc; }

void SingleLinkage2DProgressiveFilter::setPc(int value) { pc = value; }

void SingleLinkage2DProgressiveFilter::setDiscardCount(unsigned long value) { discardCount = value; }

bool SingleLinkage2DProgressiveFilter::isReverseMode() const { return reverseMode; }

unsigned long SingleLinkage2DProgressiveFilter::getSizeMin() const { return sizeMin; }

bool SingleLinkage2DProgressiveFilter::isFlushing() const { return flushing; }

int SingleLinkage2DProgressiveFilter::getDelayOrigin() const { return delayOrigin; }

void SingleLinkage2DProgressiveFilter::setDelayOrigin(int value) { delayOrigin = value; }
