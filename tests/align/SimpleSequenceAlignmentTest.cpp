// tests/align/SimpleSequenceAlignmentTest.cpp
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "align/SimpleSequenceAlignment.h"

namespace {

SimpleSequenceAlignment makeBlock(const std::vector<std::string>& rows) {
    SimpleSequenceAlignment block;
    for (std::vector<std::string>::size_type i = 0; i < rows.size(); ++i)
        block.addSequence(rows[i], "r" + std::to_string(i));
    return block;
}

}  // namespace

TEST(SimpleSequenceAlignment, ColumnsFollowRowOrder) {
    EXPECT_EQ(SimpleSequenceAlignment().getLength(), 0u);
    SimpleSequenceAlignment block = makeBlock({"ACG", "TTA", "G-C"});
    EXPECT_EQ(block.getLength(), 3u);
    EXPECT_EQ(block.getColumn(0), "ATG");
    EXPECT_EQ(block.getColumn(1), "CT-");
    std::string column;
    block.fillColumn(2, column);
    EXPECT_EQ(column, "GAC");
    unsigned long residues = 7, gaps = 7;
    block.countCharacters(residues, gaps);
    EXPECT_EQ(residues, 8u);
    EXPECT_EQ(gaps, 1u);
}

TEST(SimpleSequenceAlignment, CollapseKeepsTheColumnsWhereTheRowHasResidues) {
    SimpleSequenceAlignment block = makeBlock({"A-C.", "TGCA"});
    block.collapse(0);
    EXPECT_EQ(block.getSequences(), (std::vector<std::string>{"AC", "TC"}));

    // The guide row need not be row 0; '.' is a gap as well as '-'.
    SimpleSequenceAlignment other = makeBlock({"ACGTA", "-.G-A", "TTTTT"});
    other.collapse(1);
    EXPECT_EQ(other.getSequences(), (std::vector<std::string>{"GA", "GA", "TT"}));
}

TEST(SimpleSequenceAlignment, PruneCutsEveryRowToTheWindow) {
    SimpleSequenceAlignment block = makeBlock({"ACGTACG", "ACG", "AC"});
    block.setReferenceSequenceStartCol(100);
    block.prune(2, 3);
    EXPECT_EQ(block.getSequences(), (std::vector<std::string>{"GTA", "G", "AC"}));
    EXPECT_EQ(block.getReferenceSequenceStartCol(), 102u);
}

TEST(SimpleSequenceAlignment, ReverseComplementMovesTheStartToTheOtherStrand) {
    SimpleSequenceAlignment block;
    block.addSequence("ACGT-N", "hg18.chr1",
                      {{"chromStart", "10"}, {"length", "5"}, {"strand", "-"}, {"totLength", "100"}});
    block.addSequence("acgU.", "mm8.chr2",
                      {{"chromStart", "10"}, {"length", "5"}, {"strand", ""}, {"totLength", "100"}});
    block.addSequence("ACG", "rn4.chr3");
    block.transformReverseComplement();
    EXPECT_EQ(block.getSequence(0), "N-ACGT");
    EXPECT_EQ(block.getSequenceProperty(0, "chromStart"), "85");
    EXPECT_EQ(block.getSequenceProperty(0, "strand"), "+");
    // Incomplete properties: the text turns, the coordinates stay.
    EXPECT_EQ(block.getSequence(1), ".Agca");
    EXPECT_EQ(block.getSequenceProperty(1, "chromStart"), "10");
    EXPECT_EQ(block.getSequence(2), "CGT");  // odd length: the middle residue is complemented

    block.removeAllProperties();  // no property maps at all: texts still turn
    block.transformReverseComplement();
    EXPECT_EQ(block.getSequence(0), "ACGT-N");
}

TEST(SimpleSequenceAlignment, PropertyLookupsWithoutPropertyMaps) {
    SimpleSequenceAlignment block;
    block.addSequence("AC", "x", {{"assembly", "hg18"}});
    block.addSequence("AC", "y", {{"assembly", "mm8"}});
    EXPECT_EQ(block.findSequenceByProperty("assembly", "mm8"), 1u);
    EXPECT_EQ(block.findSequenceByProperty("assembly", "rn4"), 2u);
    block.removeAllProperties();
    EXPECT_EQ(block.findSequenceByProperty("assembly", "hg18"), 2u);
    EXPECT_EQ(block.getSequenceProperty(0, "assembly"), "");
    block.setSequenceProperty(1, "strand", "+");
    EXPECT_EQ(block.getSequenceProperty(1, "strand"), "+");
}

