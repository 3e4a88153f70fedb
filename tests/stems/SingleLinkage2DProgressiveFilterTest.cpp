// tests/stems/SingleLinkage2DProgressiveFilterTest.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

#include "stems/SingleLinkage2DProgressiveFilter.h"

namespace {

typedef std::vector<std::pair<int, int> > Pairs;

SingleLinkage2DProgressiveFilter makeFilter(int cutoff, unsigned long sizeMin) {
    SingleLinkage2DProgressiveFilter filter(cutoff);
    filter.setSizeMin(sizeMin);
    return filter;
}

Pairs flatten(const SingleLinkage2DProgressiveFilter::ClusterList& clusters, size_t k) {
    return Pairs(clusters[k].begin(), clusters[k].end());
}

}  // namespace

TEST(SingleLinkage2DProgressiveFilter, StartsInTheDocumentedState) {
    SingleLinkage2DProgressiveFilter filter(40);
    EXPECT_TRUE(filter.isActive());
    EXPECT_TRUE(filter.isCheckDiagonalMode());
    EXPECT_TRUE(filter.isReverseMode());
    EXPECT_EQ(filter.size(), 40u);
    EXPECT_EQ(filter.getSizeMin(), 1u);
    EXPECT_EQ(filter.getPc(), 0);
    EXPECT_TRUE(filter.validate());
    EXPECT_FALSE(SingleLinkage2DProgressiveFilter(0).validate());
    EXPECT_FALSE(SingleLinkage2DProgressiveFilter(-3).validate());
}

TEST(SingleLinkage2DProgressiveFilter, InactiveFilterPassesPairsThrough) {
    SingleLinkage2DProgressiveFilter filter(3);
    filter.setActive(false);
    const SingleLinkage2DProgressiveFilter::ClusterList out = filter.push(7, 30);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(flatten(out, 0), (Pairs{{7, 30}}));
    EXPECT_EQ(filter.getElementCount(), 0u);
}

TEST(SingleLinkage2DProgressiveFilter, EmitsAHelixWhenItExpires) {
    SingleLinkage2DProgressiveFilter filter = makeFilter(3, 2);
    EXPECT_TRUE(filter.push(10, 50).empty());
    EXPECT_TRUE(filter.push(11, 49).empty());
    EXPECT_TRUE(filter.push(12, 48).empty());
    const SingleLinkage2DProgressiveFilter::ClusterList out = filter.push(20, 100);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(flatten(out, 0), (Pairs{{12, 48}, {11, 49}, {10, 50}}));  // ascending y
    EXPECT_EQ(filter.getClusterCount(), 1u);  // (20, 100) is still held
    EXPECT_EQ(filter.getElementCount(), 1u);
    EXPECT_EQ(filter.getDiscardCount(), 0u);
}

TEST(SingleLinkage2DProgressiveFilter, DiscardsClustersWithoutCommonDiagonal) {
    SingleLinkage2DProgressiveFilter filter = makeFilter(3, 2);
    filter.push(10, 50);
    filter.push(11, 52);
    EXPECT_TRUE(filter.push(20, 100).empty());
    EXPECT_EQ(filter.getDiscardCount(), 2u);
    // Without the diagonal check the same cluster passes, and forward diagonals are y - x.
    SingleLinkage2DProgressiveFilter forward = makeFilter(3, 2);
    forward.setReverseMode(false);
    forward.push(10, 50);
    forward.push(11, 51);
    EXPECT_EQ(forward.push(20, 100).size(), 1u);
    SingleLinkage2DProgressiveFilter unchecked = makeFilter(3, 2);
    unchecked.setCheckDiagonalMode(false);
    unchecked.push(10, 50);
    unchecked.push(11, 52);
    EXPECT_EQ(unchecked.push(20, 100).size(), 1u);
}

TEST(SingleLinkage2DProgressiveFilter, SlotsRotateTowardsTheFront) {
    // A cluster opened at x = 10 that is not touched expires two steps later, not five.
    SingleLinkage2DProgressiveFilter filter = makeFilter(5, 2);
    filter.push(10, 500);
    filter.push(11, 100);
    EXPECT_EQ(filter.getClusterCount(), 2u);
    filter.push(12, 200);
    EXPECT_EQ(filter.getDiscardCount(), 1u);
    EXPECT_EQ(filter.getClusterCount(), 2u);
    // A cluster that keeps growing stays.
    SingleLinkage2DProgressiveFilter growing = makeFilter(5, 2);
    for (int x = 10; x < 30; ++x) growing.push(x, 100);
    EXPECT_EQ(growing.getDiscardCount(), 0u);
    EXPECT_EQ(growing.getElementCount(), 20u);
}

