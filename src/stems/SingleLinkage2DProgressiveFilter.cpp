// src/stems/SingleLinkage2DProgressiveFilter.cpp
#include "stems/SingleLinkage2DProgressiveFilter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>

#include "util/Error.h"
#include "util/StringTools.h"

namespace {

// Table places per held cluster: the two places a new pair looks at hold about two entries,
// and a bucket seldom needs its overflow list.
const size_t TABLE_PLACES_PER_CLUSTER = 1;

// A power of two, and rebuilds only double it, because bucketAt and covers mask with the table
// size less one.
const size_t TABLE_SIZE_MIN = 256;

// A slot list may hold this many words of moved records beyond twice its living ones before it
// is compacted.
const size_t MOVED_WORDS_SLACK = 1024;

// Words of room a slot list keeps whatever it held last.
const size_t SLOT_ROOM_KEPT = 65536;

// Buckets are at least as wide as a one-pair cluster's reach plus some room for clusters that
// spread in y; the room left over is spanMax.
int bucketShiftFor(int cutoff) {
    // For a cutoff of 10 the reach is 21 and the width 37, so the shift becomes 6 and a bucket
    // spans 64 ys; spanMax is then 64 - 20 - 1 = 43.
    const long reach = 2L * std::max(cutoff, 0) + 1;
    const long width = reach + std::max(16L, static_cast<long>(cutoff) / 2);
    int shift = 4;
    while (shift < 40 && (1L << shift) < width) ++shift;
    return shift;
}

}  // namespace

// The slots and the table are made by the first add, so the column count can still be set after
// construction. LONG_MAX leaves the number of slots to the cutoff.
SingleLinkage2DProgressiveFilter::SingleLinkage2DProgressiveFilter(int cutoff)
    : active(true), checkDiagonalMode(true), clusterCount(0), offset(0),
      bucketShift(bucketShiftFor(cutoff)),
      spanMax((1L << bucketShift) - 2L * std::max(cutoff, 0) - 1), cutoff(cutoff),
      columnCount(LONG_MAX), delay(0), discardCount(0), elementCount(0), flushing(false), pc(0),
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

// Entries, records and free lists refer to each other by index, so copying them member by member
// gives a working filter. The lists that passes and expire fill anew are left out.
void SingleLinkage2DProgressiveFilter::copy(const SingleLinkage2DProgressiveFilter& other) {
    active = other.active;
    checkDiagonalMode = other.checkDiagonalMode;
    clusterCount = other.clusterCount;
    slots = other.slots;
    epochs = other.epochs;
    offset = other.offset;
    spills = other.spills;
    freeSpills = other.freeSpills;
    table = other.table;
    overflows = other.overflows;
    freeOverflows = other.freeOverflows;
    bucketShift = other.bucketShift;
    spanMax = other.spanMax;
    cutoff = other.cutoff;
    columnCount = other.columnCount;
    delay = other.delay;
    discardCount = other.discardCount;
    elementCount = other.elementCount;
    flushing = other.flushing;
    pc = other.pc;
    reverseMode = other.reverseMode;
    sizeMin = other.sizeMin;
    delayOrigin = other.delayOrigin;
}

// Lets go of all clusters, failing ones included, since flushing turns on emitFailing in expire. A
// step one larger than the number of slots reaches every slot. pc stays as it is.
SingleLinkage2DProgressiveFilter::ClusterList SingleLinkage2DProgressiveFilter::flushAll() {
    flushing = true;
    ClusterList result = expire(static_cast<long>(slots.size()) + 1);
    flushing = false;
    return result;
}

// Unlike flushAll, this drops and counts clusters that fail the tests, unless the delay still lets
// them through.
SingleLinkage2DProgressiveFilter::ClusterList SingleLinkage2DProgressiveFilter::flushBest() {
    return expire(static_cast<long>(slots.size()) + 1);
}

int SingleLinkage2DProgressiveFilter::getCutoff() const { return cutoff; }

unsigned long SingleLinkage2DProgressiveFilter::getClusterCount() const { return clusterCount; }

