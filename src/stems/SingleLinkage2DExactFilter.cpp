// src/stems/SingleLinkage2DExactFilter.cpp
#include "stems/SingleLinkage2DExactFilter.h"

#include <algorithm>

#include "util/Error.h"

namespace {

// A power of two, because placesFor only doubles it and placeOf masks with the table size less
// one.
const size_t TABLE_SIZE_MIN = 256;

// Entries or clusters held before the first collection; later ones come at twice what the
// previous one kept, so each costs no more than the adds since.
const size_t COLLECT_MIN = 4096;

// A table place holds all ys within one cutoff of each other on either side of a y, so the
// reach of a pair lies in two places.
int shiftFor(int cutoff) {
    // A cutoff of 10 needs a width of 21 and gets shift 5, which is 32 ys per place; cutoffs up to
    // 7 fit in the starting 16.
    const long width = 2L * std::max(cutoff, 0) + 1;
    int shift = 4;
    while (shift < 40 && (1L << shift) < width) ++shift;
    return shift;
}

// Aims at about two entries per place: 2000 entries give 1024 places.
size_t placesFor(size_t entries) {
    size_t places = TABLE_SIZE_MIN;
    while (places < entries / 2) places *= 2;
    return places;
}

}  // namespace

SingleLinkage2DExactFilter::SingleLinkage2DExactFilter(int cutoff)
    : cutoff(cutoff), shift(shiftFor(cutoff)), sizeMin(1), checkDiagonalMode(true),
      reverseMode(true), pc(0), discardCount(0), entryCount(0), collectAt(COLLECT_MIN) {}

SingleLinkage2DExactFilter::~SingleLinkage2DExactFilter() {}

int SingleLinkage2DExactFilter::getCutoff() const { return cutoff; }

unsigned long SingleLinkage2DExactFilter::getSizeMin() const { return sizeMin; }

bool SingleLinkage2DExactFilter::isCheckDiagonalMode() const { return checkDiagonalMode; }

bool SingleLinkage2DExactFilter::isReverseMode() const { return reverseMode; }

int SingleLinkage2DExactFilter::getPc() const { return pc; }

unsigned long SingleLinkage2DExactFilter::getDiscardCount() const { return discardCount; }

size_t SingleLinkage2DExactFilter::getIndexedCount() const { return entryCount; }

// Clusters absorbed by a join still count here until a collection or a flush drops them.
size_t SingleLinkage2DExactFilter::getClusterCount() const { return clusters.size(); }

void SingleLinkage2DExactFilter::setCheckDiagonalMode(bool value) { checkDiagonalMode = value; }

void SingleLinkage2DExactFilter::setReverseMode(bool value) { reverseMode = value; }

void SingleLinkage2DExactFilter::setSizeMin(unsigned long value) { sizeMin = value; }

const SingleLinkage2DExactFilter::Pairs& SingleLinkage2DExactFilter::movePc(int x) {
    ERROR_IF(x < pc, "Internal error: pairs of column " << x + 1 << " came after column "
                                                        << pc + 1 << " in the cluster filter!");
    // The swap hands the pairs over without copying and leaves an empty list for the new column.
    // pc must be set before collect(), which measures the reach from it.
    handed.clear();
    handed.swap(released);
    pc = x;
    if (entryCount > collectAt || clusters.size() > collectAt) collect();
    return handed;
}

