// tests/index/SortedCompressedSequence2Test.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <random>
#include <sstream>
#include <vector>

#include "index/SortedCompressedSequence2.h"
#include "util/StringTools.h"

namespace {

Vec<int> makeVec(const std::vector<int>& v) { return Vec<int>(v.begin(), v.end()); }

SortedCompressedSequence2 makeSet(const Vec<int>& ids) {
    SortedCompressedSequence2 set;
    set.add(ids);
    return set;
}

// Widens the stored bytes to int so that they compare with plain number lists and print as numbers
// when a check fails.
std::vector<int> bytesOf(const SortedCompressedSequence2& set) {
    return std::vector<int>(set.internal().begin(), set.internal().end());
}

// Copies the restart table as pairs of byte position and full value. The position counts bytes of
// the packed sequence, not elements.
std::vector<std::pair<uint64_t, int>> restartsOf(const SortedCompressedSequence2& set) {
    return std::vector<std::pair<uint64_t, int>>(set.internal2().begin(), set.internal2().end());
}

// Ascending ids whose gaps mix every entry form: one byte, two and three digits, restarts. Wide
// gaps are rare enough that even long lists stay within the int range.
Vec<int> randomIds(std::mt19937& rng, size_t n, int smallGapMax) {
    // The gap limits follow from digits in base 252: 252 x 252 = 63504 is the first gap needing
    // three digits, and 252 x 252 x 252 = 16003008 is the last one that fits. A gap of 16003009
    // forces a restart.
    std::uniform_real_distribution<double> kind(0.0, 1.0);
    std::uniform_int_distribution<int> small(0, smallGapMax);
    // About 20 wide gaps are expected whatever n is, plus about 10 restart gaps. For n up to 20
    // the threshold reaches 1, so each gap is wide and smallGapMax has no effect. The two-digit
    // branch is reachable for n above 600.
    const double wide = 20.0 / n;
    Vec<int> ids;
    long long v = std::uniform_int_distribution<int>(0, 1000)(rng);
    for (size_t i = 0; i < n; ++i) {
        const double k = kind(rng);
        if (k < wide) v += std::uniform_int_distribution<int>(63504, 16003008)(rng);
        else if (k < 1.5 * wide) v += 16003009;
        else if (k < 0.05) v += std::uniform_int_distribution<int>(252, 63503)(rng);
        else v += small(rng);
        // The sum is kept in a long long, so it can pass INT_MAX without overflowing. The list may
        // then be shorter than n, but it is never empty for n of at least 1, because the first id
        // is at most 1000 + 16003009.
        if (v > INT_MAX) break;
        ids.push_back(static_cast<int>(v));
    }
    return ids;
}

}  // namespace

TEST(SortedCompressedSequence2, PacksEachEntryByItsDifference) {
    using Restarts = std::vector<std::pair<uint64_t, int>>;
    // A byte holds its digit minus 128, so difference 0 is -128 and 251 is 123. Marker 127
    // announces two digits, 126 three digits, and 124 a restart whose value sits in the restart
    // table. A digit of 252 is also written as 124, as in the 16003008 case, so a byte's meaning
    // depends on its place within an entry.
    struct Case {
        std::vector<int> ids;
        std::vector<int> bytes;
        Restarts restarts;
    } cases[] = {
        {{42}, {124}, {{0, 42}}},
        {{0, 251, 503}, {124, 123, 127, -127, -128}, {{0, 0}}},       // 252 = 1*252 + 0
        {{0, 63503}, {124, 127, 123, 123}, {{0, 0}}},                 // largest two-digit
        {{0, 63504}, {124, 126, -127, -128, -128}, {{0, 0}}},         // smallest three-digit
        {{0, 16003008}, {124, 126, 124, -128, -128}, {{0, 0}}},       // first digit 252
        {{0, 16003009}, {124, 124}, {{0, 0}, {1, 16003009}}},         // too far: restart
        {{7, 7, 7}, {124, -128, -128}, {{0, 7}}},                     // duplicates kept
        {{-5, 3}, {124, -120}, {{0, -5}}},
        {{INT_MIN, INT_MAX}, {124, 124}, {{0, INT_MIN}, {1, INT_MAX}}},
        {{10, 5, 6}, {124, 124, -127}, {{0, 10}, {1, 5}}},            // a fall restarts too
    };
    for (const Case& c : cases) {
        const Vec<int> ids = makeVec(c.ids);
        const SortedCompressedSequence2 set = makeSet(ids);
        EXPECT_EQ(bytesOf(set), c.bytes) << "ids " << ids;
        EXPECT_EQ(restartsOf(set), c.restarts) << "ids " << ids;
        // size() counts elements, not bytes: {0, 16003008} has size 2 although it is packed into
        // five bytes.
        EXPECT_EQ(set.size(), ids.size());
        EXPECT_EQ(set.toVector(), ids);
        EXPECT_TRUE(set == ids);
    }
}

