// tests/search/PartnerCountTableTest.cpp
#include <gtest/gtest.h>

#include <climits>

#include "search/PartnerCountTable.h"

TEST(PartnerCountTable, FindsExactlyTheKeysItHolds) {
    PartnerCountTable table;
    const uint64_t low = PartnerCountTable::key(0, 0);
    const uint64_t mid = PartnerCountTable::key(7, 3);
    const uint64_t high = PartnerCountTable::key(INT_MAX, INT_MAX);
    table.assign(Vec<uint64_t>{low, mid, high});
    for (size_t i = 0; i < table.size(); ++i) table.set(i, 10 + i);
    struct Case { uint64_t key; bool found; size_t count; } cases[] = {
        {low, true, 10},
        {mid, true, 11},
        {high, true, 12},
        {PartnerCountTable::key(7, 2), false, 0},  // the same column, another layout
        {PartnerCountTable::key(6, 3), false, 0},  // another column, the same layout
        {PartnerCountTable::key(8, 0), false, 0},  // between two keys
    };
    for (const Case& c : cases) {
        size_t count = 0;
        EXPECT_EQ(table.find(c.key, count), c.found) << c.key;
        EXPECT_EQ(count, c.count) << c.key;  // left alone where the key is missing
    }
    EXPECT_EQ(PartnerCountTable::columnOf(high), INT_MAX);  // the two halves come back whole
    EXPECT_EQ(PartnerCountTable::layoutOf(high), INT_MAX);
    EXPECT_EQ(PartnerCountTable::columnOf(mid), 7);
    EXPECT_EQ(PartnerCountTable::layoutOf(mid), 3);
}