int SingleLinkage2DProgressiveFilter::getDelay() const { return delay; }

unsigned long SingleLinkage2DProgressiveFilter::getDiscardCount() const { return discardCount; }

unsigned long SingleLinkage2DProgressiveFilter::getElementCount() const { return elementCount; }

bool SingleLinkage2DProgressiveFilter::isActive() const { return active; }

bool SingleLinkage2DProgressiveFilter::isCheckDiagonalMode() const { return checkDiagonalMode; }

// flushAll also brings the cluster and element counts back to 0; the clusters it returns are
// dropped. The settings and the delay origin are kept.
void SingleLinkage2DProgressiveFilter::reset() {
    flushAll();
    discardCount = 0;
    pc = 0;
}

void SingleLinkage2DProgressiveFilter::setReverseMode(bool value) { reverseMode = value; }

size_t SingleLinkage2DProgressiveFilter::size() const { return slots.size(); }

// While inactive the filter stores nothing and returns the pair as a cluster of its own. While
// active the result holds the clusters let go by the move to x, so the pair just pushed is not
// among them.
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

// slotCount reads this when the first pair makes the slots; a later change does not resize them.
void SingleLinkage2DProgressiveFilter::setColumnCount(long count) { columnCount = count; }

void SingleLinkage2DProgressiveFilter::setCheckDiagonalMode(bool value) { checkDiagonalMode = value; }

void SingleLinkage2DProgressiveFilter::setDelay(int value) { delay = value; }

void SingleLinkage2DProgressiveFilter::setSizeMin(unsigned long value) { sizeMin = value; }

bool SingleLinkage2DProgressiveFilter::validate() const {
    return cutoff > 0 && slots.size() <= static_cast<size_t>(cutoff) &&
           epochs.size() == slots.size();
}

void SingleLinkage2DProgressiveFilter::write(std::ostream& os) const {
    os << slots.size() << " " << clusterCount << " " << elementCount << std::endl;
    // Without slots n is 0, and the loop with its modulo by n does not run.
    const int n = static_cast<int>(slots.size());
    for (int s = 0; s < n; ++s) {
        const Slot& slot = slots[(offset + s) % n];
        if (slot.live == 0) continue;
        os << s << " : ";
        for (size_t r = 0; r < slot.used; r += recordWords(&slot.records[r])) {
            const int* record = &slot.records[r];
            if (record[0] < 0) continue;
            const int* xs = xsOf(record);
            const int* ys = ysOf(record);
            for (int k = 0; k < record[0]; ++k) os << " " << xs[k] << "," << ys[k];
            os << " ; ";
        }
        os << std::endl;
    }
}

// A record is a run of ints: the number of pairs, negative once the cluster has moved on; then -1
// or the index of a spill holding the pairs; then, after -1, all xs followed by all ys. Three
// pairs take 2 + 6 = 8 words, a spilled record 2. Moved records keep their length, so a walk can
// step over them.
size_t SingleLinkage2DProgressiveFilter::recordWords(const int* record) {
    return record[1] < 0 ? 2 + 2 * static_cast<size_t>(std::abs(record[0])) : 2;
}

const int* SingleLinkage2DProgressiveFilter::xsOf(const int* record) const {
    return record[1] < 0 ? record + 2 : spills[record[1]].xs.data();
}

// The ys start after record[0] xs, so this works for living records only: a negative count would
// point backwards.
const int* SingleLinkage2DProgressiveFilter::ysOf(const int* record) const {
    return record[1] < 0 ? record + 2 + record[0] : spills[record[1]].ys.data();
}

// Makes room without claiming it; used goes up in keepInSlot0 once the words are written. The list
// may move in memory, so earlier pointers into slot 0 become invalid.
int* SingleLinkage2DProgressiveFilter::roomInSlot0(size_t words) {
    Slot& slot0 = slots[offset];
    if (slot0.used + words > slot0.records.size())
        slot0.records.resize(std::max(2 * slot0.records.size(), slot0.used + words + 256));
    return &slot0.records[slot0.used];
}

