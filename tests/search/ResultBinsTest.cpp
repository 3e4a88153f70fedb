// tests/search/ResultBinsTest.cpp
#include "search/ResultBins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {
Vec<int> partnersOf(const ResultBins& bins, size_t i) {
    Vec<int> out;
    bins.partners(i, out);
    return out;
}
}  // namespace

// Packed runs must give back exactly what was stored and find every member: run lengths around
// the block size, gaps from 0 (repeats) to beyond 4 bytes of differences, ids up to INT_MAX.
TEST(ResultBins, PackedRunsGiveBackTheirIdsAndFindThem) {
    struct Case { size_t n; int gapMax; int first; } cases[] = {
        {1, 10, 5},        {31, 3, 0},      {32, 100, 7},     {33, 20000, 100},
        {64, 0, 42},       {65, 1, 9},      {1000, 300, 11},  {500, 1 << 22, 1},
        {40, 50000000, 0}, {3, 1, 2147483640},
    };
    std::mt19937 rng(17);
    for (const Case& c : cases) {
        Vec<int> ids;
        long v = c.first;
        for (size_t k = 0; k < c.n; ++k) {
            ids.push_back(static_cast<int>(v));
            if (c.gapMax > 0) v = std::min<long>(v + rng() % (c.gapMax + 1), 2147483647L);
        }
        ResultBins bins(3, false);
        bins.setRun(1, ids.data(), ids.size());
        EXPECT_TRUE(bins.has(1));
        EXPECT_FALSE(bins.has(0));
        EXPECT_EQ(bins.count(1), c.n);
        EXPECT_EQ(partnersOf(bins, 1), ids) << "n " << c.n << " gaps " << c.gapMax;
        for (int x : ids) EXPECT_TRUE(bins.inRun(1, x)) << x;
        // Every id between and around the members is found only when it is one.
        const long lo = std::max<long>(0, ids.front() - 2);
        const long hi = std::min<long>(ids.back() + 2L, 2147483647L);
        for (long x = lo; x <= hi && x - lo < 4000; ++x)
            EXPECT_EQ(bins.inRun(1, static_cast<int>(x)),
                      std::binary_search(ids.begin(), ids.end(), static_cast<int>(x)))
                << "n " << c.n << " x " << x;
        for (int k = 0; k < 200; ++k) {
            const int x = static_cast<int>(rng() % 2147483647u);
            EXPECT_EQ(bins.inRun(1, x), std::binary_search(ids.begin(), ids.end(), x));
        }
    }
}

// Pairs stored one by one follow the run, keep their order, count, and are found; only the run
// answers inRun. Sorting merges both; giving a bin back makes it absent.
TEST(ResultBins, PlainEntriesFollowTheRunAndSortMergesThem) {
    ResultBins bins(10);
    EXPECT_TRUE(bins.has(4));
    const int run[] = {20, 30, 40};
    bins.setRun(4, run, 3);
    bins.add(4, 35);
    bins.add(4, 25);
    bins.add(4, 30);
    EXPECT_EQ(partnersOf(bins, 4), (Vec<int>{20, 30, 40, 35, 25, 30}));
    EXPECT_EQ(bins.count(4), 6u);
    EXPECT_TRUE(bins.contains(4, 25));
    EXPECT_FALSE(bins.inRun(4, 25));
    EXPECT_TRUE(bins.inRun(4, 40));
    EXPECT_FALSE(bins.contains(4, 26));

    Vec<int> sorted;
    bins.sortedPartners(4, sorted);
    EXPECT_EQ(sorted, (Vec<int>{20, 25, 30, 30, 35, 40}));
    EXPECT_EQ(partnersOf(bins, 4), (Vec<int>{20, 30, 40, 35, 25, 30}));  // storage untouched
    bins.add(2, 9);  // plain only, out of order
    bins.add(2, 3);
    bins.sortedPartners(2, sorted);
    EXPECT_EQ(sorted, (Vec<int>{3, 9}));
    bins.setRun(3, run, 3);  // plain entries all above the run
    bins.add(3, 50);
    bins.add(3, 60);
    bins.sortedPartners(3, sorted);
    EXPECT_EQ(sorted, (Vec<int>{20, 30, 40, 50, 60}));

    ResultBins copy = bins;
    EXPECT_TRUE(copy == bins);
    bins.sortBin(4);
    EXPECT_EQ(partnersOf(bins, 4), (Vec<int>{20, 25, 30, 30, 35, 40}));
    EXPECT_FALSE(copy == bins);
    EXPECT_EQ(partnersOf(copy, 4), (Vec<int>{20, 30, 40, 35, 25, 30}));

    bins.add(7, 9);
    bins.add(7, 8);
    bins.sortBin(7);
    EXPECT_EQ(partnersOf(bins, 7), (Vec<int>{8, 9}));

    EXPECT_GT(bins.release(4), 0u);
    EXPECT_FALSE(bins.has(4));
    EXPECT_TRUE(partnersOf(bins, 4).empty());
    EXPECT_EQ(bins.count(4), 0u);
    bins.clear();
    EXPECT_EQ(bins.size(), 0u);
}

