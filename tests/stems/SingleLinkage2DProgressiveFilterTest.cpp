// tests/stems/SingleLinkage2DProgressiveFilterTest.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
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

Pairs asPairs(const SingleLinkage2DProgressiveFilter::Pairs& pairs) {
    return Pairs(pairs.begin(), pairs.end());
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
    EXPECT_EQ(filter.size(), 0u);  // no slots until a pair comes
    EXPECT_EQ(filter.getSizeMin(), 1u);
    EXPECT_EQ(filter.getPc(), 0);
    EXPECT_TRUE(filter.validate());
    EXPECT_FALSE(SingleLinkage2DProgressiveFilter(0).validate());
    EXPECT_FALSE(SingleLinkage2DProgressiveFilter(-3).validate());
}

// A cutoff of a billion once took a slot per unit in the constructor, used or not.
TEST(SingleLinkage2DProgressiveFilter, HoldsSlotsOnlyWhenItTakesPairsAndAtMostTheColumns) {
    const int most = std::numeric_limits<int>::max();
    SingleLinkage2DProgressiveFilter inactive(most);
    inactive.setActive(false);
    EXPECT_EQ(inactive.push(7, 30).size(), 1u);
    EXPECT_TRUE(inactive.flushAll().empty());
    EXPECT_EQ(inactive.size(), 0u);
    SingleLinkage2DProgressiveFilter idle(most);
    EXPECT_TRUE(idle.movePc(20).empty());  // moving without pairs needs no slots either
    EXPECT_EQ(idle.getPc(), 20);
    EXPECT_EQ(idle.size(), 0u);
    struct Case { int cutoff; long columns; size_t slots; } cases[] = {
        {40, std::numeric_limits<long>::max(), 40},  // nothing known about the columns
        {40, 500, 40},
        {500, 500, 500},
        {501, 500, 500},
        {most, 500, 500},
    };
    for (const Case& c : cases) {
        SingleLinkage2DProgressiveFilter filter = makeFilter(c.cutoff, 2);
        filter.setColumnCount(c.columns);
        filter.push(10, 50);
        filter.push(11, 49);
        EXPECT_EQ(filter.size(), c.slots) << "cutoff " << c.cutoff << ", columns " << c.columns;
        EXPECT_TRUE(filter.validate());
        // The flush once moved to pc + cutoff + 1, past the int range for the largest cutoff.
        const SingleLinkage2DProgressiveFilter::ClusterList out = filter.flushAll();
        ASSERT_EQ(out.size(), 1u) << "cutoff " << c.cutoff;
        EXPECT_EQ(flatten(out, 0), (Pairs{{11, 49}, {10, 50}}));
        EXPECT_EQ(filter.getPc(), 11);
    }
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

// A lone pair has no second pair on its diagonal: it passes only where neither the size limit
// nor the diagonal check asks for one, and a flush lets it through whatever they ask.
TEST(SingleLinkage2DProgressiveFilter, LonePairsPassOnlyWithoutSizeOrDiagonalDemands) {
    const struct Case {
        unsigned long sizeMin;
        bool checkDiagonal;
        bool passes;
    } cases[] = {{0, false, true}, {1, false, true}, {2, false, false},
                 {0, true, false}, {1, true, false}, {2, true, false}};
    for (const Case& c : cases) {
        SingleLinkage2DProgressiveFilter filter = makeFilter(3, c.sizeMin);
        filter.setCheckDiagonalMode(c.checkDiagonal);
        filter.push(10, 50);
        filter.push(10, 500);
        const Pairs out = asPairs(filter.movePcPairs(20));
        EXPECT_EQ(out, c.passes ? (Pairs{{10, 50}, {10, 500}}) : Pairs())
            << "size " << c.sizeMin << ", diagonal " << c.checkDiagonal;
        EXPECT_EQ(filter.getDiscardCount(), c.passes ? 0u : 2u);
        EXPECT_EQ(filter.getClusterCount(), 0u);
        filter.push(21, 70);
        EXPECT_EQ(asPairs(filter.flushAllPairs()), (Pairs{{21, 70}}));
        EXPECT_EQ(filter.getElementCount(), 0u);
    }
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

// The pairs without the cluster ends, as movePcPairs and flushAllPairs hand them over.
Pairs withoutEnds(const Pairs& pairs) {
    Pairs out;
    for (const std::pair<int, int>& pair : pairs)
        if (pair.first != -1 || pair.second != -1) out.push_back(pair);
    return out;
}

// A stream of pairs in non-decreasing x: the x keeps its value with sameXPerMille, else steps
// by 1 or by up to stepMax (0: twice the cutoff and one, past the slot count); nextY draws
// each y.
struct Stream {
    int cutoff;
    unsigned long sizeMin;
    int delay;
    bool reverse;
    int steps;
    int sameXPerMille;
    int stepMax;
    std::function<long(std::mt19937&, long lastY)> nextY;
};

// Feeds the stream to the filter and to the plain model and compares everything they give
// out; halfway, a copy of the filter takes the rest of the stream too and must follow. A third
// filter is moved and flushed through the calls that hand over one list of pairs.
void expectSameAsPlain(const Stream& stream, unsigned seed, const std::string& what) {
    SCOPED_TRACE(what + ", seed " + std::to_string(seed));
    std::mt19937 random(seed);
    SingleLinkage2DProgressiveFilter filter(stream.cutoff);
    filter.setSizeMin(stream.sizeMin);
    filter.setDelay(stream.delay);
    filter.setReverseMode(stream.reverse);
    SingleLinkage2DProgressiveFilter flat(filter);
    PlainFilter plain(stream.cutoff, stream.sizeMin, stream.delay, stream.reverse);
    std::unique_ptr<SingleLinkage2DProgressiveFilter> copy;
    unsigned long discarded = 0;
    int x = 0;
    long y = 0;
    for (int step = 0; step < stream.steps; ++step) {
        if (step == stream.steps / 2) copy.reset(new SingleLinkage2DProgressiveFilter(filter));
        const int r = static_cast<int>(random() % 1000);
        const int stepMax = stream.stepMax > 0 ? stream.stepMax : 2 * stream.cutoff + 1;
        const int next = r < stream.sameXPerMille ? x
                         : r % 3 != 0           ? x + 1
                                                : x + 1 + static_cast<int>(random() % stepMax);
        if (next != x) {
            const Pairs expected = plain.movePc(next, false, discarded);
            ASSERT_EQ(joined(filter.movePc(next)), expected) << "step " << step;
            ASSERT_EQ(asPairs(flat.movePcPairs(next)), withoutEnds(expected)) << "step " << step;
            if (copy) {
                ASSERT_EQ(joined(copy->movePc(next)), expected) << "copy, step " << step;
            }
            x = next;
        }
        y = stream.nextY(random, y);
        filter.add(static_cast<int>(y));
        flat.add(static_cast<int>(y));
        if (copy) copy->add(static_cast<int>(y));
        plain.add(static_cast<int>(y));
        ASSERT_EQ(filter.getDiscardCount(), discarded) << "step " << step;
    }
    ASSERT_TRUE(copy != nullptr);
    EXPECT_EQ(copy->getElementCount(), filter.getElementCount());
    const Pairs rest = plain.movePc(x + stream.cutoff + 1, true, discarded);
    EXPECT_EQ(joined(filter.flushAll()), rest);
    EXPECT_EQ(joined(copy->flushAll()), rest);
    EXPECT_EQ(asPairs(flat.flushAllPairs()), withoutEnds(rest));
    EXPECT_EQ(flat.getDiscardCount(), filter.getDiscardCount());
    EXPECT_EQ(filter.getElementCount(), 0u);
    EXPECT_EQ(filter.getClusterCount(), 0u);
}

std::function<long(std::mt19937&, long)> uniformY(long low, long range) {
    return [low, range](std::mt19937& random, long) {
        return low + static_cast<long>(random() % range);
    };
}

}  // namespace

// Dense and sparse random streams with irregular steps of x (steps past the slot count among
// them), crowded y ranges where clusters compete for a pair, and both diagonal kinds.
TEST(SingleLinkage2DProgressiveFilter, BehavesLikeThePlainSlotByClusterScan) {
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        const int cutoff = 1 + static_cast<int>(random() % 12);
        const int yRange = round % 3 == 0 ? 60 : 2000;
        const Stream stream = {cutoff, 1 + random() % 3, round % 4 == 0 ? 20 : 0, round % 2 == 0,
                               400, 500, 0, uniformY(-yRange / 4, yRange)};
        expectSameAsPlain(stream, random(), "round " + std::to_string(round));
    }
}