int SingleLinkage2DProgressiveFilter::keepInSlot0(size_t words) {
    Slot& slot0 = slots[offset];
    const size_t at = slot0.used;
    slot0.used += words;
    ++slot0.live;
    slot0.liveWords += words;
    return static_cast<int>(at);
}

// A cutoff of 50 with 30 columns gives 30 slots. At least one is made, whatever the column count.
size_t SingleLinkage2DProgressiveFilter::slotCount() const {
    return static_cast<size_t>(std::max(1L, std::min(static_cast<long>(cutoff), columnCount)));
}

// Undoes (offset + position) % n: with 5 slots and offset 3, slot 3 is at position 0 and slot 1 at
// 1 - 3 + 5 = 3.
int SingleLinkage2DProgressiveFilter::positionOf(int slot) const {
    return slot >= offset ? static_cast<int>(slot - offset)
                          : static_cast<int>(slot - offset + static_cast<long>(slots.size()));
}

// A cluster is entered in the buckets from that of yMin to this one. With spanMax 43, ys 60 to 100
// need only the bucket of 60, since 100 - 43 = 57 is below it, while ys 60 to 110 go up to the
// bucket of 67. add widens its search by the same spanMax, so the two must agree.
long SingleLinkage2DProgressiveFilter::lastBucketOf(int yMin, int yMax) const {
    return bucketOf(std::max(static_cast<long>(yMin), static_cast<long>(yMax) - spanMax));
}

// Distant buckets share a place when their low bits agree; the reach test in add sorts their
// clusters out. The unsigned conversion gives negative buckets a place too.
SingleLinkage2DProgressiveFilter::Bucket& SingleLinkage2DProgressiveFilter::bucketAt(long bucket) {
    return table[static_cast<unsigned long>(bucket) & (table.size() - 1)];
}

// Tells whether the place of bucket is also the place of one from first to last. With 256 places,
// 250 to 260 covers bucket 2, because 258 shares its place: (2 - 250) & 255 = 8 is below the span
// of 11.
bool SingleLinkage2DProgressiveFilter::covers(long bucket, long first, long last, long tableSize) {
    const long span = last - first + 1;
    return span >= tableSize || ((bucket - first) & (tableSize - 1)) < span;
}

// Raising a slot's epoch in expire makes all its entries stale in one step, without looking for
// them in the table. No slot has epoch 0, so that value marks an unused entry.
bool SingleLinkage2DProgressiveFilter::isLive(const Entry& entry) const {
    return entry.epoch == epochs[entry.slot];
}

void SingleLinkage2DProgressiveFilter::addEntry(Bucket& bucket, const Entry& entry) {
    for (int k = 0; k < BUCKET_ENTRIES; ++k) {
        Entry& held = bucket.entries[k];
        if (isLive(held)) continue;
        held = entry;  // an unused entry, or a stale one to reuse
        return;
    }
    // Freed lists are taken first; removeEntry puts them back only when they are empty.
    if (bucket.overflow < 0) {
        if (!freeOverflows.empty()) {
            bucket.overflow = freeOverflows.back();
            freeOverflows.pop_back();
        } else {
            bucket.overflow = static_cast<int>(overflows.size());
            overflows.push_back(Vec<Entry>());
        }
    }
    Vec<Entry>& more = overflows[bucket.overflow];
    // Stale entries are cleared out on the way, so the list does not grow beyond the living ones
    // and the new one.
    size_t kept = 0;
    for (const Entry& held : more)
        if (isLive(held)) more[kept++] = held;
    more.resize(kept);
    more.push_back(entry);
}