// The held bytes follow every change of the bins: they are the sum over the bins, grow with
// runs and plain entries, and return to 0 once every bin is released or the bins are reset.
TEST(ResultBins, HeldBytesFollowStoringSortingAndReleasing) {
    ResultBins bins(20);
    auto sum = [&]() {
        size_t total = 0;
        for (size_t i = 0; i < bins.size(); ++i) total += bins.heldBytes(i);
        return total;
    };
    EXPECT_EQ(bins.heldBytes(), 0u);
    const int run[] = {5, 9, 400, 70000};
    bins.setRun(3, run, 4);
    const size_t afterRun = bins.heldBytes();
    EXPECT_GT(afterRun, 0u);
    for (int k = 0; k < 9; ++k) bins.add(3, 100 - k);  // unsorted plain entries after the run
    bins.add(7, 8);
    EXPECT_GT(bins.heldBytes(), afterRun);
    EXPECT_EQ(bins.heldBytes(), sum());
    bins.sortBin(3);  // merges the plain entries into the run
    EXPECT_EQ(bins.heldBytes(), sum());
    const ResultBins copy(bins);
    EXPECT_EQ(copy.heldBytes(), bins.heldBytes());
    const size_t bin3 = bins.heldBytes(3);
    EXPECT_EQ(bins.release(3), bin3);
    EXPECT_EQ(bins.heldBytes(), sum());
    bins.release(7);
    EXPECT_EQ(bins.heldBytes(), 0u);
    bins.add(1, 2);
    bins.assign(20, true);
    EXPECT_EQ(bins.heldBytes(), 0u);
}

// Runs and plain pairs mixed over many bins as the search stores them (runs by ascending
// column, plain pairs into lower bins in any order, ids from 0 to INT_MAX), held against a plain
// list per bin: every reader agrees, through copies, sorting, releases in order and the reuse of
// the freed arena pieces and chunks; one run is longer than an arena piece.
TEST(ResultBins, ArenaRunsAndPlainPairsMatchPlainLists) {
    const size_t columns = 300;
    std::mt19937 rng(5);
    ResultBins bins(columns, false);
    std::vector<Vec<int> > model(columns);
    for (size_t c = 0; c < columns; ++c) {
        const size_t n = c == 7 ? 700000 : rng() % 3 == 0 ? 0 : rng() % 200;
        Vec<int> run;
        long v = static_cast<long>(c) + 1;
        for (size_t k = 0; k < n && v < 2147483647L; ++k) {
            run.push_back(static_cast<int>(v));
            v += c == 7 ? 200 : rng() % 3 == 0 ? 0 : rng() % 70000;  // repeats, 1 to 3 bytes
        }
        if (c == 299) run.push_back(2147483647);
        if (rng() % 4 != 0) {
            bins.setRun(static_cast<int>(c), run.data(), run.size());
            model[c] = run;
        }
        for (int k = rng() % 40; k > 0; --k) {  // plain pairs into lower bins, as found from c
            const int lo = static_cast<int>(rng() % (c + 1));
            const int hi = rng() % 8 == 0 ? static_cast<int>(rng() % 2147483647u)
                                          : lo + static_cast<int>(rng() % 100000);
            bins.add(lo, hi);
            model[static_cast<size_t>(lo)].push_back(hi);
        }
    }
    auto check = [&](const ResultBins& b, const char* when,
                     const std::vector<Vec<int> >& model) {
        size_t sum = 0;
        Vec<int> out;
        for (size_t i = 0; i < columns; ++i) {
            sum += b.heldBytes(i);
            b.partners(i, out);
            ASSERT_EQ(out, model[i]) << when << " bin " << i;
            EXPECT_EQ(b.count(i), model[i].size()) << when << " bin " << i;
            b.sortedPartners(i, out);
            Vec<int> sorted = model[i];
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(out, sorted) << when << " bin " << i;
            for (size_t k = 0; k < model[i].size() && k < 50; ++k)
                EXPECT_TRUE(b.contains(static_cast<int>(i), model[i][k])) << when << " bin " << i;
            EXPECT_FALSE(b.contains(static_cast<int>(i), -1));
        }
        EXPECT_EQ(b.heldBytes(), sum) << when;
    };
    check(bins, "stored", model);
    ResultBins copy(bins);
    EXPECT_TRUE(copy == bins);
    EXPECT_EQ(copy.heldBytes(), bins.heldBytes());
    check(copy, "copied", model);
    const std::vector<Vec<int> > copied = model;

    // Sorted, and then a further pair: the bin's entries so far ascend, the new one follows.
    for (size_t i = 0; i < columns; i += 2) {
        bins.sortBin(i);
        std::sort(model[i].begin(), model[i].end());
    }
    check(bins, "sorted", model);
    EXPECT_FALSE(copy == bins);
    for (size_t i = 0; i < columns; i += 10) {
        bins.add(static_cast<int>(i), 5);
        model[i].push_back(5);
    }
    check(bins, "added after sorting", model);

    // Released in order as the results' filter does; then the freed room takes new entries.
    const size_t before = bins.heldBytes();
    size_t freed = 0;
    for (size_t i = 0; i < columns / 2; ++i) {
        freed += bins.release(i);
        model[i].clear();
        EXPECT_FALSE(bins.has(i));
    }
    EXPECT_EQ(bins.heldBytes(), before - freed);
    check(bins, "half released", model);
    for (size_t i = 0; i < columns / 2; ++i) {
        const int run[] = {static_cast<int>(i) + 3, static_cast<int>(i) + 900};
        bins.setRun(static_cast<int>(i), run, 2);
        bins.add(static_cast<int>(i), 1);
        model[i] = Vec<int>{run[0], run[1], 1};
    }
    check(bins, "refilled", model);
    for (size_t i = 0; i < columns; ++i) bins.release(i);
    EXPECT_EQ(bins.heldBytes(), 0u);
    check(copy, "copy untouched", copied);
}
