// src/stems/CorrelationTools.cpp
#include "stems/CorrelationTools.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// Integer form of Correlation::hash: the same pairs share a key, without building strings for
// every lookup of the walk. Keys order like (smaller index, larger index) as signed ints.
inline uint64_t pairKey(int a, int b) {
    if (b < a) std::swap(a, b);
    return (static_cast<uint64_t>(static_cast<uint32_t>(a) ^ 0x80000000u) << 32) |
           (static_cast<uint32_t>(b) ^ 0x80000000u);
}

// Pair keys with the score of their first correlation, sorted by key. A chromosome can give
// 10^8 correlations: a sorted array costs 16 bytes each, a node-based map several times that.
// The pairs of one smaller index form a row; where the indices are positions of one chromosome,
// an offset per position finds the row at once, so a lookup touches one or two cache lines
// instead of bisecting the whole array.
class ScoreTable {
public:
    explicit ScoreTable(const Vec<Correlation>& correlations) {
        entries.reserve(correlations.size());
        for (const Correlation& c : correlations)
            entries.push_back(Entry{pairKey(c.getStart(), c.getStop()), c.getScore()});
        // Stable, so that of equal keys the first correlation's score stays in front.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.key < b.key; });
        entries.erase(std::unique(entries.begin(), entries.end(),
                                  [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                      entries.end());
        if (entries.empty()) return;
        firstRow = entries.front().key >> 32;
        const uint64_t rows = (entries.back().key >> 32) - firstRow + 1;
        if (rows > 4 * static_cast<uint64_t>(entries.size()) + 4096) return;  // scattered rows
        rowBegin.assign(rows + 1, 0);
        for (const Entry& e : entries) ++rowBegin[(e.key >> 32) - firstRow + 1];
        for (uint64_t r = 0; r < rows; ++r) rowBegin[r + 1] += rowBegin[r];
    }

    const double* find(int a, int b) const {
        const uint64_t key = pairKey(a, b);
        auto first = entries.begin(), last = entries.end();
        if (!rowBegin.empty()) {
            const uint64_t row = key >> 32;
            if (row < firstRow || row - firstRow + 1 >= rowBegin.size()) return nullptr;
            first = entries.begin() + rowBegin[row - firstRow];
            last = entries.begin() + rowBegin[row - firstRow + 1];
        }
        auto it = std::lower_bound(first, last, key,
                                   [](const Entry& e, uint64_t k) { return e.key < k; });
        return it != last && it->key == key ? &it->score : nullptr;
    }

private:
    struct Entry {
        uint64_t key;
        double score;
    };
    std::vector<Entry> entries;
    uint64_t firstRow = 0;
    std::vector<uint64_t> rowBegin;  // empty when the rows are too scattered for an offset each
};

// stopStep is -1 for regular stems (the partner moves down) and +1 for forward ones.
Vec<Stem> convert(const Vec<Correlation>& correlations, int distanceMin, int lengthMin,
                  int stopStep) {
    const ScoreTable scores(correlations);
    // A stem starts at one correlation at most: room for all is reserved once, and the pages a
    // large list does not fill are never touched, so they take no memory.
    Vec<Stem> stems;
    stems.reserve(correlations.size());
    for (const Correlation& c : correlations) {
        const int start = c.getStart();
        const int stop = c.getStop();
        if (distanceMin >= 1 && stop - start < distanceMin) continue;
        if (scores.find(start - 1, stop - stopStep) != nullptr) continue;  // not outermost
        double energy = c.getScore();
        int k = 1;
        for (;;) {
            const double* score = scores.find(start + k, stop + stopStep * k);
            if (score == nullptr) break;
            energy = std::max(energy, *score);
            ++k;
        }
        if (k >= lengthMin) stems.push_back(Stem(start, stop, k, energy));
    }
    return stems;
}

}  // namespace

Vec<Stem> CorrelationTools::convertCorrelationsToStems(const Vec<Correlation>& correlations,
                                                       int distanceMin, int lengthMin) {
    return convert(correlations, distanceMin, lengthMin, -1);
}

Vec<Stem> CorrelationTools::convertCorrelationsToForwardStems(
    const Vec<Correlation>& correlations, int distanceMin, int lengthMin) {
    return convert(correlations, distanceMin, lengthMin, +1);
}