// Streams shaped to reach the rarer states of an indexed filter: many clusters held at once,
// clusters far apart in y that an index could confuse, one long column in which the same
// clusters take pair after pair and grow large, clusters much wider in y than their cutoff,
// and values at the ends of the int range.
TEST(SingleLinkage2DProgressiveFilter, BehavesLikeThePlainScanOnShapedStreams) {
    const long big = std::numeric_limits<int>::max();
    const long small = std::numeric_limits<int>::min();
    const struct Case {
        const char* what;
        Stream stream;
    } cases[] = {
        {"many clusters held", {12, 2, 0, true, 8000, 996, 0, uniformY(-1000, 200000)}},
        {"far apart in y", {5, 2, 0, false, 3000, 400, 0, [](std::mt19937& random, long) {
             return static_cast<long>(random() % 8) * 1048576 + static_cast<long>(random() % 40);
         }}},
        {"one long column", {3, 2, 0, true, 4000, 990, 0, uniformY(0, 300)}},
        {"a chain wider than the table", {6, 2, 0, true, 6000, 970, 1,
                                           [](std::mt19937& random, long lastY) {
             return random() % 2000 == 0 ? static_cast<long>(random() % 40000) : lastY + 6;
         }}},
        {"the top of the int range", {12, 2, 0, true, 2000, 600, 0, uniformY(big - 500, 501)}},
        {"the bottom of the int range", {12, 2, 0, false, 2000, 600, 0, uniformY(small, 501)}},
        // Lone pairs are most clusters: let through in their order among the larger ones when
        // one pair is enough or the delay lasts, and counted as discarded when it is not.
        {"lone pairs let through", {8, 1, 0, true, 4000, 300, 0, uniformY(0, 100000)}},
        {"lone pairs within the delay", {8, 3, 3000, false, 4000, 300, 0, uniformY(0, 100000)}},
        {"lone pairs discarded", {8, 2, 0, true, 6000, 700, 0, uniformY(0, 1000000)}},
        // Steps of x up to the cutoff, so that a lone pair takes its second pair in the last
        // step before it would expire, or expires one step before it would have.
        {"second pairs at the slot edge", {5, 2, 0, true, 5000, 200, 5,
                                           [](std::mt19937& random, long lastY) {
             return random() % 4 == 0 ? static_cast<long>(random() % 50000)
                                      : lastY + static_cast<long>(random() % 11) - 5;
         }}},
        // Clusters many buckets wide next to lone pairs that join them from either side.
        {"wide clusters among lone pairs", {20, 2, 0, false, 6000, 900, 0,
                                            [](std::mt19937& random, long lastY) {
             return random() % 3 == 0 ? static_cast<long>(random() % 20000)
                                      : (lastY + 17) % 20000;
         }}},
    };
    for (const Case& c : cases)
        for (unsigned seed = 1; seed <= 3; ++seed) expectSameAsPlain(c.stream, seed, c.what);
}