TEST(SortedCompressedSequence2, RestartsEveryHundredthElementCountingBytes) {
    Vec<int> ids;
    for (int i = 0; i < 250; ++i) ids.push_back(i);
    // The jump from 0 to 1000 is 3 x 252 + 244, which takes a marker and two digits. The total is
    // 1 + 3 + 248 = 252 bytes, and from element 2 on, element i sits at byte i + 2. The restarts
    // at elements 100 and 200 are thus keyed 102 and 202.
    ids[1] = 1000;  // a two-digit entry shifts the later byte positions by 2
    for (int i = 2; i < 250; ++i) ids[i] = 1000 + i;
    const SortedCompressedSequence2 set = makeSet(ids);
    ASSERT_EQ(set.internal().size(), 252u);
    EXPECT_EQ(restartsOf(set),
              (std::vector<std::pair<uint64_t, int>>{{0, 0}, {102, 1100}, {202, 1200}}));
    EXPECT_EQ(set.internal()[102], 124);  // difference 1, still a restart
    EXPECT_EQ(set.internal2().count(102), 1u);
    EXPECT_EQ(set.internal2().count(101), 0u);
    EXPECT_EQ(set.toVector(), ids);
}

TEST(SortedCompressedSequence2, EmptySetHasNothingToWalk) {
    SortedCompressedSequence2 set;
    set.add(Vec<int>());
    EXPECT_EQ(set.size(), 0u);
    EXPECT_TRUE(set.internal().empty());
    EXPECT_TRUE(set.begin() == set.end());
    EXPECT_EQ(set.begin().getPos(), 0u);
    EXPECT_TRUE(set.toVector().empty());
    EXPECT_TRUE(set == Vec<int>());
    std::ostringstream os;
    os << set;
    EXPECT_EQ(os.str(), "0  ");
    Vec<int> out;
    // The helpers append to out, so one check after the three calls is enough to show that none of
    // them produced anything from an empty set.
    intersectSets(set, makeSet(makeVec({1, 2})), 0, 10, out);
    intersectWithSet(makeVec({1, 2}), set, out);
    copySetRange(set, 0, 10, out);
    EXPECT_TRUE(out.empty());
}

TEST(SortedCompressedSequence2, WalkingPastTheLastElementReachesEnd) {
    const SortedCompressedSequence2 set = makeSet(makeVec({3, 300, 300}));
    SortedCompressedSequence2ConstIterator it = set.begin();
    EXPECT_EQ(*it, 3);
    EXPECT_EQ(*++it, 300);
    // The bytes are the restart at 0, then 127 and the digits 1 and 45 at 1 to 3, since 300 - 3 =
    // 252 + 45. The repeated 300 is a single zero difference at byte 4.
    EXPECT_EQ(it.getPos(), 3u);  // on the last digit of the two-digit entry
    EXPECT_EQ(*it++, 300);
    EXPECT_EQ(*it, 300);
    ++it;
    // Reading the end position yields 0, which a set may also contain, so a loop has to compare
    // with end() and must not stop on the value.
    EXPECT_EQ(*it, 0);
    EXPECT_TRUE(it == set.end());
    EXPECT_EQ(*set.end(), 0);
    EXPECT_EQ(std::distance(set.begin(), set.end()), 3);
    std::ostringstream os;
    os << set;
    EXPECT_EQ(os.str(), "3  3 300 300 ");
}