// Joins all clusters with an indexed pair in reach, adds the pair to the result and updates the
// index. Pairs let through by this wait in released until the next movePc or flushAll. A pair
// added twice counts twice and shares its diagonal with itself.
void SingleLinkage2DExactFilter::add(int y) {
    ERROR_IF(cutoff < 1, "Internal error: cluster filter without a cutoff cannot take pairs!");
    if (table.empty()) rebuildTable(TABLE_SIZE_MIN);
    const long low = static_cast<long>(y) - cutoff;
    const long high = static_cast<long>(y) + cutoff;
    const long oldest = static_cast<long>(pc) - cutoff;
    Entry* same = nullptr;
    roots.clear();
    auto scan = [&](Vec<Entry>& list) {
        for (size_t k = 0; k < list.size();) {
            Entry& entry = list[k];
            if (entry.x < oldest) {  // out of every later pair's reach: dropped on the way
                // The last entry takes the place of the dropped one, and k stays so that this
                // entry is tested too.
                entry = list.back();
                list.pop_back();
                --entryCount;
                continue;
            }
            if (entry.y >= low && entry.y <= high) {
                roots.push_back(entry.cluster);
                if (entry.y == y) same = &entry;  // later drops move only entries behind it
            }
            ++k;
        }
    };
    // The reach of 2 * cutoff + 1 ys is no wider than a place, so it touches at most two. For a
    // cutoff of 10 and y 35 it runs from 25 to 45, across the border at 32.
    const size_t first = placeOf(low);
    const size_t last = placeOf(high);
    scan(table[first]);
    if (last != first) scan(table[last]);
    // An entry may name a cluster that has since been absorbed, hence the search for its root.
    // Each join may change the surviving root, so its result is carried on.
    int root = roots.empty() ? newCluster() : findRoot(roots[0]);
    for (size_t k = 1; k < roots.size(); ++k) root = join(root, roots[k]);
    // Comes after the joins, so that the size and diagonal tests see the whole cluster.
    takePair(root, pc, y);
    if (same != nullptr) {
        same->x = pc;
        same->cluster = root;
    } else {
        table[placeOf(y)].push_back(Entry{y, pc, root});
        ++entryCount;
    }
}

const SingleLinkage2DExactFilter::Pairs& SingleLinkage2DExactFilter::flushAll() {
    handed.clear();
    handed.swap(released);
    // An absorbed cluster's size is already part of its root's, so only roots are counted.
    for (size_t c = 0; c < clusters.size(); ++c)
        if (clusters[c].parent == static_cast<int>(c) && !clusters[c].passed)
            discardCount += clusters[c].size;
    Vec<Cluster>().swap(clusters);
    Vec<Vec<Entry> >().swap(table);
    entryCount = 0;
    collectAt = COLLECT_MIN;
    pc = 0;
    return handed;
}

long SingleLinkage2DExactFilter::diagonalOf(int x, int y) const {
    return reverseMode ? static_cast<long>(x) + y : static_cast<long>(y) - x;
}

int SingleLinkage2DExactFilter::findRoot(int cluster) {
    while (clusters[cluster].parent != cluster) {
        const int up = clusters[cluster].parent;
        clusters[cluster].parent = clusters[up].parent;  // halves the path for the next search
        cluster = up;
    }
    return cluster;
}

// The new cluster is its own root and stays at size 0 until takePair. push_back may move the list,
// so references into clusters must not be held across this call.
int SingleLinkage2DExactFilter::newCluster() {
    const int id = static_cast<int>(clusters.size());
    clusters.push_back(Cluster{id, false, false, 0, Pairs(), Vec<long>()});
    return id;
}

// Returns the surviving root. The absorbed cluster stays in the list as a link to it, so that
// entries still naming it find their way.
int SingleLinkage2DExactFilter::join(int a, int b) {
    a = findRoot(a);
    b = findRoot(b);
    if (a == b) return a;
    if (clusters[a].size < clusters[b].size) std::swap(a, b);  // the smaller one's pairs move
    Cluster& big = clusters[a];
    Cluster& small = clusters[b];
    small.parent = a;
    big.size += small.size;
    if (big.passed || small.passed) {
        // If both have passed, waiting is empty and nothing goes out twice.
        Pairs& waiting = big.passed ? small.held : big.held;
        std::sort(waiting.begin(), waiting.end());
        released.insert(released.end(), waiting.begin(), waiting.end());
        big.passed = true;
        Pairs().swap(big.held);
        Vec<long>().swap(big.diagonals);
    } else {
        big.held.insert(big.held.end(), small.held.begin(), small.held.end());
        if (checkDiagonalMode && !big.sharedDiagonal) {
            // Merging two ascending lists puts equal diagonals side by side: 5, 9 and 7, 9 give 5,
            // 7, 9, 9, so the joined cluster shares one.
            Vec<long> merged(big.diagonals.size() + small.diagonals.size());
            std::merge(big.diagonals.begin(), big.diagonals.end(), small.diagonals.begin(),
                       small.diagonals.end(), merged.begin());
            big.sharedDiagonal = small.sharedDiagonal ||
                                 std::adjacent_find(merged.begin(), merged.end()) != merged.end();
            if (big.sharedDiagonal)
                Vec<long>().swap(big.diagonals);
            else
                big.diagonals.swap(merged);
        }
        letThroughIfPassing(a);
    }
    Pairs().swap(small.held);
    Vec<long>().swap(small.diagonals);
    return a;
}