// Record numbers come round again once a slot is emptied, so the epoch has to match as well. A
// miss means that the table and the slots disagree.
SingleLinkage2DProgressiveFilter::Entry* SingleLinkage2DProgressiveFilter::findEntry(
    Bucket& bucket, int slot, int record) {
    const unsigned epoch = epochs[slot];
    for (int k = 0; k < BUCKET_ENTRIES; ++k) {
        Entry& held = bucket.entries[k];
        if (held.slot == slot && held.record == record && held.epoch == epoch) return &held;
    }
    if (bucket.overflow >= 0)
        for (Entry& held : overflows[bucket.overflow])
            if (held.slot == slot && held.record == record && held.epoch == epoch) return &held;
    ERROR("Internal error: a held cluster is missing from its y bucket!");
    return nullptr;
}

void SingleLinkage2DProgressiveFilter::removeEntry(Bucket& bucket, int slot, int record) {
    Entry* held = findEntry(bucket, slot, record);
    if (bucket.overflow < 0) {
        held->epoch = 0;
        return;
    }
    // The last overflow entry takes the freed place, so the list empties as soon as it can.
    Vec<Entry>& more = overflows[bucket.overflow];
    *held = more.back();
    // An attached overflow list is never empty: addEntry fills it on attaching, and it is detached
    // here when its last entry goes. That is why back() needs no test.
    more.pop_back();
    if (more.empty()) {
        freeOverflows.push_back(bucket.overflow);
        bucket.overflow = -1;
    }
}

void SingleLinkage2DProgressiveFilter::indexRecord(int slot, int record) {
    const int* held = &slots[slot].records[record];
    const int* ys = ysOf(held);
    const Entry entry = {ys[0], ys[held[0] - 1], slot, record, epochs[slot]};
    const long first = bucketOf(entry.yMin);
    // Wider than the table: every place once.
    const long places =
        std::min(lastBucketOf(entry.yMin, entry.yMax) - first + 1, static_cast<long>(table.size()));
    for (long k = 0; k < places; ++k) addEntry(bucketAt(first + k), entry);
}

// Builds the index anew from the slots. Pointers to buckets or entries taken before are invalid
// afterwards, and tableSize must be a power of two.
void SingleLinkage2DProgressiveFilter::rebuildTable(size_t tableSize) {
    Bucket empty = Bucket();  // entries of slot 0 and epoch 0: unused
    empty.overflow = -1;
    table.assign(tableSize, empty);
    overflows.clear();
    freeOverflows.clear();
    for (size_t s = 0; s < slots.size(); ++s) {
        const Vec<int>& records = slots[s].records;
        for (size_t r = 0; r < slots[s].used; r += recordWords(&records[r]))
            if (records[r] > 0) indexRecord(static_cast<int>(s), static_cast<int>(r));
    }
}

// Closes the gaps of moved records by sliding the living ones forward in their order, which add
// uses to break ties. Their entries are renumbered on the way; a new number is below the old ones
// still to come, so findEntry cannot confuse them.
void SingleLinkage2DProgressiveFilter::compactSlot(int slot) {
    Vec<int>& records = slots[slot].records;
    const long tableSize = static_cast<long>(table.size());
    size_t kept = 0;
    for (size_t r = 0; r < slots[slot].used;) {
        // Read before the copy, which may overwrite the start of this record.
        const size_t words = recordWords(&records[r]);
        if (records[r] > 0) {
            if (r != kept) {
                std::copy(records.begin() + r, records.begin() + r + words, records.begin() + kept);
                const int* ys = ysOf(&records[kept]);
                const int yMin = ys[0], yMax = ys[records[kept] - 1];
                const long first = bucketOf(yMin);
                const long places = std::min(lastBucketOf(yMin, yMax) - first + 1, tableSize);
                for (long k = 0; k < places; ++k)
                    findEntry(bucketAt(first + k), slot, static_cast<int>(r))->record =
                        static_cast<int>(kept);
            }
            kept += words;
        }
        r += words;
    }
    slots[slot].used = kept;
}

