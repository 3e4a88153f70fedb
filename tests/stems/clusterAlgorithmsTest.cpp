// tests/stems/clusterAlgorithmsTest.cpp
#include <gtest/gtest.h>
#include <climits>

#include <random>
#include <vector>

#include "stems/clusterAlgorithms.h"

namespace {

typedef std::vector<std::vector<unsigned int> > Clusters;

Clusters plain(const Vec<Vec<unsigned int> >& clusters) {
    return Clusters(clusters.begin(), clusters.end());
}

Clusters unflattened(const Vec<Stem>& stems, const Vec<unsigned int>& members, double cutoff,
                     size_t gridFrom) {
    FlatClusters flat;
    singleLinkageStems(stems, members, cutoff, flat, gridFrom);
    Clusters clusters;
    for (size_t c = 0; c < flat.size(); ++c)
        clusters.emplace_back(flat.elements.begin() + flat.begin[c],
                              flat.elements.begin() + flat.begin[c + 1]);
    return clusters;
}

Vec<Vec<double> > matrix(const std::vector<std::vector<double> >& rows) {
    return Vec<Vec<double> >(rows.begin(), rows.end());
}

}  // namespace

TEST(clusterAlgorithms, OneDimensionalSplitAtGapsAboveTheLimit) {
    // 60 apart stays together (only a larger gap splits), 61 apart splits.
    const Vec<double> values = {281.0, 100.0, 160.0, 221.0, 160.0};
    EXPECT_EQ(plain(singleLinkage1d(values, 60.0)), (Clusters{{1, 2, 4}, {3, 0}}));
    EXPECT_EQ(plain(singleLinkage1d(values, 59.0)), (Clusters{{1}, {2, 4}, {3}, {0}}));
    EXPECT_EQ(plain(singleLinkage1d(Vec<double>{5.0}, 1.0)), (Clusters{{0}}));
    EXPECT_TRUE(singleLinkage1d(Vec<double>(), 1.0).empty());
}

TEST(clusterAlgorithms, OneDimensionalSplitOfIntsAsOfDoubles) {
    // Ties, negatives, both ends of the int range, a gap of 0 and a gap wider than any.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> near(-300, 300);
    Vec<int> ints;
    for (int k = 0; k < 2000; ++k) ints.push_back(near(random));
    ints.push_back(INT_MIN);
    ints.push_back(INT_MAX);
    ints.push_back(INT_MIN + 1);
    ints.push_back(INT_MAX);
    const Vec<double> doubles(ints.begin(), ints.end());
    for (double gap : {0.0, 0.5, 1.0, 60.0, 5e9}) {
        EXPECT_EQ(plain(singleLinkage1d(ints, gap)), plain(singleLinkage1d(doubles, gap)))
            << "gap " << gap;
    }
    const Vec<int> sorted = {-5, -5, 0, 3, 70};  // already in order: no sort at all
    EXPECT_EQ(plain(singleLinkage1d(sorted, 60.0)), (Clusters{{0, 1, 2, 3}, {4}}));
    EXPECT_TRUE(singleLinkage1d(Vec<int>(), 1.0).empty());
}

TEST(clusterAlgorithms, OrderKeepsEqualValuesInIndexOrder) {
    Vec<double> values(1000, 7.0);  // large enough that an unstable sort would reorder
    values[10] = 1.0;
    const Vec<unsigned int> order = documentedOrder(values);
    EXPECT_EQ(order[0], 10u);
    for (unsigned int k = 2; k < order.size(); ++k) ASSERT_LT(order[k - 1], order[k]);
}

TEST(clusterAlgorithms, DistanceEqualToCutoffDoesNotLink) {
    const Vec<Vec<double> > d = matrix({{0, 40}, {40, 0}});
    EXPECT_EQ(plain(singleLinkage(d, 40.0)), (Clusters{{0}, {1}}));
    EXPECT_EQ(plain(singleLinkage(d, 40.5)), (Clusters{{0, 1}}));
    EXPECT_TRUE(singleLinkage(Vec<Vec<double> >(), 40.0).empty());
}

TEST(clusterAlgorithms, GreedyAssignmentNeverMergesClusters) {
    // 2 is close to both 0 and 1, which are far apart: it joins the closer one.
    EXPECT_EQ(plain(singleLinkage(matrix({{0, 100, 20}, {100, 0, 10}, {20, 10, 0}}), 40.0)),
              (Clusters{{0}, {1, 2}}));
    // On a tie the first cluster wins.
    EXPECT_EQ(plain(singleLinkage(matrix({{0, 100, 10}, {100, 0, 10}, {10, 10, 0}}), 40.0)),
              (Clusters{{0, 2}, {1}}));
}

