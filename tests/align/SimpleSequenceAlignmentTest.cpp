// tests/align/SimpleSequenceAlignmentTest.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "align/SimpleSequenceAlignment.h"
#include "shuffle/ShuffleChecks.h"

namespace {

// Rows are named r0, r1 and so on in the given order. Lengths are not checked here, and the prune
// test relies on that by passing rows of unequal length.
SimpleSequenceAlignment makeBlock(const std::vector<std::string>& rows) {
    SimpleSequenceAlignment block;
    for (std::vector<std::string>::size_type i = 0; i < rows.size(); ++i)
        block.addSequence(rows[i], "r" + std::to_string(i));
    return block;
}

}  // namespace

// Character i of a column comes from row i, so column 0 of ACG, TTA and G-C reads A, T, G. An
// alignment without rows has length 0 instead of failing.
TEST(SimpleSequenceAlignment, ColumnsFollowRowOrder) {
    EXPECT_EQ(SimpleSequenceAlignment().getLength(), 0u);
    SimpleSequenceAlignment block = makeBlock({"ACG", "TTA", "G-C"});
    EXPECT_EQ(block.getLength(), 3u);
    EXPECT_EQ(block.getColumn(0), "ATG");
    EXPECT_EQ(block.getColumn(1), "CT-");
    std::string column;
    block.fillColumn(2, column);
    EXPECT_EQ(column, "GAC");
    // Both counters start at a wrong value to show that countCharacters overwrites its outputs and
    // does not add to them. The nine cells hold one gap, which leaves 8 residues.
    unsigned long residues = 7, gaps = 7;
    block.countCharacters(residues, gaps);
    EXPECT_EQ(residues, 8u);
    EXPECT_EQ(gaps, 1u);
}

// The row passed to collapse decides which columns survive for all rows. In A-C. the residues sit
// in columns 0 and 2, so TGCA shrinks to TC.
TEST(SimpleSequenceAlignment, CollapseKeepsTheColumnsWhereTheRowHasResidues) {
    SimpleSequenceAlignment block = makeBlock({"A-C.", "TGCA"});
    block.collapse(0);
    EXPECT_EQ(block.getSequences(), (std::vector<std::string>{"AC", "TC"}));

    // The guide row need not be row 0; '.' is a gap as well as '-'.
    SimpleSequenceAlignment other = makeBlock({"ACGTA", "-.G-A", "TTTTT"});
    // Row 1 has residues only in columns 2 and 4, so ACGTA keeps G and A, and the all-T row keeps
    // two letters.
    other.collapse(1);
    EXPECT_EQ(other.getSequences(), (std::vector<std::string>{"GA", "GA", "TT"}));
}

// The arguments are a start column and a width: columns 2 to 4 of ACGTACG give GTA. A row that
// ends inside the window keeps what it has there, as ACG gives G. A row with nothing from the
// start column on, like AC, comes back unchanged and not empty.
TEST(SimpleSequenceAlignment, PruneCutsEveryRowToTheWindow) {
    SimpleSequenceAlignment block = makeBlock({"ACGTACG", "ACG", "AC"});
    block.setReferenceSequenceStartCol(100);
    block.prune(2, 3);
    EXPECT_EQ(block.getSequences(), (std::vector<std::string>{"GTA", "G", "AC"}));
    // The reference start moves along with the columns cut off in front: 100 + 2 = 102.
    EXPECT_EQ(block.getReferenceSequenceStartCol(), 102u);
}

