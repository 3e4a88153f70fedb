// src/stems/CorrelationTools.cpp
#include "stems/CorrelationTools.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// Integer form of Correlation::hash: the same pairs share a key, without building strings for
// every lookup of the walk. Keys order like (smaller index, larger index) as signed ints.
inline uint64_t pairKey(int a, int b) {
    if (b < a) std::swap(a, b);
    return (static_cast<uint64_t>(static_cast<uint32_t>(a) ^ 0x80000000u) << 32) |
           (static_cast<uint32_t>(b) ^ 0x80000000u);
}

// The correlations as the conversion reads them: 8 bytes a pair (a correlation takes 24), and a
// score each only where the scores differ (the search gives them all the same).
struct PairList {
    std::vector<std::pair<int, int> > pairs;  // (start, stop) as given
    std::vector<double> scores;               // beside pairs, empty when all are uniformScore
    double uniformScore = 0.0;

    double score(size_t k) const { return scores.empty() ? uniformScore : scores[k]; }
};

// Bit for bit, so that -0.0 and NaN scores keep their own values.
bool sameBits(double a, double b) {
    uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

PairList compact(const Vec<Correlation>& correlations) {
    PairList list;
    list.pairs.reserve(correlations.size());
    for (const Correlation& c : correlations) list.pairs.emplace_back(c.getStart(), c.getStop());
    if (correlations.empty()) return list;
    list.uniformScore = correlations.front().getScore();
    for (const Correlation& c : correlations) {
        if (sameBits(c.getScore(), list.uniformScore)) continue;
        list.scores.reserve(correlations.size());
        for (const Correlation& d : correlations) list.scores.push_back(d.getScore());
        break;
    }
    return list;
}

// Pair keys with the score of their first correlation, sorted by key. A chromosome can give
// 10^8 correlations and more, so the table is kept small: where the smaller indices are positions
// of one chromosome, the pairs of one smaller index form a row found through an offset per
// position, and each pair takes only its larger index (4 bytes), plus its score when the scores
// differ. A lookup touches one or two cache lines. Scattered indices fall back to one sorted
// array of full keys.
class ScoreTable {
public:
    explicit ScoreTable(const PairList& list) : uniform(list.scores.empty()) {
        if (list.pairs.empty()) return;
        uniformScore = list.uniformScore;
        int low = INT_MAX, high = INT_MIN;
        for (const std::pair<int, int>& pair : list.pairs) {
            const int row = std::min(pair.first, pair.second);
            low = std::min(low, row);
            high = std::max(high, row);
        }
        const uint64_t rows = static_cast<uint64_t>(static_cast<int64_t>(high) - low) + 1;
        if (rows <= 4 * static_cast<uint64_t>(list.pairs.size()) + 4096)
            buildRows(list, low, rows);
        else
            buildKeys(list);
    }

    const double* find(int a, int b) const {
        if (rowBegin.empty()) return findKey(pairKey(a, b));
        if (b < a) std::swap(a, b);
        const int64_t row = static_cast<int64_t>(a) - firstRow;
        if (row < 0 || static_cast<uint64_t>(row) + 1 >= rowBegin.size()) return nullptr;
        const int* first = seconds.data() + rowBegin[row];
        const int* last = seconds.data() + rowBegin[row + 1];
        const int* it = std::lower_bound(first, last, b);
        if (it == last || *it != b) return nullptr;
        return uniform ? &uniformScore : &scores[it - seconds.data()];
    }

private:
    struct Entry {
        uint64_t key;
        double score;
    };

    void buildRows(const PairList& list, int low, uint64_t rows) {
        firstRow = low;
        rowBegin.assign(rows + 1, 0);
        for (const std::pair<int, int>& pair : list.pairs)
            ++rowBegin[std::min(pair.first, pair.second) - firstRow + 1];
        for (uint64_t r = 0; r < rows; ++r) rowBegin[r + 1] += rowBegin[r];
        // Filled row by row in input order, so that of equal pairs the first one's score is
        // found first once each row is sorted stably.
        std::vector<uint64_t> next(rowBegin.begin(), rowBegin.end() - 1);
        seconds.resize(list.pairs.size());
        if (!uniform) scores.resize(list.pairs.size());
        for (size_t k = 0; k < list.pairs.size(); ++k) {
            const std::pair<int, int>& pair = list.pairs[k];
            const uint64_t at = next[std::min(pair.first, pair.second) - firstRow]++;
            seconds[at] = std::max(pair.first, pair.second);
            if (!uniform) scores[at] = list.scores[k];
        }
        std::vector<uint64_t>().swap(next);
        std::vector<std::pair<int, double> > row;
        for (uint64_t r = 0; r < rows; ++r) {
            int* first = seconds.data() + rowBegin[r];
            int* last = seconds.data() + rowBegin[r + 1];
            if (uniform) {
                std::sort(first, last);
                continue;
            }
            row.clear();
            for (int* x = first; x != last; ++x)
                row.push_back(std::make_pair(*x, scores[x - seconds.data()]));
            std::stable_sort(row.begin(), row.end(),
                             [](const std::pair<int, double>& x, const std::pair<int, double>& y) {
                                 return x.first < y.first;
                             });
            for (size_t k = 0; k < row.size(); ++k) {
                first[k] = row[k].first;
                scores[first + k - seconds.data()] = row[k].second;
            }
        }
    }

    void buildKeys(const PairList& list) {
        entries.reserve(list.pairs.size());
        for (size_t k = 0; k < list.pairs.size(); ++k)
            entries.push_back(
                Entry{pairKey(list.pairs[k].first, list.pairs[k].second), list.score(k)});
        // Stable, so that of equal keys the first correlation's score stays in front.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.key < b.key; });
        entries.erase(std::unique(entries.begin(), entries.end(),
                                  [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                      entries.end());
    }

    const double* findKey(uint64_t key) const {
        auto it = std::lower_bound(entries.begin(), entries.end(), key,
                                   [](const Entry& e, uint64_t k) { return e.key < k; });
        return it != entries.end() && it->key == key ? &it->score : nullptr;
    }

    bool uniform;
    double uniformScore = 0.0;
    int64_t firstRow = 0;
    std::vector<uint64_t> rowBegin;  // empty when the rows are too scattered for an offset each
    std::vector<int> seconds;        // per row, ascending
    std::vector<double> scores;      // beside seconds, unless uniform
    std::vector<Entry> entries;      // the scattered case
};

// stopStep is -1 for regular stems (the partner moves down) and +1 for forward ones.
Vec<Stem> convert(const PairList& list, int distanceMin, int lengthMin, int stopStep) {
    const ScoreTable scores(list);
    // A stem starts at one correlation at most: room for all is reserved once, and the pages a
    // large list does not fill are never touched, so they take no memory.
    Vec<Stem> stems;
    stems.reserve(list.pairs.size());
    for (size_t n = 0; n < list.pairs.size(); ++n) {
        const int start = list.pairs[n].first;
        const int stop = list.pairs[n].second;
        if (distanceMin >= 1 && stop - start < distanceMin) continue;
        if (scores.find(start - 1, stop - stopStep) != nullptr) continue;  // not outermost
        double energy = list.score(n);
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

// The correlations are read once into the pair list and then given back.
PairList take(Vec<Correlation>&& correlations) {
    PairList list = compact(correlations);
    Vec<Correlation>().swap(correlations);
    return list;
}

// The pairs become the list's own, not copied.
PairList take(ColumnPairs&& pairs) {
    PairList list;
    list.pairs = std::move(pairs);
    pairs.clear();  // a moved-from vector is valid but its state unspecified
    return list;
}

}  // namespace

Vec<Stem> CorrelationTools::convertCorrelationsToStems(const Vec<Correlation>& correlations,
                                                       int distanceMin, int lengthMin) {
    return convert(compact(correlations), distanceMin, lengthMin, -1);
}

Vec<Stem> CorrelationTools::convertCorrelationsToForwardStems(
    const Vec<Correlation>& correlations, int distanceMin, int lengthMin) {
    return convert(compact(correlations), distanceMin, lengthMin, +1);
}

Vec<Stem> CorrelationTools::convertCorrelationsToStems(Vec<Correlation>&& correlations,
                                                       int distanceMin, int lengthMin) {
    return convert(take(std::move(correlations)), distanceMin, lengthMin, -1);
}

Vec<Stem> CorrelationTools::convertCorrelationsToForwardStems(Vec<Correlation>&& correlations,
                                                              int distanceMin, int lengthMin) {
    return convert(take(std::move(correlations)), distanceMin, lengthMin, +1);
}

Vec<Stem> CorrelationTools::convertPairsToStems(ColumnPairs&& pairs, int distanceMin,
                                                int lengthMin) {
    return convert(take(std::move(pairs)), distanceMin, lengthMin, -1);
}

Vec<Stem> CorrelationTools::convertPairsToForwardStems(ColumnPairs&& pairs, int distanceMin,
                                                       int lengthMin) {
    return convert(take(std::move(pairs)), distanceMin, lengthMin, +1);
}