TEST(clusterAlgorithms, CentralMemberComesFirst) {
    // A chain 0 - 1 - 2: the middle element has the smallest root mean square distance.
    const Vec<Vec<double> > d = matrix({{0, 10, 20}, {10, 0, 10}, {20, 10, 0}});
    EXPECT_EQ(plain(singleLinkage(d, 15.0)), (Clusters{{1, 0, 2}}));
    EXPECT_DOUBLE_EQ(distToClusterSingleLinkage(2, Vec<unsigned int>{0, 1}, d), 10.0);
    // sortClusters swaps only the front: the other members keep their places.
    Vec<Vec<unsigned int> > clusters = {{0, 2, 1}, {2}};
    sortClusters(clusters, d);
    EXPECT_EQ(plain(clusters), (Clusters{{1, 2, 0}, {2}}));
}

TEST(clusterAlgorithms, SubsetCopiesInIndexOrder) {
    const Vec<Stem> stems = {Stem(1, 9, 1), Stem(2, 8, 2), Stem(3, 7, 3)};
    const Vec<Stem> subset = getSubset(stems, Vec<unsigned int>{2, 0, 2});
    ASSERT_EQ(subset.size(), 3u);
    EXPECT_EQ(subset[0].getStart(), 3);
    EXPECT_EQ(subset[1].getStart(), 1);
    EXPECT_EQ(subset[2].getLength(), 3);
}

TEST(clusterAlgorithms, StemEndPointDistanceTakesTheClosestEnds) {
    // Closest end points (496, 104) and (470, 130).
    EXPECT_NEAR(stemEndPointDistance(Stem(100, 500, 5), Stem(130, 470, 5)), 36.7696, 1e-4);
    EXPECT_EQ(stemEndPointDistance(Stem(100, 500, 5), Stem(100, 500, 5)), 0.0);
    EXPECT_EQ(stemEndPointDistance(Stem(100, 500, 1), Stem(103, 504, 1)), 5.0);
}

// The stem clustering without a matrix must give what the matrix gives, with and without its
// grid: crowded and sparse stems, repeated stems, negative positions (mirrored strands), long
// stems whose inner end lies far from the outer one, cutoffs below one base and fractional ones.
TEST(clusterAlgorithms, StemClusteringWithoutMatrixMatchesTheMatrix) {
    std::mt19937 random(11);
    const double cutoffs[] = {40.0, 10.0, 2.5, 1.0, 0.5, 1000.0};
    for (int round = 0; round < 48; ++round) {
        const int span = round % 3 == 0 ? 200 : round % 3 == 1 ? 2000 : 50000;
        const int count = 20 + static_cast<int>(random() % 400);
        Vec<Stem> stems;
        for (int i = 0; i < count; ++i) {
            const int length = 1 + static_cast<int>(random() % (round % 4 == 0 ? 60 : 6));
            const int start = static_cast<int>(random() % span) - (round % 5 == 0 ? span : 0);
            const int stop = start + 2 * length + static_cast<int>(random() % span);
            stems.push_back(Stem(start, stop, length));
            if (random() % 10 == 0) stems.push_back(stems.back());
        }
        // Members in a shuffled order over part of the list, as a group hands them over.
        Vec<unsigned int> members;
        for (unsigned int i = 0; i < stems.size(); ++i)
            if (random() % 4 != 0) members.push_back(i);
        std::shuffle(members.begin(), members.end(), random);
        Vec<Vec<double> > d(members.size(), Vec<double>(members.size(), 0.0));
        for (size_t j = 0; j < members.size(); ++j)
            for (size_t k = j + 1; k < members.size(); ++k)
                d[j][k] = d[k][j] = stemEndPointDistance(stems[members[j]], stems[members[k]]);
        const double cutoff = cutoffs[round % 6];
        const Clusters expected = plain(singleLinkage(d, cutoff));
        ASSERT_EQ(unflattened(stems, members, cutoff, 0), expected) << "grid, round " << round;
        ASSERT_EQ(unflattened(stems, members, cutoff, members.size()), expected)
            << "scan, round " << round;
    }
    EXPECT_TRUE(unflattened(Vec<Stem>(), Vec<unsigned int>(), 40.0, 0).empty());
}