// The three rows cover complete properties, an empty strand and no properties at all. Coordinates
// are converted only for the first, while the text of each row is turned.
TEST(SimpleSequenceAlignment, ReverseComplementMovesTheStartToTheOtherStrand) {
    SimpleSequenceAlignment block;
    block.addSequence("ACGT-N", "hg18.chr1",
                      {{"chromStart", "10"}, {"length", "5"}, {"strand", "-"}, {"totLength", "100"}});
    block.addSequence("acgU.", "mm8.chr2",
                      {{"chromStart", "10"}, {"length", "5"}, {"strand", ""}, {"totLength", "100"}});
    block.addSequence("ACG", "rn4.chr3");
    block.transformReverseComplement();
    EXPECT_EQ(block.getSequence(0), "N-ACGT");
    // The start is counted again from the other end of the chromosome: totLength - chromStart -
    // length = 100 - 10 - 5 = 85. The length of 5 counts the residues of ACGT-N without its gap.
    EXPECT_EQ(block.getSequenceProperty(0, "chromStart"), "85");
    EXPECT_EQ(block.getSequenceProperty(0, "strand"), "+");
    // Incomplete properties: the text turns, the coordinates stay.
    EXPECT_EQ(block.getSequence(1), ".Agca");
    EXPECT_EQ(block.getSequenceProperty(1, "chromStart"), "10");
    EXPECT_EQ(block.getSequence(2), "CGT");  // odd length: the middle residue is complemented

    block.removeAllProperties();  // no property maps at all: texts still turn
    // Turning the first row a second time restores its original text, since reversing and
    // complementing each undo themselves.
    block.transformReverseComplement();
    EXPECT_EQ(block.getSequence(0), "ACGT-N");
}

// A failed search returns the number of rows, here 2, so callers must compare the result with the
// size before using it as an index.
TEST(SimpleSequenceAlignment, PropertyLookupsWithoutPropertyMaps) {
    SimpleSequenceAlignment block;
    block.addSequence("AC", "x", {{"assembly", "hg18"}});
    block.addSequence("AC", "y", {{"assembly", "mm8"}});
    EXPECT_EQ(block.findSequenceByProperty("assembly", "mm8"), 1u);
    EXPECT_EQ(block.findSequenceByProperty("assembly", "rn4"), 2u);
    block.removeAllProperties();
    // Once the maps are gone, a search reports not found and a lookup gives an empty string.
    // Setting a property afterwards must work again, so the setter has to create the missing maps.
    EXPECT_EQ(block.findSequenceByProperty("assembly", "hg18"), 2u);
    EXPECT_EQ(block.getSequenceProperty(0, "assembly"), "");
    block.setSequenceProperty(1, "strand", "+");
    EXPECT_EQ(block.getSequenceProperty(1, "strand"), "+");
}

TEST(SimpleSequenceAlignment, ReadFastaTexts) {
    // The cases also fix the accepted layout: '>', '%' and '#' start a name, a leading ';' line is
    // skipped, a first line without a mark is taken as a name, and blanks inside sequence lines
    // are dropped.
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
        // A row is present before reading, so the comparisons below fail if readFasta appends to
        // old content instead of replacing it.
        block.addSequence("OLD", "old");
        block.readFasta(is);
        EXPECT_EQ(block.getNames(), c.names) << c.text;
        EXPECT_EQ(block.getSequences(), c.rows) << c.text;
        // The whole name becomes the assembly property, including the part after a blank, as in "a
        // x".
        for (unsigned int i = 0; i < block.size(); ++i)
            EXPECT_EQ(block.getSequenceProperty(i, "assembly"), c.names[i]);
        // The first case has rows of 4 and 3 letters and still passes, so validate does not demand
        // equal row lengths.
        EXPECT_TRUE(block.validate());
    }
}