TEST(SingleLinkage2DProgressiveFilter, JoinsOnlyWithinCutoffAndNeverMerges) {
    SingleLinkage2DProgressiveFilter filter = makeFilter(3, 1);
    filter.push(10, 50);
    filter.push(10, 54);  // 4 > cutoff: a second cluster at the same x
    filter.push(10, 53);  // joins the first cluster (50 + 3) and does not merge
    filter.push(10, 47);  // joins the first cluster too
    EXPECT_EQ(filter.getClusterCount(), 2u);
    const SingleLinkage2DProgressiveFilter::ClusterList out = filter.flushAll();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(flatten(out, 0), (Pairs{{10, 54}}));
    EXPECT_EQ(flatten(out, 1), (Pairs{{10, 47}, {10, 50}, {10, 53}}));
}

TEST(SingleLinkage2DProgressiveFilter, FlushAllEmitsEverythingFlushBestOnlyPassing) {
    SingleLinkage2DProgressiveFilter all = makeFilter(3, 2);
    all.push(10, 50);
    all.push(11, 49);
    all.push(11, 200);  // a lone pair
    SingleLinkage2DProgressiveFilter best = all;
    EXPECT_EQ(all.flushAll().size(), 2u);
    EXPECT_EQ(all.getPc(), 11);
    EXPECT_EQ(all.getElementCount(), 0u);
    EXPECT_EQ(all.getDiscardCount(), 0u);
    const SingleLinkage2DProgressiveFilter::ClusterList out = best.flushBest();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(flatten(out, 0), (Pairs{{11, 49}, {10, 50}}));
    EXPECT_EQ(best.getDiscardCount(), 1u);
    EXPECT_EQ(best.getPc(), 11);
    best.reset();
    EXPECT_EQ(best.getDiscardCount(), 0u);
    EXPECT_EQ(best.getPc(), 0);
}

TEST(SingleLinkage2DProgressiveFilter, DelayEmitsFailingClustersEarlyOn) {
    SingleLinkage2DProgressiveFilter filter = makeFilter(3, 2);
    filter.setDelay(15);
    filter.push(10, 50);
    EXPECT_EQ(filter.push(14, 80).size(), 1u);  // the lone pair expires at pc 10 < 15
    EXPECT_EQ(filter.push(20, 90).size(), 1u);  // at pc 14, the last position of the delay
    EXPECT_TRUE(filter.push(30, 95).empty());   // at pc 20 it is discarded
    EXPECT_EQ(filter.getDiscardCount(), 1u);
}

TEST(SingleLinkage2DProgressiveFilter, WritesSlotsWithTheirPairs) {
    SingleLinkage2DProgressiveFilter filter = makeFilter(3, 2);
    filter.push(10, 50);
    filter.push(10, 51);
    filter.push(11, 90);
    std::ostringstream os;
    filter.write(os);
    EXPECT_EQ(os.str(), "3 2 3\n0 :  11,90 ; \n2 :  10,50 10,51 ; \n");
}

namespace {

// The filter as its rules read, slot by slot and cluster by cluster, with nothing indexed: the
// indexed filter must behave exactly like it.
class PlainFilter {
public:
    PlainFilter(int cutoff, unsigned long sizeMin, int delay, bool reverse)
        : xs(cutoff), ys(cutoff), cutoff(cutoff), sizeMin(sizeMin), delay(delay),
          reverse(reverse) {}

    void add(int y) {
        for (size_t s = 0; s < ys.size(); ++s)
            for (size_t c = 0; c < ys[s].size(); ++c) {
                std::vector<int>& cy = ys[s][c];
                if (static_cast<long>(cy.front()) - cutoff > y || y > static_cast<long>(cy.back()) + cutoff)
                    continue;
                std::vector<int>& cx = xs[s][c];
                const size_t pos = std::lower_bound(cy.begin(), cy.end(), y) - cy.begin();
                cy.insert(cy.begin() + pos, y);
                cx.insert(cx.begin() + pos, pc);
                std::vector<int> mx = cx, my = cy;
                xs[s].erase(xs[s].begin() + c);
                ys[s].erase(ys[s].begin() + c);
                xs[0].push_back(mx);
                ys[0].push_back(my);
                return;
            }
        xs[0].push_back(std::vector<int>(1, pc));
        ys[0].push_back(std::vector<int>(1, y));
    }