// A pair joins one cluster at most: clusters are not merged with each other, even when y is in
// reach of several.
void SingleLinkage2DProgressiveFilter::add(int y) {
    ERROR_IF(cutoff < 1, "Internal error: cluster filter without slots cannot take pairs!");
    if (slots.empty()) {
        // Epochs start at 1, since 0 marks unused entries. They must exist before the table is
        // scanned, as isLive looks up the epoch of slot 0 for an unused entry.
        slots.resize(slotCount());
        epochs.assign(slots.size(), 1);
    }
    ++elementCount;
    if (table.empty()) rebuildTable(TABLE_SIZE_MIN);
    // Compaction renumbers records, so it has to come before the scan notes one in best.
    const int slot0 = static_cast<int>(offset);
    // Clusters that took a pair while in slot 0 leave moved records behind there.
    if (slots[slot0].used > 2 * slots[slot0].liveWords + MOVED_WORDS_SLACK)
        compactSlot(slot0);
    // The cluster that takes the pair is the first one, in slot order and then in order within
    // its slot, whose reach holds y; every such cluster has an entry in one of two buckets.
    Entry best = Entry();  // epoch 0 until a cluster is found
    int bestPosition = 0;
    auto consider = [&](const Entry& entry) {
        // long: a y near the int limits must not wrap around the window test
        if (static_cast<long>(entry.yMin) - cutoff > y ||
            y > static_cast<long>(entry.yMax) + cutoff)
            return;
        const int position = positionOf(entry.slot);
        if (best.epoch == 0 || position < bestPosition ||
            (position == bestPosition && entry.record < best.record)) {
            // Held as a copy, because joinCluster overwrites or removes the table entry it came
            // from.
            best = entry;
            bestPosition = position;
        }
    };
    // Most pairs open a cluster of their own in the bucket of y, one of the two scanned: its
    // first free entry is noted on the way, so the new entry needs no second look.
    Entry* freeEntry = nullptr;
    auto scan = [&](Bucket& bucket, bool home) {
        for (int k = 0; k < BUCKET_ENTRIES; ++k) {
            Entry& entry = bucket.entries[k];
            if (isLive(entry))
                consider(entry);
            else if (home && freeEntry == nullptr)
                freeEntry = &entry;
        }
        if (bucket.overflow >= 0)
            for (const Entry& entry : overflows[bucket.overflow])
                if (isLive(entry)) consider(entry);
    };
    // From y - cutoff - spanMax to y + cutoff is exactly one bucket's width, so two buckets at
    // most are touched: with cutoff 10, spanMax 43 and y 100 it is 47 to 110, 64 ys. y lies in
    // this range, so its home bucket is one of those scanned.
    const long firstBucket = bucketOf(static_cast<long>(y) - cutoff - spanMax);
    const long lastBucket = bucketOf(static_cast<long>(y) + cutoff);
    const long home = bucketOf(y);
    scan(bucketAt(firstBucket), home == firstBucket);
    if (lastBucket != firstBucket) scan(bucketAt(lastBucket), home == lastBucket);
    if (best.epoch == 0)
        openCluster(y, freeEntry);
    else
        joinCluster(y, best, bestPosition);
}

void SingleLinkage2DProgressiveFilter::openCluster(int y, Entry* freeEntry) {
    const int slot0 = static_cast<int>(offset);
    int* added = roomInSlot0(4);
    added[0] = 1;
    added[1] = -1;
    added[2] = pc;
    added[3] = y;
    const int record = keepInSlot0(4);
    ++clusterCount;
    // The 257th cluster doubles a table of 256 places. Its record is already in the slot, so the
    // rebuild enters it; going on would list it twice, and freeEntry would point into the old
    // table.
    if (clusterCount * TABLE_PLACES_PER_CLUSTER > table.size()) {
        rebuildTable(2 * table.size());  // indexes the new cluster with all others
        return;
    }
    const Entry entry = {y, y, slot0, record, epochs[slot0]};
    if (freeEntry != nullptr)
        *freeEntry = entry;
    else
        addEntry(bucketAt(bucketOf(y)), entry);
}