// Empty input, a blank first line and a lone header without a line feed all end the process with
// code 1. A header without a line feed after complete records is merely dropped, as the previous
// test shows.
TEST(SimpleSequenceAlignmentDeathTest, ReadFastaNeedsAFirstLine) {
    for (const std::string text : {"", "\nAC\n", ">a"}) {
        std::istringstream is(text);
        SimpleSequenceAlignment block;
        // The read runs in a child process, so its exit does not stop the test run. The message is
        // matched against standard error.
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
    // Keys come out in sorted order, chrom before strand, although strand was given first. Row y
    // has no properties and therefore gets no heading either.
    block.writeProperties(props);
    EXPECT_EQ(props.str(), "# x\nchrom=chr1\nstrand=+\n");

    block.removeAllProperties();
    std::ostringstream none;
    // Without property maps the notice goes to standard output and not to the stream passed in, so
    // capturing must begin before the call.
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
    // The static type of the right-hand side selects the assignment. Through the base reference
    // only names and sequences arrive, so the target keeps its own score of 1.0 and its start
    // column of 0. Assigning source directly would use the class's own copy assignment.
    const SequenceAlignment& base = source;
    target = base;
    EXPECT_EQ(target.getSequences(), source.getSequences());
    EXPECT_EQ(target.getNames(), source.getNames());
    EXPECT_EQ(target.getScore(), 1.0);
    EXPECT_EQ(target.getReferenceSequenceStartCol(), 0u);
    EXPECT_FALSE(target.validate());  // no property maps
}

// The text is complemented in place without being reversed. U stays as it is here, whereas
// transformReverseComplement turns it into A.
TEST(NucleotideTools, DnaComplementSwapsUpperCaseBasesOnly) {
    EXPECT_EQ(NucleotideTools::dnaComplement("ACGTacgtN-"), "TGCAacgtN-");
    EXPECT_EQ(NucleotideTools::dnaComplement("U."), "U.");
}

// ---------------------------------------------------------------- shuffles

TEST(SimpleSequenceAlignment, GapPreservingColumnShuffleMovesOnlyLetters) {
    // Rows 2 and 4 must receive C and G in both orders over many shuffles; row 0 keeps its A.
    std::set<std::string> seen;
    // Each pass starts from a fresh block. If both orders are equally likely, 200 passes make it
    // practically impossible to miss one of them.
    for (int n = 0; n < 200; ++n) {
        SimpleSequenceAlignment block = makeBlock({"A", "-", "C", ".", "G"});
        block.randomShuffleColumnGapPreserving(0, true);
        const std::string column = block.getColumn(0);
        EXPECT_EQ(column[0], 'A');
        EXPECT_EQ(gapPattern(column), "x-x.x");
        // The part from row 2 on holds C, '.' and G, and '.' sorts before the letters. Together
        // with the gap pattern this proves that the letters were only exchanged, not lost or
        // duplicated.
        EXPECT_EQ(sortedText(column.substr(2)), ".CG");
        seen.insert(column);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"A-C.G", "A-G.C"}));
    std::set<char> firstRows;
    for (int n = 0; n < 200; ++n) {
        SimpleSequenceAlignment block = makeBlock({"A", "-", "C", ".", "G"});
        block.randomShuffleColumnGapPreserving(0, false);  // row 0 takes part now
        EXPECT_EQ(gapPattern(block.getColumn(0)), "x-x.x");
        firstRows.insert(block.getColumn(0)[0]);
    }
    // With row 0 taking part, each of the three letters must turn up there at some point.
    EXPECT_EQ(firstRows, (std::set<char>{'A', 'C', 'G'}));
}

// With row 0 fixed, no column here has two letters left to exchange. The rows must come back
// exactly, which also shows that '.' and '-' are not swapped with each other.
TEST(SimpleSequenceAlignment, ColumnShufflesLeaveColumnsWithNothingToMove) {
    const std::vector<std::vector<std::string> > blocks = {
        {"ACGT"},                        // one row
        {"ACGT", "----", ".-.-"},        // only gaps besides the first row
        {"AC", "G-"},                    // one letter besides the first row
    };
    for (const std::vector<std::string>& rows : blocks) {
        SimpleSequenceAlignment block = makeBlock(rows);
        block.randomShuffleColumnsGapPreserving(true);
        block.randomShuffleColumnGapPreserving(1, true);
        EXPECT_EQ(block.getSequences(), rows);
    }
    SimpleSequenceAlignment single = makeBlock({"ACGT"});
    single.randomShuffleColumns(false);
    single.randomShuffleColumnsGapPreserving(false);
    EXPECT_EQ(single.getSequences(), (std::vector<std::string>{"ACGT"}));
}

