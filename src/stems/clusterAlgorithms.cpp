// src/stems/clusterAlgorithms.cpp
#include "stems/clusterAlgorithms.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The clusters of values visited in ascending order: a difference above gap starts a new one.
template <typename Values>
Vec<Vec<unsigned int> > splitAtGaps(const Values& values, const Vec<unsigned int>& order,
                                    double gap) {
    Vec<Vec<unsigned int> > clusters;
    if (order.empty()) return clusters;
    clusters.push_back(Vec<unsigned int>(1, order[0]));
    for (size_t i = 1; i < order.size(); ++i) {
        // In doubles, where the difference of two ints is exact.
        const double difference = static_cast<double>(values[order[i]]) - values[order[i - 1]];
        if (difference > gap) clusters.push_back(Vec<unsigned int>());
        clusters.back().push_back(order[i]);
    }
    return clusters;
}

}  // namespace

Vec<Vec<unsigned int> > singleLinkage1d(const Vec<double>& values, double gap) {
    return splitAtGaps(values, documentedOrder(values), gap);
}

Vec<Vec<unsigned int> > singleLinkage1d(const Vec<int>& values, double gap) {
    Vec<unsigned int> order(values.size());
    {
        // Value and index in one 8-byte key: the sort then compares plain numbers, with no
        // lookup per comparison, and equal values stay in index order.
        std::vector<uint64_t> keys(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            keys[i] = static_cast<uint64_t>(static_cast<uint32_t>(values[i]) ^ 0x80000000u) << 32 |
                      static_cast<uint32_t>(i);
        if (!std::is_sorted(keys.begin(), keys.end())) std::sort(keys.begin(), keys.end());
        for (size_t i = 0; i < keys.size(); ++i) order[i] = static_cast<uint32_t>(keys[i]);
    }
    return splitAtGaps(values, order, gap);
}

Vec<Vec<unsigned int> > singleLinkage(const Vec<Vec<double> >& distances, double cutoff) {
    Vec<Vec<unsigned int> > clusters;
    for (unsigned int e = 0; e < distances.size(); ++e) {
        size_t best = clusters.size();
        double bestDistance = cutoff;
        for (size_t c = 0; c < clusters.size(); ++c) {
            const double d = distToClusterSingleLinkage(e, clusters[c], distances);
            if (d < bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
        if (best < clusters.size()) {
            clusters[best].push_back(e);
        } else {
            clusters.push_back(Vec<unsigned int>(1, e));
        }
    }
    sortClusters(clusters, distances);
    return clusters;
}

double distToClusterSingleLinkage(unsigned int element, const Vec<unsigned int>& cluster,
                                  const Vec<Vec<double> >& distances) {
    double best = std::numeric_limits<double>::max();
    for (unsigned int m : cluster) best = std::min(best, distances[m][element]);
    return best;
}

namespace {

// Swaps the member with the smallest root mean square distance to the others (the first on
// ties) to the front; distance(a, b) is the distance between members a and b.
template <typename Distance>
void moveCentralToFront(unsigned int* cluster, size_t size, Distance distance) {
    if (size < 2) return;
    size_t central = 0;
    double centralRms = 0.0;
    for (size_t j = 0; j < size; ++j) {
        double sum = 0.0;
        for (size_t k = 0; k < size; ++k) {
            const double d = distance(cluster[k], cluster[j]);
            sum += d * d;
        }
        const double rms = std::sqrt(sum / size);
        if (j == 0 || rms < centralRms) {
            central = j;
            centralRms = rms;
        }
    }
    std::swap(cluster[0], cluster[central]);
}

}  // namespace

void sortClusters(Vec<Vec<unsigned int> >& clusters, const Vec<Vec<double> >& distances) {
    for (Vec<unsigned int>& cluster : clusters) {
        auto distance = [&distances](unsigned int a, unsigned int b) { return distances[a][b]; };
        moveCentralToFront(cluster.data(), cluster.size(), distance);
    }
}

Vec<unsigned int> documentedOrder(const Vec<double>& values) {
    Vec<unsigned int> order(values.size());
    for (unsigned int i = 0; i < order.size(); ++i) order[i] = i;
    // The stems' starts mostly come in order already: one pass then replaces the sort.
    if (std::is_sorted(values.begin(), values.end())) return order;
    // Equal values keep their index order, so that stems with equal coordinates are always
    // clustered in input order; with the index as the tie-break no stable sort's buffer is needed
    // (a chromosome's stems would make it hundreds of megabytes).
    std::sort(order.begin(), order.end(), [&values](unsigned int a, unsigned int b) {
        return values[a] < values[b] || (!(values[b] < values[a]) && a < b);
    });
    return order;
}

Vec<Stem> getSubset(const Vec<Stem>& stems, const Vec<unsigned int>& indices) {
    Vec<Stem> subset;
    subset.reserve(indices.size());
    for (unsigned int i : indices) subset.push_back(stems[i]);
    return subset;
}

namespace {

// A stem's end points as the distance reads them, taken out of the stem once: a cluster's
// distances are worked out for every pair of its members. Kept as ints (16 bytes, not 32): a
// group can hold most stems of a chromosome.
struct StemEnds {
    int x[2];  // outer and inner end on the second strand
    int y[2];  // the same on the first strand
};

StemEnds endsOf(const Stem& stem) {
    return StemEnds{{stem.getStop(), stem.getStop() - stem.getLength() + 1},
                    {stem.getStart(), stem.getStart() + stem.getLength() - 1}};
}

// The root is taken once, of the smallest square: the root of a smaller number is never
// larger, so it is the smallest of the four distances. Differences are taken in doubles, where
// those of ints are exact.
double endPointDistance(const StemEnds& a, const StemEnds& b) {
    double best = -1.0;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            const double dx = static_cast<double>(a.x[i]) - b.x[j];
            const double dy = static_cast<double>(a.y[i]) - b.y[j];
            const double square = dx * dx + dy * dy;
            if (best < 0.0 || square < best) best = square;
        }
    }
    return std::sqrt(best);
}

}  // namespace

double stemEndPointDistance(const Stem& a, const Stem& b) {
    return endPointDistance(endsOf(a), endsOf(b));
}

namespace {

// End points of the elements, filed by grid cell: the entries of one cell lie together, in
// element order, so that an element finds its earlier neighbours in the nine cells around each of
// its end points. A cell is at least as wide as the cutoff, so any end point closer than the
// cutoff lies in one of them.
class EndPointGrid {
public:
    // The end points of the elements, as endsOf gives them: the stems themselves lie scattered
    // in memory.
    EndPointGrid(const std::vector<StemEnds>& ends, double cutoff)
        : cell(cutoff < 1.0 ? 1 : cutoff > 4e9 ? int64_t(4e9)
                                               : static_cast<int64_t>(std::ceil(cutoff))) {
        entries.reserve(2 * ends.size());
        for (unsigned int e = 0; e < ends.size(); ++e) {
            const Entry outer = entry(ends[e].x[0], ends[e].y[0], e);
            const Entry inner = entry(ends[e].x[1], ends[e].y[1], e);
            entries.push_back(outer);
            if (inner.x != outer.x || inner.y != outer.y) entries.push_back(inner);
        }
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            if (a.x != b.x) return a.x < b.x;
            if (a.y != b.y) return a.y < b.y;
            return a.element < b.element;
        });
    }

    // Calls visit(m) for every element m < e with an end point in a cell next to one of e's
    // (an element can come more than once). The nine cells around an end point are visited in
    // ascending order, so each is found by a short forward search from the one before: one full
    // binary search per end point instead of nine.
    template <typename Visit>
    void forEarlierNeighbours(const StemEnds& own, unsigned int e, Visit visit) const {
        const Entry ends[2] = {entry(own.x[0], own.y[0], e), entry(own.x[1], own.y[1], e)};
        for (int k = 0; k < 2; ++k) {
            // The inner end's cells were already visited when it shares the outer end's cell.
            if (k == 1 && ends[1].x == ends[0].x && ends[1].y == ends[0].y) break;
            Iterator it = entries.end();
            for (int64_t x = ends[k].x - 1; x <= ends[k].x + 1; ++x) {
                if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max())
                    continue;
                for (int64_t y = ends[k].y - 1; y <= ends[k].y + 1; ++y) {
                    if (y < std::numeric_limits<int>::min() ||
                        y > std::numeric_limits<int>::max())
                        continue;
                    const Entry key{static_cast<int>(x), static_cast<int>(y), 0};
                    it = it == entries.end() ? std::lower_bound(entries.begin(), entries.end(),
                                                                key, cellBefore)
                                             : seek(it, key);
                    for (; it != entries.end() && it->x == x && it->y == y && it->element < e;
                         ++it) {
                        visit(it->element);
                    }
                }
            }
        }
    }