void SingleLinkage2DProgressiveFilter::joinCluster(int y, const Entry& best, int bestPosition) {
    const int slot0 = static_cast<int>(offset);
    // The cluster's pairs, with y inserted before equal values, go to a new record in slot 0.
    Slot& from = slots[best.slot];
    const int count = from.records[best.record];
    int spill = from.records[best.record + 1];
    const size_t after = count + 1;
    // Pairs stay within the record up to RECORD_PAIRS_MAX. Beyond that they go to a spill and stay
    // there, so that a later move passes on its index instead of copying the pairs.
    const size_t words = spill < 0 && after <= RECORD_PAIRS_MAX ? 2 + 2 * after : 2;
    int* added = roomInSlot0(words);
    int* moved = &from.records[best.record];  // after the room: it may sit in slot 0's list
    const int* xs = xsOf(moved);
    const int* ys = ysOf(moved);
    // For ys 4, 7, 7, 9 and y 7 this ends at 1. Pairs within a record are walked, spilled ones
    // searched by halving.
    size_t pos = 0;  // before equal values
    if (spill < 0) {
        while (pos < static_cast<size_t>(count) && ys[pos] < y) ++pos;
    } else {
        pos = std::lower_bound(ys, ys + count, y) - ys;
    }
    added[0] = static_cast<int>(after);
    if (words > 2) {
        added[1] = -1;
        int* xsAdded = added + 2;
        int* ysAdded = added + 2 + after;
        // xs and ys are shifted alike, so one index keeps naming one pair; only the ys are in
        // order.
        for (size_t k = 0; k < pos; ++k) {
            xsAdded[k] = xs[k];
            ysAdded[k] = ys[k];
        }
        xsAdded[pos] = pc;
        ysAdded[pos] = y;
        for (size_t k = pos; k < static_cast<size_t>(count); ++k) {
            xsAdded[k + 1] = xs[k];
            ysAdded[k + 1] = ys[k];
        }
        ys = ysAdded;
    } else {
        if (spill < 0) {
            if (!freeSpills.empty()) {
                spill = freeSpills.back();
                freeSpills.pop_back();
            } else {
                spill = static_cast<int>(spills.size());
                spills.push_back(Spill());
            }
            spills[spill].xs.assign(xs, xs + count);
            spills[spill].ys.assign(ys, ys + count);
        }
        Vec<int>& spillXs = spills[spill].xs;
        Vec<int>& spillYs = spills[spill].ys;
        spillXs.insert(spillXs.begin() + pos, pc);
        spillYs.insert(spillYs.begin() + pos, y);
        added[1] = spill;
        ys = spillYs.data();
    }
    --from.live;
    from.liveWords -= recordWords(moved);
    // The negative count makes walks skip the record but keeps its length readable. A spill named
    // by both the old and the new record is then freed only through the living one.
    moved[0] = -count;
    const int record = keepInSlot0(words);
    // The list was ascending, so only the new value's neighbours can break the order.
    if ((pos > 0 && ys[pos - 1] > y) || (pos + 1 < after && ys[pos + 1] < y)) {
        std::cout << "Found unsorted y array: " << bestPosition << " " << best.record << " : "
                  << Vec<int>(ys, ys + after);
    }
    const Entry entry = {ys[0], ys[after - 1], slot0, record, epochs[slot0]};
    // Places of both the old and the new extent keep the entry, brought up to date.
    const long tableSize = static_cast<long>(table.size());
    // The old extent comes from the copy in best, as the record itself no longer counts as living.
    const long oldFirst = bucketOf(best.yMin);
    const long oldLast = lastBucketOf(best.yMin, best.yMax);
    const long first = bucketOf(entry.yMin);
    const long last = lastBucketOf(entry.yMin, entry.yMax);
    if (first == last && oldFirst == oldLast && first == oldFirst) {  // the common case
        *findEntry(bucketAt(first), best.slot, best.record) = entry;
        return;
    }
    // An extent wider than the table wraps round to places already seen; the cap visits each place
    // once.
    const long oldPlaces = std::min(oldLast - oldFirst + 1, tableSize);
    for (long k = 0; k < oldPlaces; ++k) {
        Bucket& place = bucketAt(oldFirst + k);
        // Places shared by both extents are updated and those only the old one had are cleared.
        // The next loop fills the places that are new, so no place lists the cluster twice.
        if (covers(oldFirst + k, first, last, tableSize))
            *findEntry(place, best.slot, best.record) = entry;
        else
            removeEntry(place, best.slot, best.record);
    }
    const long places = std::min(last - first + 1, tableSize);
    for (long k = 0; k < places; ++k)
        if (!covers(first + k, oldFirst, oldLast, tableSize)) addEntry(bucketAt(first + k), entry);
}