TEST(SortedCompressedSequence2, ComparesWithAListElementByElement) {
    const SortedCompressedSequence2 set = makeSet(makeVec({1, 2, 3}));
    EXPECT_TRUE(set == makeVec({1, 2, 3}));
    // The list is a true prefix of the set, so comparing just the shared elements would wrongly
    // report equality.
    EXPECT_FALSE(set == makeVec({1, 2}));
    EXPECT_FALSE(set == makeVec({1, 2, 4}));
    SortedCompressedSequence2 copy;
    copy = set;
    EXPECT_TRUE(copy == makeVec({1, 2, 3}));
    EXPECT_EQ(bytesOf(copy), bytesOf(set));
}

TEST(SortedCompressedSequence2, StandardAlgorithmsRunOverTheIterators) {
    std::mt19937 rng(7);
    const Vec<int> ids = randomIds(rng, 1000, 5);
    const SortedCompressedSequence2 set = makeSet(ids);
    // The probes lie before the first id, on a stored id, just after one, on the last id and
    // beyond it. ids[999] requires that randomIds delivered its full 1000 ids without stopping at
    // INT_MAX.
    for (int probe : {ids.front() - 1, ids[10], ids[500] + 1, ids[999], ids.back() + 1}) {
        EXPECT_EQ(std::distance(set.begin(), std::lower_bound(set.begin(), set.end(), probe)),
                  std::lower_bound(ids.begin(), ids.end(), probe) - ids.begin());
        EXPECT_EQ(std::distance(set.begin(), std::upper_bound(set.begin(), set.end(), probe)),
                  std::upper_bound(ids.begin(), ids.end(), probe) - ids.begin());
    }
}

TEST(SortedCompressedSequence2, HelpersMatchTheSequentialWalk) {
    std::mt19937 rng(20240611);
    // Sizes far apart as well as alike; small gaps make duplicates and dense overlaps likely.
    const size_t sizes[][2] = {{1, 1}, {5, 200000}, {200000, 5}, {3000, 3000}, {150, 40000}};
    for (int round = 0; round < 4; ++round) {
        for (const auto& size : sizes) {
            const int gap = round % 2 == 0 ? 3 : 60;
            // The shorter list gets small gaps up to 500 times larger, so that it spreads over
            // more of the longer list's range. Otherwise 150 ids would crowd near the start of
            // 40000 and the intersection would rarely have to skip ahead.
            const Vec<int> a = randomIds(rng, size[0], gap * (size[0] < size[1] ? 500 : 1));
            const Vec<int> b = randomIds(rng, size[1], gap * (size[1] < size[0] ? 500 : 1));
            const SortedCompressedSequence2 setA = makeSet(a);
            const SortedCompressedSequence2 setB = makeSet(b);
            ASSERT_EQ(setA.toVector(), a);
            const int top = std::max(a.back(), b.back());
            std::uniform_int_distribution<int> pick(-5, top + 5);
            for (int range = 0; range < 6; ++range) {
                int lo = range == 0 ? INT_MIN : pick(rng);
                int hi = range == 0 ? INT_MAX : pick(rng);
                if (range > 1 && lo > hi) std::swap(lo, hi);  // range 1 may be empty or inverted

                // Finds the first position whose value is at least x. Using it for both bounds
                // makes the range include lo and exclude hi, and keeps duplicates of lo together.
                auto from = [&](const Vec<int>& v, int x) {
                    return std::lower_bound(v.begin(), v.end(), x);
                };
                Vec<int> expected, got{-1};  // helpers append, they do not overwrite
                // With lo above hi the two positions could be in reverse order, which the standard
                // algorithms do not allow. Such a range is expected to append nothing.
                if (lo < hi) {
                    std::set_intersection(from(a, lo), from(a, hi), from(b, lo), from(b, hi),
                                          std::back_inserter(expected));
                }
                intersectSets(setA, setB, lo, hi, got);
                EXPECT_EQ(Vec<int>(got.begin() + 1, got.end()), expected)
                    << "sizes " << a.size() << " " << b.size() << " [" << lo << ", " << hi << ")";

                expected.clear();
                got.assign(1, -1);
                if (lo < hi) std::copy(from(a, lo), from(a, hi), std::back_inserter(expected));
                copySetRange(setA, lo, hi, got);
                EXPECT_EQ(Vec<int>(got.begin() + 1, got.end()), expected);
            }
            Vec<int> expected, got;
            // std::set_intersection keeps a repeated value as often as it occurs in the list that
            // has fewer copies, so the helpers must pair duplicates one by one too.
            std::set_intersection(a.begin(), a.end(), b.begin(), b.end(),
                                  std::back_inserter(expected));
            intersectWithSet(a, setB, got);
            EXPECT_EQ(got, expected) << "sizes " << a.size() << " " << b.size();
        }
    }
}