private:
    // Cells of int positions divided by at least 1 fit an int; 12 bytes per end point.
    struct Entry {
        int x;
        int y;
        unsigned int element;
    };

    typedef std::vector<Entry>::const_iterator Iterator;

    static bool cellBefore(const Entry& a, const Entry& b) {
        if (a.x != b.x) return a.x < b.x;
        return a.y < b.y;
    }

    // The first entry from it on whose cell is not before key's: steps of doubling length, then
    // a binary search inside the last step, so a nearby cell costs a few comparisons.
    Iterator seek(Iterator it, const Entry& key) const {
        if (it == entries.end() || !cellBefore(*it, key)) return it;
        Iterator low = it;  // its cell is before key's
        size_t step = 1;
        while (static_cast<size_t>(entries.end() - low) > step && cellBefore(low[step], key)) {
            low += step;
            step *= 2;
        }
        const Iterator high =
            static_cast<size_t>(entries.end() - low) > step ? low + step : entries.end();
        return std::lower_bound(low + 1, high, key, cellBefore);
    }

    Entry entry(int x, int y, unsigned int e) const {
        return Entry{floorDiv(x), floorDiv(y), e};
    }

    int floorDiv(int v) const {
        const int64_t q = v / cell;
        return static_cast<int>((v % cell != 0 && v < 0) ? q - 1 : q);
    }

    int64_t cell;
    std::vector<Entry> entries;
};

}  // namespace

