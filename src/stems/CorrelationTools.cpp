// src/stems/CorrelationTools.cpp
#include "stems/CorrelationTools.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace {

// Integer form of Correlation::hash: the same pairs share a key, without building strings for
// every lookup of the walk.
inline uint64_t pairKey(int a, int b) {
    if (b < a) std::swap(a, b);
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// stopStep is -1 for regular stems (the partner moves down) and +1 for forward stems.
Vec<Stem> convert(const Vec<Correlation>& correlations, int distanceMin, int lengthMin,
                  int stopStep) {
    std::unordered_map<uint64_t, double> scores;
    scores.reserve(correlations.size());
    for (const Correlation& c : correlations) {
        scores.emplace(pairKey(c.getStart(), c.getStop()), c.getScore());  // first score stays
    }
    Vec<Stem> stems;
    for (const Correlation& c : correlations) {
        const int start = c.getStart();
        const int stop = c.getStop();
        if (distanceMin >= 1 && stop - start < distanceMin) continue;
        if (scores.count(pairKey(start - 1, stop - stopStep)) > 0) continue;  // not outermost
        double energy = c.getScore();
        int k = 1;
        for (;;) {
            auto it = scores.find(pairKey(start + k, stop + stopStep * k));
            if (it == scores.end()) break;
            energy = std::max(energy, it->second);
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