TEST(SortedCompressedSequence2, HelpersFindDuplicatesThatSpanARestart) {
    // Elements 495 ... 505 all equal 495, so the restart at index 500 holds a value that
    // already occurs before it: skipping ahead must not land on that restart.
    Vec<int> ids;
    for (int k = 0; k < 1000; ++k) ids.push_back(k >= 495 && k <= 505 ? 495 : k);
    const SortedCompressedSequence2 set = makeSet(ids);
    Vec<int> out;
    // All 11 copies must come back. Starting from the last restart whose value is not above 495
    // would begin at element 500 and return just the 6 copies at 500 to 505.
    copySetRange(set, 495, 496, out);
    EXPECT_EQ(out, Vec<int>(11, 495));
    out.clear();
    // The lower bound 4 drops the 3. The value 495 occurs three times on one side and 11 times on
    // the other, so three copies remain, followed by 506.
    intersectSets(set, makeSet(makeVec({3, 495, 495, 495, 506})), 4, 1000, out);
    EXPECT_EQ(out, makeVec({495, 495, 495, 506}));
    out.clear();
    intersectWithSet(makeVec({494, 495, 496}), set, out);
    EXPECT_EQ(out, makeVec({494, 495}));
}

TEST(SortedCompressedSequence2DeathTest, StepsOnlyToTheStartOrTheEnd) {
    const SortedCompressedSequence2 set = makeSet(makeVec({1, 2, 3}));
    SortedCompressedSequence2ConstIterator it = set.begin();
    // The three ids take one byte each, so one inc() from begin() lands on a position that is
    // neither the start nor the end, and the process exits. Walking through the elements is done
    // with ++, which decodes each entry.
    EXPECT_EXIT(it.inc(), ::testing::ExitedWithCode(1),
                "Internal error in SortedCompressedSequence2ConstIterator::interpretPosition");
    it = set.end();
    EXPECT_EXIT(it.dec(), ::testing::ExitedWithCode(1),
                "Internal error in SortedCompressedSequence2ConstIterator::interpretPosition");
}

TEST(SortedCompressedSequence2DeathTest, IsFilledOnlyOnce) {
    SortedCompressedSequence2 set = makeSet(makeVec({1}));
    // Even an id that would continue the ascending order is refused once the set has content.
    // Callers must gather the complete list before the single call to add().
    EXPECT_EXIT(set.add(makeVec({5})), ::testing::ExitedWithCode(1), "filled once");
}
