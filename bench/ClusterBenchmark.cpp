// bench/ClusterBenchmark.cpp
// Times stem clustering on random stems spread over one chromosome, and the progressive cluster
// filter on a stream of pairs. Seeded, so every run clusters the same stems.
// Usage: cluster_bench [stemCount [chromLength [seed]]]   (defaults 100000 10000000 1)
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>

#include "stems/InteractionClusterAnalyzer.h"
#include "stems/SingleLinkage2DProgressiveFilter.h"
#include "util/Vec.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const long stemCount = argc > 1 ? std::atol(argv[1]) : 100000;
    const int chromLength = argc > 2 ? std::atoi(argv[2]) : 10000000;
    const unsigned long seed = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> position(0, chromLength - 1);
    std::uniform_int_distribution<int> stemLength(1, 10);

    Vec<Stem> stems;
    stems.reserve(stemCount);
    while (static_cast<long>(stems.size()) < stemCount) {
        int a = position(random), b = position(random);
        const int length = stemLength(random);
        if (a > b) std::swap(a, b);
        if (b - a < 2 * length) continue;  // the two strands must not overlap
        stems.push_back(Stem(a, b, length));
    }

    auto start = std::chrono::steady_clock::now();
    const Vec<Vec<unsigned int> > clusters =
        InteractionClusterAnalyzer::clusterStemsFast(stems, 40.0, true);
    const double clusterSeconds = secondsSince(start);
    unsigned long clustered = 0;
    for (const Vec<unsigned int>& c : clusters) clustered += c.size();
    std::cout << "clusterStemsFast: " << stemCount << " stems on " << chromLength
              << " bases, seed " << seed << ": " << clusters.size() << " clusters holding "
              << clustered << " stems in " << clusterSeconds << " s" << std::endl;

    // The filter sees pairs in ascending x; a few per column, most of them far apart in y.
    SingleLinkage2DProgressiveFilter filter(40);
    filter.setSizeMin(2);
    const int columns = 1000000;
    std::uniform_int_distribution<int> partners(0, 3);
    unsigned long pushed = 0, emitted = 0;
    start = std::chrono::steady_clock::now();
    for (int x = 0; x < columns; ++x) {
        const int k = partners(random);
        for (int j = 0; j < k; ++j) {
            const SingleLinkage2DProgressiveFilter::ClusterList out =
                filter.push(x, position(random));
            for (const auto& cluster : out) emitted += cluster.size();
            ++pushed;
        }
    }
    for (const auto& cluster : filter.flushBest()) emitted += cluster.size();
    const double filterSeconds = secondsSince(start);
    std::cout << "progressive filter: " << pushed << " pairs over " << columns << " columns, "
              << emitted << " emitted, " << filter.getDiscardCount() << " discarded in "
              << filterSeconds << " s" << std::endl;
    return 0;
}
