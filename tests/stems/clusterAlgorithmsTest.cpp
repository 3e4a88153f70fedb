// tests/stems/clusterAlgorithmsTest.cpp
#include <gtest/gtest.h>

#include <vector>

#include "stems/clusterAlgorithms.h"

namespace {

typedef std::vector<std::vector<unsigned int> > Clusters;

Clusters plain(const Vec<Vec<unsigned int> >& clusters) {
    return Clusters(clusters.begin(), clusters.end());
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