TEST(SimpleSequenceAlignment, EveryShuffleKeepsWhatItPromises) {
    const std::vector<std::string> rows = {"ACGTACGTAC", "A-GTT.GGAC", "TTCA-CCGAA", "G.CAAGTTAC",
                                           "CGA--ACGTT"};
    // The flags name what a shuffle must preserve. A false flag means the property is not checked,
    // not that it has to be broken.
    struct Case {
        const char* name;
        void (*shuffle)(SimpleSequenceAlignment&);
        bool rowsKeepLetters, columnsKeepLetters, gapsStay, firstRowStays;
    } cases[] = {
        {"rows", [](SimpleSequenceAlignment& b) { b.randomShuffle(); }, true, false, false, false},
        {"columns", [](SimpleSequenceAlignment& b) { b.randomShuffleColumns(false); }, false, true,
         false, false},
        {"columns after row 0", [](SimpleSequenceAlignment& b) { b.randomShuffleColumns(true); },
         false, true, false, true},
        {"gap-preserving",
         [](SimpleSequenceAlignment& b) { b.randomShuffleColumnsGapPreserving(false); }, false,
         true, true, false},
        {"gap-preserving after row 0",
         [](SimpleSequenceAlignment& b) { b.randomShuffleColumnsGapPreserving(true); }, false, true,
         true, true},
    };
    const SimpleSequenceAlignment original = makeBlock(rows);
    for (const Case& c : cases) {
        SimpleSequenceAlignment block = original;
        c.shuffle(block);
        ASSERT_EQ(block.size(), original.size()) << c.name;
        EXPECT_EQ(block.getLength(), original.getLength()) << c.name;
        // This guards against a shuffle that does nothing, which would satisfy all the other
        // checks. It relies on five rows of ten columns making an unchanged result very unlikely.
        EXPECT_NE(block.getSequences(), original.getSequences()) << c.name << " moved nothing";
        for (unsigned int r = 0; r < block.size(); ++r) {
            const std::string text = block.getSequence(r);
            if (c.rowsKeepLetters) {
                EXPECT_EQ(sortedText(text), sortedText(rows[r])) << c.name << " row " << r;
            }
            if (c.gapsStay) {
                EXPECT_EQ(gapPattern(text), gapPattern(rows[r])) << c.name << " row " << r;
            }
        }
        // The flag sits in the loop condition, so the column comparison is skipped entirely for
        // the shuffle that works within rows.
        for (unsigned long col = 0; c.columnsKeepLetters && col < block.getLength(); ++col) {
            EXPECT_EQ(sortedText(block.getColumn(col)), sortedText(original.getColumn(col)))
                << c.name << " column " << col;
        }
        if (c.firstRowStays) {
            EXPECT_EQ(block.getSequence(0), rows[0]) << c.name;
        }
    }
    // The row shuffle needs no second row, because it permutes characters inside a row, gaps
    // included. Only the letters are compared, since a short row may return in its old order.
    SimpleSequenceAlignment row = makeBlock({"AC-GT"});
    row.randomShuffle();
    EXPECT_EQ(sortedText(row.getSequence(0)), sortedText("AC-GT"));
}

TEST(SimpleSequenceAlignment, HorizontalShuffleMovesWholeColumns) {
    const SimpleSequenceAlignment original = makeBlock({"ACGTAC", "A-GT.G", "TTCAAC"});
    std::set<std::string> firstColumns;
    for (int n = 0; n < 100; ++n) {
        SimpleSequenceAlignment block = original;
        block.randomShuffleHoriz();
        std::vector<std::string> before, after;
        for (unsigned long col = 0; col < original.getLength(); ++col) {
            before.push_back(original.getColumn(col));
            after.push_back(block.getColumn(col));
        }
        // The first column has to be recorded before the sort below, which destroys the shuffled
        // order.
        firstColumns.insert(after[0]);
        // Sorting both lists compares them as multisets, so a column that is lost, doubled or
        // mixed from two others is noticed whatever the new order is.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before);  // rows stay aligned: every column arrives whole
    }
    EXPECT_EQ(firstColumns.size(), 6u);  // all six columns are distinct and each can come first
}
