// tests/stems/StemTest.cpp
#include <gtest/gtest.h>

#include <sstream>

#include "stems/Stem.h"

// Base k of the first strand pairs with stop - k, so 10, 11, 12 go with 50, 49, 48. The second
// list probes the positions just outside both ends of each strand.
TEST(Stem, UsesTheBasesOfBothStrands) {
    const Stem stem(10, 50, 3);
    for (int i : {10, 11, 12, 48, 49, 50}) EXPECT_TRUE(stem.usesBase(i)) << i;
    for (int i : {9, 13, 47, 51}) EXPECT_FALSE(stem.usesBase(i)) << i;
}

TEST(Stem, PrintsOneBasedWithPlaceholdersForMissingSequences) {
    Stem stem(99, 199, 4, -3.5);
    std::ostringstream os;
    os << stem;
    EXPECT_EQ(os.str(), "100 200 4 -3.5 - - ");
    stem.setSequence1("ACGU");
    stem.setSequence2("ACGU");
    // Empties the buffer; otherwise the second expectation would also see the first printed line.
    os.str("");
    os << stem;
    EXPECT_EQ(os.str(), "100 200 4 -3.5 ACGU ACGU ");
}

TEST(Stem, GeometryPredicates) {
    const Stem stem(10, 50, 3);  // pairs (10,50) (11,49) (12,48)
    EXPECT_TRUE(stem.contains(12, 48));
    EXPECT_TRUE(stem.contains(10, 48));  // not partners, but both on the strands
    EXPECT_FALSE(stem.contains(13, 50));
    EXPECT_FALSE(stem.contains(10, 47));
    // Shares the pair (12,48), its own outermost and this stem's innermost; starting one step
    // further in, at (13,47), leaves no pair in common.
    EXPECT_TRUE(stem.isOverlapping(Stem(12, 48, 5)));
    EXPECT_FALSE(stem.isOverlapping(Stem(13, 47, 5)));
    EXPECT_FALSE(stem.isOverlapping(Stem(10, 50, 0)));  // no pairs
    EXPECT_TRUE(stem.hasCommonBases(Stem(45, 48, 2)));  // 48 is on the second strand
    EXPECT_FALSE(stem.hasCommonBases(Stem(13, 47, 1)));
    // The sum start + stop is the same for each pair of the stem (10+50, 11+49, 12+48); with false
    // the result is stop - start of the outermost pair.
    EXPECT_EQ(stem.getInvariant(true), 60);
    EXPECT_EQ(stem.getInvariant(false), 40);
    EXPECT_EQ(stem.getLoopLength(), 37);
    EXPECT_EQ(stem.getMaxLength(), 43);
    // Start differs by 2 and stop by 3, both within the limit of 3; in the next case start differs
    // by 4, which an equal stop does not make up for.
    EXPECT_TRUE(stem.isSimilar(Stem(12, 47, 1), 3));
    EXPECT_FALSE(stem.isSimilar(Stem(14, 50, 1), 3));
}

// The two positions each fit in an int but their sum does not (the int limit is 2147483647), so
// the addition has to be done in a wider type, not widened afterwards.
TEST(Stem, InvariantOfPositionsNearTheIntLimitDoesNotOverflow) {
    const Stem stem(2147475731, 2147475786, 2);
    EXPECT_EQ(stem.getInvariant(true), 4294951517L);
    EXPECT_EQ(stem.getInvariant(false), 55L);
}

TEST(Stem, ClearEmptiesEverything) {
    Stem stem(1, 9, 2, -1.0);
    stem.setSequence1("AC");
    stem.clear();
    EXPECT_FALSE(stem.isValid());
    EXPECT_EQ(stem.getStart(), 0);
    EXPECT_EQ(stem.getEnergy(), 0.0);
    EXPECT_TRUE(stem.getSequence1().empty());
}