bool SingleLinkage2DProgressiveFilter::passes(const int* xs, const int* ys, size_t count) {
    if (count < sizeMin) return false;
    if (!checkDiagonalMode) return true;
    // Passing needs fewer distinct diagonals than pairs, i.e. two pairs on one diagonal.
    if (count <= 16) {
        // Up to 16 pairs need at most 120 comparisons and no sorting. long keeps the sum or
        // difference of two large coordinates from overflowing.
        long diagonal[16];
        for (size_t k = 0; k < count; ++k) {
            // In reverse mode (10, 20) and (11, 19) both give 30, so a cluster with these two
            // passes.
            diagonal[k] = reverseMode ? static_cast<long>(xs[k]) + ys[k]
                                      : static_cast<long>(ys[k]) - xs[k];
            for (size_t j = 0; j < k; ++j)
                if (diagonal[j] == diagonal[k]) return true;
        }
        return false;
    }
    diagonals.resize(count);
    for (size_t k = 0; k < count; ++k) {
        diagonals[k] = reverseMode ? static_cast<long>(xs[k]) + ys[k]
                                   : static_cast<long>(ys[k]) - xs[k];
    }
    std::sort(diagonals.begin(), diagonals.end());
    return std::adjacent_find(diagonals.begin(), diagonals.end()) != diagonals.end();
}

SingleLinkage2DProgressiveFilter::ClusterList SingleLinkage2DProgressiveFilter::movePc(int x) {
    const long g = static_cast<long>(x) - pc;
    if (g == 0) return ClusterList();
    // Callers never move backwards; then the clusters are kept and followed.
    ClusterList result = g > 0 ? expire(g) : ClusterList();
    // Set after expire, whose delay test reads the old pc.
    pc = x;
    return result;
}

// Takes the same step as movePc but returns one flat list without cluster borders. The next move
// or flush overwrites that list.
const SingleLinkage2DProgressiveFilter::Pairs& SingleLinkage2DProgressiveFilter::movePcPairs(
    int x) {
    released.clear();
    const long g = static_cast<long>(x) - pc;
    if (g > 0) expire(g, released, nullptr);
    pc = x;
    return released;
}

const SingleLinkage2DProgressiveFilter::Pairs& SingleLinkage2DProgressiveFilter::flushAllPairs() {
    released.clear();
    // expire reads the flag, so it must be on during the call and off again for later moves.
    flushing = true;
    expire(static_cast<long>(slots.size()) + 1, released, nullptr);
    flushing = false;
    return released;
}

SingleLinkage2DProgressiveFilter::ClusterList SingleLinkage2DProgressiveFilter::expire(long g) {
    released.clear();
    releasedEnds.clear();
    expire(g, released, &releasedEnds);
    ClusterList result(releasedEnds.size());
    size_t from = 0;
    // The ends are running totals: 3 and 5 mean that pairs 0 to 2 form the first cluster and pairs
    // 3 and 4 the second.
    for (size_t k = 0; k < releasedEnds.size(); ++k) {
        result[k].assign(released.begin() + from, released.begin() + releasedEnds[k]);
        from = releasedEnds[k];
    }
    return result;
}