TEST(SimpleSequenceAlignment, ReadFastaTexts) {
    struct Case {
        std::string text;
        std::vector<std::string> names, rows;
    } cases[] = {
        // The last line without a line feed is a sequence line like any other.
        {">a\nAC\nGT\n>b\nAC\nG", {"a", "b"}, {"ACGT", "ACG"}},
        {">a\nACGT", {"a"}, {"ACGT"}},
        {">a\nAC1\n", {"a"}, {"AC"}},                        // trailing '1' removed
        {";comment\n%a x\n A C \n\n#b\nGG\n", {"a x", "b"}, {"AC", "GG"}},
        {"plain\nAC\n>b\n", {"plain"}, {"AC"}},              // empty last row removed
        {">a\nAC\n>b", {"a"}, {"AC"}},                       // a final header is dropped
    };
    for (const Case& c : cases) {
        std::istringstream is(c.text);
        SimpleSequenceAlignment block;
        block.addSequence("OLD", "old");
        block.readFasta(is);
        EXPECT_EQ(block.getNames(), c.names) << c.text;
        EXPECT_EQ(block.getSequences(), c.rows) << c.text;
        for (unsigned int i = 0; i < block.size(); ++i)
            EXPECT_EQ(block.getSequenceProperty(i, "assembly"), c.names[i]);
        EXPECT_TRUE(block.validate());
    }
}

TEST(SimpleSequenceAlignmentDeathTest, ReadFastaNeedsAFirstLine) {
    for (const std::string text : {"", "\nAC\n", ">a"}) {
        std::istringstream is(text);
        SimpleSequenceAlignment block;
        EXPECT_EXIT(block.readFasta(is), ::testing::ExitedWithCode(1), "Abnormal input file end.")
            << text;
    }
}

TEST(SimpleSequenceAlignment, WritesFastaAndProperties) {
    SimpleSequenceAlignment block;
    block.addSequence("AC", "x", {{"strand", "+"}, {"chrom", "chr1"}});
    block.addSequence("GT", "y");
    std::ostringstream fasta, props;
    block.writeFasta(fasta);
    EXPECT_EQ(fasta.str(), ">x\nAC\n>y\nGT\n");
    block.writeProperties(props);
    EXPECT_EQ(props.str(), "# x\nchrom=chr1\nstrand=+\n");

    block.removeAllProperties();
    std::ostringstream none;
    testing::internal::CaptureStdout();
    block.writeProperties(none);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "# No sequence properties defined!\n");
    EXPECT_EQ(none.str(), "");
}

TEST(SimpleSequenceAlignment, CopyThroughTheInterfaceTakesRowsOnly) {
    SimpleSequenceAlignment source;
    source.addSequence("AC", "x", {{"assembly", "hg18"}});
    source.setScore(5.0);
    source.setReferenceSequenceStartCol(7);
    SimpleSequenceAlignment full(source);
    EXPECT_EQ(full.getScore(), 5.0);
    EXPECT_EQ(full.getSequenceProperty(0, "assembly"), "hg18");

    SimpleSequenceAlignment target;
    target.setScore(1.0);
    const SequenceAlignment& base = source;
    target = base;
    EXPECT_EQ(target.getSequences(), source.getSequences());
    EXPECT_EQ(target.getNames(), source.getNames());
    EXPECT_EQ(target.getScore(), 1.0);
    EXPECT_EQ(target.getReferenceSequenceStartCol(), 0u);
    EXPECT_FALSE(target.validate());  // no property maps
}

TEST(NucleotideTools, DnaComplementSwapsUpperCaseBasesOnly) {
    EXPECT_EQ(NucleotideTools::dnaComplement("ACGTacgtN-"), "TGCAacgtN-");
    EXPECT_EQ(NucleotideTools::dnaComplement("U."), "U.");
}

TEST(SimpleSequenceAlignmentDeathTest, ShufflesAreNotBuiltYet) {
    SimpleSequenceAlignment block = makeBlock({"AC"});
    EXPECT_EXIT(block.randomShuffle(), ::testing::ExitedWithCode(1),
                "Shuffling is not available in this build.");
}
