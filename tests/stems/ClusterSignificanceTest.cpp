// tests/stems/ClusterSignificanceTest.cpp
#include <gtest/gtest.h>

#include <vector>

#include "stems/ClusterSignificance.h"

TEST(ClusterSignificance, ScoreAddsChangesAndLongestStem) {
    struct Case { int changes, longestStem, score; } cases[] = {
        {2, 2, 2},       // the common chance cluster: two lone changes
        {0, 1, 0},       // below 0: clipped
        {11, 6, 15},     // a helix
        {990, 20, 1000}, // clipped to BED's 1000
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClusterSignificance::score(c.changes, c.longestStem), c.score)
            << c.changes << " changes, stem " << c.longestStem;
}

TEST(ClusterSignificance, EValuesOfAGeometricNullCountTheClustersAtOrBelowThem) {
    // 1000 chance clusters, a tenth as many at each level above the most frequent score 2.
    std::vector<int> scores;
    const int perLevel[] = {50, 839, 100, 10, 1};
    for (int s = 0; s < 5; ++s) scores.insert(scores.end(), perLevel[s], s + 1);
    const std::vector<long> pairs(scores.size(), 2);
    const ClusterSignificance null(scores);
    EXPECT_EQ(null.getMode(), 2);
    EXPECT_NEAR(null.getRatio(), 0.11, 0.01);
    const std::vector<double> e = null.computeEValues(scores, pairs, 1);
    for (double x : {10.0, 100.0}) {  // E <= 1 rests on a single cluster here
        long atMost = 0;
        for (double value : e) atMost += value <= x;
        EXPECT_GE(atMost, x / 2) << "E <= " << x;
        EXPECT_LE(atMost, x * 2) << "E <= " << x;
    }
    EXPECT_DOUBLE_EQ(null.expectedAtLeast(1), 1000.0);  // everything scores at least 1
    EXPECT_LT(null.expectedAtLeast(12), 1e-6);          // far beyond the chance clusters
}

TEST(ClusterSignificance, TiesFollowColumnPairsThenTheSeed) {
    const std::vector<int> scores(50, 2);
    std::vector<long> pairs(50, 2);
    pairs[17] = 3;
    const ClusterSignificance null(scores);
    const std::vector<double> first = null.computeEValues(scores, pairs, 5);
    for (double value : first) EXPECT_LE(first[17], value);  // more pairs ranks first
    EXPECT_EQ(null.computeEValues(scores, pairs, 5), first);  // same seed, same E-values
    EXPECT_NE(null.computeEValues(scores, pairs, 6), first);
}

TEST(ClusterSignificance, ClustersOfOneScoreSplitTheirRangeWithoutBias) {
    // Ten clusters of score 3 above 100 of score 2: the ten share the E-values between the
    // expected counts at least 4 and at least 3, and the count at E <= x among them must be the
    // expected share of ten, rounded. Ranked to the top of their slices, they fall short by up
    // to one cluster, which at E <= 1 is the whole target.
    std::vector<int> scores(100, 2);
    scores.insert(scores.end(), 10, 3);
    const std::vector<long> pairs(scores.size(), 2);
    const ClusterSignificance null(scores);
    const std::vector<double> e = null.computeEValues(scores, pairs, 1);
    const double low = null.expectedAtLeast(4), high = null.expectedAtLeast(3);
    for (double share : {0.05, 0.27, 0.49, 0.5, 0.73, 0.96}) {
        const double x = low + share * (high - low);
        long atMost = 0;
        for (size_t k = 100; k < e.size(); ++k) atMost += e[k] <= x;
        EXPECT_NEAR(atMost, share * 10, 0.5) << "share " << share;
    }
}