void SingleLinkage2DProgressiveFilter::releaseSlot(const Slot& slot, bool emitFailing, Pairs& out,
                                                   Vec<size_t>* ends) {
    // Most clusters are a lone pair, which passes by the size limit and the diagonal mode alone.
    const bool loneKept = emitFailing || (sizeMin <= 1 && !checkDiagonalMode);
    const Vec<int>& records = slot.records;
    for (size_t r = 0; r < slot.used;) {
        const int* record = &records[r];
        // A lone pair that has moved on shows -1 here and falls through to the skip below. Four
        // words are the length of a record with one pair.
        if (record[0] == 1 && record[1] < 0) {
            if (loneKept) {
                out.emplace_back(record[2], record[3]);
                if (ends) ends->push_back(out.size());
            } else {
                ++discardCount;
            }
            --clusterCount;
            --elementCount;
            r += 4;
            continue;
        }
        r += recordWords(record);
        // The pairs of a moved record live on in a newer one and are counted there. r has already
        // moved on, so the walk continues.
        if (record[0] < 0) continue;
        const int* xs = xsOf(record);
        const int* ys = ysOf(record);
        const size_t count = record[0];
        if (passes(xs, ys, count) || emitFailing) {
            for (size_t k = 0; k < count; ++k) out.emplace_back(xs[k], ys[k]);
            if (ends) ends->push_back(out.size());
        } else {
            discardCount += count;
        }
        --clusterCount;
        elementCount -= count;
        if (record[1] >= 0) {
            // Cleared but kept in the list, so that its index stays valid and joinCluster can take
            // it again.
            spills[record[1]].xs.clear();
            spills[record[1]].ys.clear();
            freeSpills.push_back(record[1]);
        }
    }
}

// Empties the slots at the last g positions. Pairs let through go to out, and ends, if given, gets
// the size of out after each cluster.
void SingleLinkage2DProgressiveFilter::expire(long g, Pairs& out, Vec<size_t>* ends) {
    const long n = static_cast<long>(slots.size());
    if (n == 0) return;  // no pair taken yet
    // With 10 slots and g 3 the positions 7, 8 and 9 are let go; a g of 10 or more takes them all.
    const long firstExpiring = g < n ? n - g : 0;
    // With a delay of 100 and an origin of 50, failing clusters still go out while pc is below
    // 150.
    const bool emitFailing = flushing || (delay > 0 && static_cast<long>(pc) - delayOrigin < delay);
    bool epochWrapped = false;
    for (long position = firstExpiring; position < n; ++position) {
        const long id = (offset + position) % n;
        Slot& slot = slots[id];
        // A slot without living clusters may still hold moved records. No live entry points at
        // them, so its epoch can stay.
        if (slot.live > 0) {
            releaseSlot(slot, emitFailing, out, ends);
            // The bucket entries of the clusters just let go become stale at once.
            unsigned& epoch = epochs[id];
            if (++epoch == 0) {
                epoch = 1;
                epochWrapped = true;
            }
        }
        // A list that once took a crowded column keeps its room only while it is needed.
        if (slot.records.size() > 8 * slot.used + SLOT_ROOM_KEPT)
            Vec<int>(2 * slot.used + 256).swap(slot.records);
        // The list keeps its size; a used of 0 is what makes walks see the slot as empty.
        slot.used = 0;
        slot.live = 0;
        slot.liveWords = 0;
    }
    // An epoch that comes round again could wake up long-stale entries: drop them all.
    if (epochWrapped && !table.empty()) rebuildTable(table.size());
    // Turning the offset rotates the slots towards the front without moving any of them; after
    // n steps or more every slot is empty and any offset will do.
    if (g < n) offset = (offset + g) % n;
}

void SingleLinkage2DProgressiveFilter::setPc(int value) { pc = value; }

void SingleLinkage2DProgressiveFilter::setDiscardCount(unsigned long value) { discardCount = value; }

bool SingleLinkage2DProgressiveFilter::isReverseMode() const { return reverseMode; }

unsigned long SingleLinkage2DProgressiveFilter::getSizeMin() const { return sizeMin; }

bool SingleLinkage2DProgressiveFilter::isFlushing() const { return flushing; }

int SingleLinkage2DProgressiveFilter::getDelayOrigin() const { return delayOrigin; }

void SingleLinkage2DProgressiveFilter::setDelayOrigin(int value) { delayOrigin = value; }
