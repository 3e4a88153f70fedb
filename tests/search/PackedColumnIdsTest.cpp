// tests/search/PackedColumnIdsTest.cpp
#include <gtest/gtest.h>

#include <climits>

#include "search/PackedColumnIds.h"

// Checks that two compact integer stores give back exactly what was put in and use the expected
// number of bytes. Ascending ids are kept as 16-bit differences, the first taken from 0, and a
// larger step costs an escape word plus the full id. Indices share one width per list, set by the
// bound passed in.
TEST(PackedColumnIds, GivesBackWhatItPacked) {
    struct Case {
        std::vector<int> ids;
        // For {3, 70000, 70001} this is 2 for the 3, 2 + 4 for the escape and 70000, and 2 for the
        // difference 1: 10.
        size_t bytes;
    } cases[] = {
        {{}, 0},
        {{0, 0, 7}, 6},                 // equal neighbours stay
        {{65534, 131068}, 4},           // the largest difference of one word
        {{65535}, 6},                   // one past it: the escape and the id
        {{3, 70000, 70001}, 10},        // back to differences after an escape
        {{0, INT_MAX - 1, INT_MAX}, 10},  // the largest ids
    };
    for (const Case& c : cases) {
        Vec<int> ids(c.ids.begin(), c.ids.end());
        PackedColumnIds packed;
        packed.assign(ids);
        EXPECT_EQ(packed.size(), ids.size());
        EXPECT_EQ(packed.bytes(), c.bytes) << ids.size() << " ids";
        EXPECT_EQ(packed.toVector(), ids);
    }
}

TEST(PackedColumnIdsDeathTest, RefusesIdsThatDoNotAscend) {
    PackedColumnIds packed;
    EXPECT_EXIT(packed.assign(Vec<int>{5, 4}), ::testing::ExitedWithCode(1), "not ascending");
    EXPECT_EXIT(packed.assign(Vec<int>{-1}), ::testing::ExitedWithCode(1), "not ascending");
}

TEST(NarrowIndices, TakesTheWidthOfTheBound) {
    struct Case {
        std::vector<uint32_t> values;
        uint32_t max;
        // One byte per value up to bound 255, two up to 65535, four beyond.
        size_t bytes;
    } cases[] = {
        {{0, 255, 3}, 255, 3},
        {{0, 256}, 256, 4},
        {{65535, 1}, 65535, 4},
        {{65536, 0}, 65536, 8},
        {{UINT32_MAX}, UINT32_MAX, 4},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        Vec<uint32_t> values(c.values.begin(), c.values.end());
        NarrowIndices narrow;
        narrow.assign(values, c.max);
        EXPECT_EQ(narrow.size(), values.size());
        EXPECT_EQ(narrow.bytes(), c.bytes) << "bound " << c.max;
        EXPECT_EQ(narrow.toVector(), values);
    }
}
