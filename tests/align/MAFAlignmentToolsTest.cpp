// tests/align/MAFAlignmentToolsTest.cpp
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "align/MAFAlignment.h"
#include "align/MAFAlignmentTools.h"

namespace {

// Two one-column blocks: assemblies a0..a(n-1) plus "x" in the first and "y" in the second, so
// that only the a-rows are shared.
void buildPair(MAFAlignment& maf, const std::string& col1, const std::string& col2) {
    for (int b = 0; b < 2; ++b) {
        const std::string& column = b == 0 ? col1 : col2;
        SimpleSequenceAlignment block;
        block.addSequence(b == 0 ? "G" : "C", b == 0 ? "x 1" : "y 1");
        for (std::string::size_type i = 0; i < column.size(); ++i)
            block.addSequence(std::string(1, column[i]), "a" + std::to_string(i) + " 1");
        maf.push_back(block);
    }
    maf.updateTotalLength();
    maf.updateColumnIds();
    maf.updateAssemblyRowIdMaps();
    maf.updateChromStarts();
}

}  // namespace

TEST(MAFAlignmentTools, ColumnPairTestOnSharedAssemblies) {
    struct Case {
        std::string col1, col2;
        bool complementFirst;
        unsigned long basepairTypeMin;
        bool pass;
    } cases[] = {
        {"AAAAAA", "TTTTTT", false, 2, false},  // one pair type only
        {"AAAAAA", "TTTTTT", false, 1, true},
        {"AAAAAG", "TTTTTT", false, 2, true},   // a G-U pair is a second type (share 1/6)
        {"aaaaag", "uuuuut", false, 2, true},   // case does not matter
        {"GGGAAA", "TTTTTT", false, 2, true},   // a G-U share of 1/2 is still allowed
        {"AAAAAN", "TTTTTC", false, 1, true},   // N counts as a gap position
        {"AAAAAA", "TTTTTC", false, 1, false},  // A with C fails at once
        {"AAAAAAAAAA", "TTTTTTT---", false, 1, false},  // gap share 0.3
        {"AAAAAAAAAA", "TTTTTTTT--", false, 1, true},   // gap share 0.2
        {"ACGTAC", "ACGTAC", true, 2, true},    // matching columns through the complement
        {"ACGTAC", "TGCATG", true, 1, false},
    };
    for (const Case& c : cases) {
        MAFAlignment maf;
        buildPair(maf, c.col1, c.col2);
        EXPECT_EQ(MAFAlignmentTools::isColumnPairAlmostComplementary(
                      maf, 0, 1, 0.5, 0.2, c.complementFirst, c.basepairTypeMin),
                  c.pass)
            << c.col1 << " " << c.col2;
    }
}

TEST(MAFAlignmentTools, GuShareAboveTheLimitFails) {
    MAFAlignment maf;
    buildPair(maf, "GGGGAA", "TTTTTT");  // 4 of 6 positions are G-U
    EXPECT_FALSE(MAFAlignmentTools::isColumnPairAlmostComplementary(maf, 0, 1, 0.5, 0.2, false, 2));
    EXPECT_TRUE(MAFAlignmentTools::isColumnPairAlmostComplementary(maf, 0, 1, 0.7, 0.2, false, 2));
}

TEST(MAFAlignmentTools, WritesTheColumnsOfTheCommonAssemblies) {
    MAFAlignment maf;
    buildPair(maf, "AC", "TG");
    std::ostringstream os;
    MAFAlignmentTools::writeCommonColumnPair(os, maf, 0, 1);
    EXPECT_EQ(os.str(), "AC TG a0 a1");
}