// Column ids below the column count never lie that far apart: limiting the slots to it gives
// the same clusters as a slot per unit of cutoff, for cutoffs below, at and above the count.
TEST(SingleLinkage2DProgressiveFilter, SlotsLimitedToTheColumnsGiveTheSameClusters) {
    const int columns = 60;
    std::mt19937 random(11);
    for (int cutoff : {5, 59, 60, 61, 150}) {
        SingleLinkage2DProgressiveFilter full = makeFilter(cutoff, 2);
        SingleLinkage2DProgressiveFilter limited = makeFilter(cutoff, 2);
        limited.setColumnCount(columns);
        Pairs fromFull, fromLimited;
        for (int x = 0; x < columns; x += 1 + static_cast<int>(random() % 3)) {
            for (int k = static_cast<int>(random() % 4); k > 0; --k) {
                // Half of the pairs on one diagonal, so that some clusters pass.
                const int y = static_cast<int>(random() % 2 ? columns - 1 - x : random() % columns);
                const Pairs a = joined(full.push(x, y)), b = joined(limited.push(x, y));
                fromFull.insert(fromFull.end(), a.begin(), a.end());
                fromLimited.insert(fromLimited.end(), b.begin(), b.end());
            }
        }
        const Pairs a = joined(full.flushBest()), b = joined(limited.flushBest());
        fromFull.insert(fromFull.end(), a.begin(), a.end());
        fromLimited.insert(fromLimited.end(), b.begin(), b.end());
        EXPECT_FALSE(fromFull.empty()) << "cutoff " << cutoff;
        EXPECT_EQ(fromLimited, fromFull) << "cutoff " << cutoff;
        EXPECT_EQ(limited.getDiscardCount(), full.getDiscardCount()) << "cutoff " << cutoff;
        EXPECT_EQ(limited.size(), static_cast<size_t>(std::min(cutoff, columns)));
    }
}