// root must be a root, as findRoot, newCluster and join return it; the size and flags of an
// absorbed cluster are no longer kept up.
void SingleLinkage2DExactFilter::takePair(int root, int x, int y) {
    Cluster& cluster = clusters[root];
    ++cluster.size;
    if (cluster.passed) {
        released.emplace_back(x, y);
        return;
    }
    cluster.held.emplace_back(x, y);
    if (checkDiagonalMode && !cluster.sharedDiagonal) {
        const long diagonal = diagonalOf(x, y);
        Vec<long>& diagonals = cluster.diagonals;
        const Vec<long>::iterator at = std::lower_bound(diagonals.begin(), diagonals.end(), diagonal);
        if (at != diagonals.end() && *at == diagonal) {
            // In reverse mode (10, 20) and (11, 19) both lie on 30. One shared diagonal is enough,
            // so the list can go.
            cluster.sharedDiagonal = true;
            Vec<long>().swap(diagonals);
        } else {
            diagonals.insert(at, diagonal);
        }
    }
    letThroughIfPassing(root);
}

void SingleLinkage2DExactFilter::letThroughIfPassing(int root) {
    Cluster& cluster = clusters[root];
    if (cluster.passed || cluster.size < sizeMin) return;
    if (checkDiagonalMode && !cluster.sharedDiagonal) return;
    // Passing is for good: a cluster only grows. Its later pairs go through as they come.
    cluster.passed = true;
    std::sort(cluster.held.begin(), cluster.held.end());
    released.insert(released.end(), cluster.held.begin(), cluster.held.end());
    Pairs().swap(cluster.held);
    Vec<long>().swap(cluster.diagonals);
}

// Drops the entries out of reach and the clusters no entry leads to (their pairs are let
// through already or never will be), and renumbers the others from 0, roots only.
void SingleLinkage2DExactFilter::collect() {
    const long oldest = static_cast<long>(pc) - cutoff;
    Vec<int> renumbered(clusters.size(), -1);
    Vec<Cluster> kept;
    size_t live = 0;
    for (Vec<Entry>& list : table) {
        for (size_t k = 0; k < list.size();) {
            Entry& entry = list[k];
            if (entry.x < oldest) {
                entry = list.back();
                list.pop_back();
                continue;
            }
            const int root = findRoot(entry.cluster);
            if (renumbered[root] < 0) {
                renumbered[root] = static_cast<int>(kept.size());
                // The first entry that leads to a root moves it to kept. The old parent number
                // survives the move, so findRoot still ends there for later entries.
                kept.push_back(std::move(clusters[root]));
                kept.back().parent = renumbered[root];
            }
            entry.cluster = renumbered[root];
            ++live;
            ++k;
        }
    }
    for (size_t c = 0; c < clusters.size(); ++c)
        if (renumbered[c] < 0 && clusters[c].parent == static_cast<int>(c) && !clusters[c].passed)
            discardCount += clusters[c].size;
    clusters.swap(kept);
    entryCount = live;
    // After keeping 3000 entries the next collection starts beyond 6000, after 100 beyond 4096.
    collectAt = std::max(COLLECT_MIN, 2 * std::max(live, clusters.size()));
    // For 2000 living entries this gives 1024 places, and a table of 1024 to 8192 places is left
    // alone. The wide gap avoids rebuilding back and forth.
    const size_t places = placesFor(live);
    if (table.size() < places || table.size() > 8 * places) rebuildTable(places);
}

// After the swap table is empty and has its new size, so placeOf already masks with that size as
// the old entries go in. places must be a power of two.
void SingleLinkage2DExactFilter::rebuildTable(size_t places) {
    Vec<Vec<Entry> > old(places);
    old.swap(table);
    for (const Vec<Entry>& list : old)
        for (const Entry& entry : list) table[placeOf(entry.y)].push_back(entry);
}