void singleLinkageStems(const Vec<Stem>& stems, const Vec<unsigned int>& members, double cutoff,
                        FlatClusters& clusters, size_t gridFrom) {
    const unsigned int n = static_cast<unsigned int>(members.size());
    const unsigned int none = std::numeric_limits<unsigned int>::max();
    Vec<unsigned int> clusterOf(n, none);
    unsigned int clusterCount = 0;
    const bool useGrid = n > gridFrom;
    std::vector<StemEnds> ends(n);
    for (unsigned int e = 0; e < n; ++e) ends[e] = endsOf(stems[members[e]]);
    {
        // Gone before the flat lists are built: of a group of most stems, it is the largest part.
        const EndPointGrid grid = useGrid ? EndPointGrid(ends, cutoff)
                                          : EndPointGrid(std::vector<StemEnds>(), cutoff);
        for (unsigned int e = 0; e < n; ++e) {
            // The cluster with the closest member below the cutoff; the first cluster on ties, as
            // the scan over clusters in order picks it.
            unsigned int best = none;
            double bestDistance = cutoff;
            auto consider = [&](unsigned int m) {
                const double d = endPointDistance(ends[m], ends[e]);
                const unsigned int c = clusterOf[m];
                if (d < cutoff && (best == none || d < bestDistance ||
                                   (d == bestDistance && c < best))) {
                    best = c;
                    bestDistance = d;
                }
            };
            if (useGrid) {
                grid.forEarlierNeighbours(ends[e], e, consider);
            } else {
                for (unsigned int m = 0; m < e; ++m) consider(m);
            }
            clusterOf[e] = best != none ? best : clusterCount++;
        }
    }

    // Members join in element order, so each cluster lists them ascending.
    clusters.begin.assign(clusterCount + 1, 0);
    for (unsigned int e = 0; e < n; ++e) ++clusters.begin[clusterOf[e] + 1];
    for (unsigned int c = 0; c < clusterCount; ++c) clusters.begin[c + 1] += clusters.begin[c];
    clusters.elements.resize(n);
    {
        Vec<unsigned int> next(clusters.begin.begin(), clusters.begin.end() - 1);
        for (unsigned int e = 0; e < n; ++e) clusters.elements[next[clusterOf[e]]++] = e;
    }
    auto distance = [&ends](unsigned int a, unsigned int b) {
        return a == b ? 0.0 : endPointDistance(ends[a], ends[b]);
    };
    for (unsigned int c = 0; c < clusterCount; ++c) {
        moveCentralToFront(clusters.elements.data() + clusters.begin[c],
                           clusters.begin[c + 1] - clusters.begin[c], distance);
    }
}
