// tests/stems/CorrelationTest.cpp
#include <gtest/gtest.h>

#include "stems/Correlation.h"

// The smaller number comes first, by value and not as text, so that both orders of a pair give one
// key: 5 and -2 become -2_5.
TEST(Correlation, HashDoesNotDependOnIndexOrder) {
    EXPECT_EQ(Correlation::hash(7, 3), "3_7");
    EXPECT_EQ(Correlation::hash(3, 7), "3_7");
    EXPECT_EQ(Correlation::hash(-1, -1), "-1_-1");
    EXPECT_EQ(Correlation::hash(5, -2), "-2_5");
}

TEST(Correlation, CopyThroughBaseReferenceTakesAllFields) {
    Correlation a(12, 40);
    a.setScore(2.5);
    Correlation b;
    Correlation& ref = b;
    // Start, stop and score must all arrive when the target is reached through a reference.
    ref = a;
    EXPECT_EQ(b.getStart(), 12);
    EXPECT_EQ(b.getStop(), 40);
    EXPECT_EQ(b.getScore(), 2.5);
    b = b;  // self-assignment keeps the values
    EXPECT_EQ(b.getStop(), 40);
}
