// src/stems/ClusterSignificance.cpp
#include "stems/ClusterSignificance.h"

#include <algorithm>
#include <cmath>

namespace {

// One well-mixed number per cluster and seed (splitmix64): the order of ties must not depend
// on the order in which the clusters were found.
uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

}  // namespace

int ClusterSignificance::score(int independentChanges, int longestStem) {
    const long sum = static_cast<long>(independentChanges) + longestStem - 2;
    return static_cast<int>(std::min<long>(SCORE_MAX, std::max<long>(0, sum)));
}

ClusterSignificance::ClusterSignificance(const std::vector<int>& scores) {
    std::vector<long> perScore(SCORE_MAX + 1, 0);
    for (int s : scores) ++perScore[static_cast<size_t>(std::min(std::max(s, 0), SCORE_MAX))];
    mode = static_cast<int>(std::max_element(perScore.begin(), perScore.end()) - perScore.begin());
    atLeast.assign(static_cast<size_t>(mode) + 1, 0);
    long sum = 0;
    for (int s = SCORE_MAX; s >= 0; --s) {
        sum += perScore[static_cast<size_t>(s)];
        if (s <= mode) atLeast[static_cast<size_t>(s)] = sum;
    }
    // Geometric tail censored after two steps: every cluster scoring m + 1 or more adds one
    // step, every one scoring m + 2 or more a second; clusters stopping short of m + 2 end it.
    const double above1 = mode + 1 <= SCORE_MAX ? static_cast<double>(perScore[mode + 1]) : 0.0;
    const double tail = static_cast<double>(atLeast[static_cast<size_t>(mode)]) -
                        static_cast<double>(perScore[static_cast<size_t>(mode)]);
    const double steps = tail + (tail - above1);
    const double stops = static_cast<double>(perScore[static_cast<size_t>(mode)]) + above1;
    ratio = (steps + PRIOR_WEIGHT * PRIOR_RATIO) / (steps + stops + PRIOR_WEIGHT);
}

double ClusterSignificance::expectedAtLeast(int score) const {
    if (score <= 0) return static_cast<double>(atLeast[0]);
    if (score <= mode) return static_cast<double>(atLeast[static_cast<size_t>(score)]);
    return static_cast<double>(atLeast[static_cast<size_t>(mode)]) *
           std::pow(ratio, score - mode);
}

std::vector<double> ClusterSignificance::computeEValues(const std::vector<int>& scores,
                                                        const std::vector<long>& columnPairs,
                                                        uint64_t seed) const {
    // Sorted as values side by side, not as indices into the inputs: a run gives millions.
    struct Rank {
        int score;
        long columnPairs;
        uint64_t draw;
        size_t index;
    };
    std::vector<Rank> order(scores.size());
    for (size_t k = 0; k < scores.size(); ++k)
        order[k] = {scores[k], columnPairs[k], mix(mix(seed) ^ k), k};
    // Best first: higher score, then more column pairs, then the draw.
    std::sort(order.begin(), order.end(), [](const Rank& a, const Rank& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.columnPairs != b.columnPairs) return a.columnPairs > b.columnPairs;
        return a.draw < b.draw;
    });
    std::vector<double> evalues(scores.size());
    for (size_t first = 0; first < order.size();) {
        size_t last = first;
        const int s = order[first].score;
        while (last < order.size() && order[last].score == s) ++last;
        const double higher = expectedAtLeast(s + 1);
        const double range = expectedAtLeast(s) - higher;
        const double n = static_cast<double>(last - first);
        // The k-th of n takes the middle of its n-th of the range, not its top end: the count at
        // E <= x within the level is then n times the level's share below x rounded, not
        // rounded down, which lost half a cluster a level where x falls among a few clusters.
        for (size_t k = first; k < last; ++k)
            evalues[order[k].index] =
                higher + range * (static_cast<double>(k - first) + 0.5) / n;
        first = last;
    }
    return evalues;
}
