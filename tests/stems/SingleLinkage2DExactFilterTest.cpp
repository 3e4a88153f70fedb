// tests/stems/SingleLinkage2DExactFilterTest.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "stems/SingleLinkage2DExactFilter.h"
#include "stems/SingleLinkage2DProgressiveFilter.h"

namespace {

typedef std::vector<std::pair<int, int> > Pairs;

struct Settings {
    int cutoff;
    unsigned long sizeMin;
    bool checkDiagonal;
    bool reverse;
};

// Single linkage by definition: every two pairs compared, nothing streamed.
Pairs bruteForce(const Pairs& pairs, const Settings& s) {
    std::vector<size_t> parent(pairs.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](size_t k) {
        while (parent[k] != k) k = parent[k];
        return k;
    };
    for (size_t a = 0; a < pairs.size(); ++a)
        for (size_t b = 0; b < a; ++b)
            if (std::abs(pairs[a].first - pairs[b].first) <= s.cutoff &&
                std::abs(pairs[a].second - pairs[b].second) <= s.cutoff)
                parent[root(a)] = root(b);
    std::vector<std::vector<size_t> > members(pairs.size());
    for (size_t k = 0; k < pairs.size(); ++k) members[root(k)].push_back(k);
    Pairs kept;
    for (const std::vector<size_t>& cluster : members) {
        std::vector<long> diagonals;
        for (size_t k : cluster)
            diagonals.push_back(s.reverse ? pairs[k].first + pairs[k].second
                                          : pairs[k].second - pairs[k].first);
        std::sort(diagonals.begin(), diagonals.end());
        const bool shared = std::adjacent_find(diagonals.begin(), diagonals.end()) !=
                            diagonals.end();
        if (cluster.size() >= s.sizeMin && (shared || !s.checkDiagonal))
            for (size_t k : cluster) kept.push_back(pairs[k]);
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

SingleLinkage2DExactFilter makeFilter(const Settings& s) {
    SingleLinkage2DExactFilter filter(s.cutoff);
    filter.setSizeMin(s.sizeMin);
    filter.setCheckDiagonalMode(s.checkDiagonal);
    filter.setReverseMode(s.reverse);
    return filter;
}

// The pairs in the order given (x non-decreasing), as the finder feeds them; what the filter
// lets through, sorted.
Pairs stream(SingleLinkage2DExactFilter& filter, const Pairs& pairs) {
    Pairs out;
    for (const std::pair<int, int>& pair : pairs) {
        if (filter.getPc() != pair.first) {
            const SingleLinkage2DExactFilter::Pairs& released = filter.movePc(pair.first);
            out.insert(out.end(), released.begin(), released.end());
        }
        filter.add(pair.second);
    }
    const SingleLinkage2DExactFilter::Pairs& released = filter.flushAll();
    out.insert(out.end(), released.begin(), released.end());
    std::sort(out.begin(), out.end());
    return out;
}

Pairs streamProgressive(int cutoff, unsigned long sizeMin, const Pairs& pairs) {
    SingleLinkage2DProgressiveFilter filter(cutoff);
    filter.setSizeMin(sizeMin);
    Pairs out;
    auto take = [&](const SingleLinkage2DProgressiveFilter::ClusterList& clusters) {
        for (const Vec<std::pair<int, int> >& cluster : clusters)
            out.insert(out.end(), cluster.begin(), cluster.end());
    };
    for (const std::pair<int, int>& pair : pairs) take(filter.push(pair.first, pair.second));
    take(filter.flushAll());
    std::sort(out.begin(), out.end());
    return out;
}

// Distinct random pairs in a square, in ascending x and shuffled within each x.
Pairs randomPairs(std::mt19937& random, size_t count, int side) {
    std::uniform_int_distribution<int> coordinate(0, side - 1);
    Pairs pairs;
    for (size_t k = 0; k < count; ++k) pairs.emplace_back(coordinate(random), coordinate(random));
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (size_t first = 0; first < pairs.size();) {
        size_t last = first;
        while (last < pairs.size() && pairs[last].first == pairs[first].first) ++last;
        std::shuffle(pairs.begin() + first, pairs.begin() + last, random);
        first = last;
    }
    return pairs;
}

bool containsAll(const Pairs& sorted, const Pairs& wanted) {
    for (const std::pair<int, int>& pair : wanted)
        if (!std::binary_search(sorted.begin(), sorted.end(), pair)) return false;
    return true;
}

}  // namespace

TEST(SingleLinkage2DExactFilter, LetsThroughWhatBruteForceSingleLinkageKeeps) {
    const Settings settings[] = {
        {1, 2, true, true},    {2, 1, true, true},   {3, 2, true, false},
        {5, 4, true, true},    {5, 3, false, true},  {12, 2, true, true},
        {40, 2, true, true},   {40, 6, true, false}, {1, 1, false, true},
    };
    // Sparse squares leave mostly single pairs, dense ones chains that join late.
    const struct { size_t count; int side; } shapes[] = {{60, 400}, {300, 300}, {800, 200}};
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 random(seed);
        for (const Settings& s : settings) {
            for (const auto& shape : shapes) {
                const Pairs pairs = randomPairs(random, shape.count, shape.side);
                SingleLinkage2DExactFilter filter = makeFilter(s);
                EXPECT_EQ(stream(filter, pairs), bruteForce(pairs, s))
                    << "seed " << seed << ", cutoff " << s.cutoff << ", size " << s.sizeMin
                    << ", diagonal " << s.checkDiagonal << ", reverse " << s.reverse
                    << ", pairs " << pairs.size();
            }
        }
    }
}

// The two ways the progressive filter loses a helix whose pairs are not adjacent; the far pair
// at the end only lets the progressive filter's clusters expire before its final flush.
TEST(SingleLinkage2DExactFilter, KeepsHelicesTheProgressiveFilterLoses) {
    struct Case { const char* what; Pairs pairs; Pairs helix; } cases[] = {
        // The cluster of 2827->4691 expires at the move from 2828 to 2832, before its
        // diagonal partner arrives: an unrelated pair at 2828 made the move after it short.
        {"expired", {{2827, 4691}, {2828, 100}, {2832, 4686}, {9000, 50}},
         {{2827, 4691}, {2832, 4686}}},
        // 15->520 joins the older cluster of 10->560; its partner 16->519 joins the new cluster
        // of 16->479, which comes first; neither cluster has two pairs on one diagonal.
        {"captured", {{10, 560}, {15, 520}, {16, 479}, {16, 519}, {9000, 50}},
         {{15, 520}, {16, 519}}},
    };
    const Settings s = {40, 2, true, true};
    for (const Case& c : cases) {
        const Pairs progressive = streamProgressive(s.cutoff, s.sizeMin, c.pairs);
        for (const std::pair<int, int>& pair : c.helix)
            EXPECT_FALSE(std::binary_search(progressive.begin(), progressive.end(), pair))
                << c.what << ": the progressive filter keeps " << pair.first << "->"
                << pair.second;
        SingleLinkage2DExactFilter filter = makeFilter(s);
        const Pairs exact = stream(filter, c.pairs);
        EXPECT_TRUE(containsAll(exact, c.helix)) << c.what;
        EXPECT_EQ(exact, bruteForce(c.pairs, s)) << c.what;
        EXPECT_FALSE(std::binary_search(exact.begin(), exact.end(), std::make_pair(9000, 50)));
    }
}

TEST(SingleLinkage2DExactFilter, HoldsOnlyWhatTheWindowReaches) {
    // A pair per column over a million columns, with a helix now and then: the indexed ys and
    // the clusters stay near the pairs of the last cutoff columns, not the pairs streamed.
    const Settings s = {40, 2, true, true};
    SingleLinkage2DExactFilter filter = makeFilter(s);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(0, 2000000);
    size_t indexedMost = 0, clustersMost = 0, released = 0;
    for (int x = 0; x < 1000000; ++x) {
        released += filter.movePc(x).size();
        filter.add(coordinate(random));
        if (x % 1000 < 2) filter.add(2000000 - x);  // two pairs on the diagonal 2000000
        indexedMost = std::max(indexedMost, filter.getIndexedCount());
        clustersMost = std::max(clustersMost, filter.getClusterCount());
    }
    released += filter.flushAll().size();
    EXPECT_LE(indexedMost, 8192u);
    EXPECT_LE(clustersMost, 8192u);
    EXPECT_GE(released, 2000u);  // every planted pair of two, and what chance adds to them
    EXPECT_GT(filter.getDiscardCount(), 900000u);
}

TEST(SingleLinkage2DExactFilterDeathTest, RefusesPairsThatGoBack) {
    SingleLinkage2DExactFilter filter(40);
    filter.movePc(20);
    filter.add(100);
    EXPECT_EXIT(filter.movePc(19), ::testing::ExitedWithCode(1),
                "Internal error: pairs of column 20 came after column 21");
}