    Pairs movePc(int x, bool flushing, unsigned long& discarded) {
        Pairs out;
        const long g = static_cast<long>(x) - pc;
        if (g <= 0) return out;
        const long n = cutoff;
        for (long s = g < n ? n - g : 0; s < n; ++s) {
            for (size_t c = 0; c < xs[s].size(); ++c) {
                std::vector<long> d;
                for (size_t k = 0; k < xs[s][c].size(); ++k)
                    d.push_back(reverse ? static_cast<long>(xs[s][c][k]) + ys[s][c][k]
                                        : static_cast<long>(ys[s][c][k]) - xs[s][c][k]);
                std::sort(d.begin(), d.end());
                const bool ok = xs[s][c].size() >= sizeMin &&
                                static_cast<size_t>(std::unique(d.begin(), d.end()) - d.begin()) < d.size();
                if (ok || flushing || (delay > 0 && pc < delay)) {
                    for (size_t k = 0; k < xs[s][c].size(); ++k) out.push_back({xs[s][c][k], ys[s][c][k]});
                    out.push_back({-1, -1});  // cluster end
                } else {
                    discarded += xs[s][c].size();
                }
            }
            xs[s].clear();
            ys[s].clear();
        }
        if (g < cutoff) {
            std::rotate(xs.begin(), xs.begin() + g, xs.end());
            std::rotate(ys.begin(), ys.begin() + g, ys.end());
        }
        pc = x;
        return out;
    }

    int pc = 0;

private:
    std::vector<std::vector<std::vector<int> > > xs, ys;
    int cutoff;
    unsigned long sizeMin;
    int delay;
    bool reverse;
};

Pairs joined(const SingleLinkage2DProgressiveFilter::ClusterList& clusters) {
    Pairs out;
    for (const auto& cluster : clusters) {
        out.insert(out.end(), cluster.begin(), cluster.end());
        out.push_back({-1, -1});
    }
    return out;
}

}  // namespace

// Dense and sparse random streams with irregular steps of x (steps past the slot count among
// them), crowded y ranges where clusters compete for a pair, and both diagonal kinds.
TEST(SingleLinkage2DProgressiveFilter, BehavesLikeThePlainSlotByClusterScan) {
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        const int cutoff = 1 + static_cast<int>(random() % 12);
        const unsigned long sizeMin = 1 + random() % 3;
        const int delay = round % 4 == 0 ? 20 : 0;
        const bool reverse = round % 2 == 0;
        const int yRange = round % 3 == 0 ? 60 : 2000;
        SingleLinkage2DProgressiveFilter filter(cutoff);
        filter.setSizeMin(sizeMin);
        filter.setDelay(delay);
        filter.setReverseMode(reverse);
        PlainFilter plain(cutoff, sizeMin, delay, reverse);
        unsigned long discarded = 0;
        int x = 0;
        for (int step = 0; step < 400; ++step) {
            const int r = static_cast<int>(random() % 10);
            const int next = x + (r < 5 ? 0 : r < 8 ? 1 : static_cast<int>(random() % (2 * cutoff + 2)));
            if (next != x) {
                ASSERT_EQ(joined(filter.movePc(next)), plain.movePc(next, false, discarded))
                    << "round " << round << " step " << step;
                x = next;
            }
            const int y = static_cast<int>(random() % yRange) - yRange / 4;
            filter.add(y);
            plain.add(y);
            ASSERT_EQ(filter.getDiscardCount(), discarded);
        }
        const SingleLinkage2DProgressiveFilter copy = filter;
        EXPECT_EQ(joined(filter.flushAll()), plain.movePc(x + cutoff + 1, true, discarded));
        EXPECT_EQ(filter.getElementCount(), 0u);
        EXPECT_EQ(filter.getClusterCount(), 0u);
        EXPECT_GT(copy.getClusterCount(), 0u);
    }
}
