// tests/align/MAFAlignmentTest.cpp
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "align/MAFAlignment.h"
#include "regions/IntervallIntSet.h"
#include "shuffle/SequenceAlignmentTools.h"
#include "shuffle/ShuffleChecks.h"
#include "util/InputFile.h"

namespace {

// Exercises MAFAlignment from three sources: blocks put together in memory, MAF or FASTA texts
// parsed from a string, and alignment files in a data folder. The in-memory tests go through
// build, which adds the blocks first and then refreshes the index the lookups rely on; the others
// go through read, which leaves a ready index behind. Expected failures are process exits with
// code 1 and a message on standard error; EXPECT_EXIT runs them in a child process, so the test's
// own objects stay as they were. Progress output is captured and compared as text, which makes the
// wording part of what is checked. The shuffle tests compare an alignment with the rows it was
// built from, by properties and not by fixed results.
typedef std::vector<std::pair<std::string, std::string> > Rows;  // name "assembly start", text

// Fills an alignment with hand-made blocks (names as the reader leaves them) and builds the index.
void build(MAFAlignment& maf, const std::vector<Rows>& blocks, const std::string& ref = "hg18") {
    // The pair holds name then text, while addSequence takes text then name, hence the swapped
    // arguments.
    for (const Rows& rows : blocks) {
        SimpleSequenceAlignment block;
        for (const auto& row : rows) block.addSequence(row.second, row.first);
        maf.push_back(block);
    }
    // The reference and the index are set once all blocks are in, because lengths, column ids, row
    // maps and starts are derived from the complete list. A block pushed after these calls would
    // not be covered by them.
    maf.setRefAssembly(ref);
    maf.updateTotalLength();
    maf.updateColumnIds();
    maf.updateAssemblyRowIdMaps();
    maf.updateChromStarts();
}

// Blocks of the given lengths with one gap-free hg18 row each, laid out from start on.
std::vector<Rows> plainBlocks(const std::vector<int>& lengths, int start = 100) {
    // Each block starts where the one before it ends, so the reference has no holes: lengths 5, 3,
    // 4 from 100 give hg18 starts 100, 105, 108 and mm8 starts 107, 112, 115.
    std::vector<Rows> blocks;
    for (int length : lengths) {
        blocks.push_back({{"hg18 " + std::to_string(start), std::string(length, 'A')},
                          {"mm8 " + std::to_string(start + 7), std::string(length, 'C')}});
        start += length;
    }
    return blocks;
}

}  // namespace

TEST(MAFAlignment, NewAlignmentHoldsTheDefaults) {
    MAFAlignment maf;
    EXPECT_TRUE(maf.empty());
    EXPECT_EQ(maf.getTotalLength(), 0);
    EXPECT_EQ(maf.getStrandMode(), 1);
    EXPECT_EQ(maf.getVerbose(), 1);
    EXPECT_TRUE(maf.getRemovePropertiesMode());
    EXPECT_EQ(maf.getResidues(), "ACGT");
    EXPECT_TRUE(maf.getAssemblies().empty());
    EXPECT_TRUE(maf.getRequiredAssemblies().empty());
    EXPECT_TRUE(maf.getTabooAssemblies().empty());
    // An alignment without blocks does not count as valid, although nothing in it is wrong.
    EXPECT_FALSE(maf.validate());
    maf = maf;  // self-assignment changes nothing
    EXPECT_TRUE(maf.empty());
}

// Assigning one alignment to another ends the process, even when both are empty, while the
// self-assignment in the test before this one returns quietly. Code that needs a second alignment
// has to fill it by append or by reading.
TEST(MAFAlignmentDeathTest, CannotBeCopied) {
    MAFAlignment a, b;
    EXPECT_EXIT(a = b, ::testing::ExitedWithCode(1),
                "Copying of MAF Alignments not yet implemented!");
}

TEST(MAFAlignment, ColumnIdsNumberTheBlocksEndToEnd) {
    MAFAlignment maf;
    build(maf, plainBlocks({5, 3, 4}));
    EXPECT_EQ(maf.getTotalLength(), 12);
    // The start of a block is the sum of the lengths before it: 0, then 5, then 5 + 3 = 8.
    EXPECT_EQ(maf.getColStarts(), (Vec<int>{0, 5, 8}));
    // The columns chosen are the first and last of blocks, where an off-by-one would show. Column
    // 7 lies in block 1, which starts at 5, so its column there is 7 - 5 = 2; column 8 is already
    // the start of block 2.
    struct Case { int col, block, column; } cases[] = {
        {0, 0, 0}, {4, 0, 4}, {5, 1, 0}, {7, 1, 2}, {8, 2, 0}, {11, 2, 3}};
    for (const Case& c : cases) {
        // Both outputs start at -9, which no right answer equals, so a call that leaves one of
        // them unwritten fails the test.
        int b = -9, k = -9;
        maf.findAlignmentIdColumnId(c.col, &b, &k);
        EXPECT_EQ(b, c.block) << c.col;
        EXPECT_EQ(k, c.column) << c.col;
        EXPECT_EQ(maf.getAlignmentId(c.col), c.block);
        EXPECT_EQ(maf.getAlignmentColumnId(c.col), c.column);
    }
    EXPECT_EQ(maf.getAlignmentId(12), 2);  // past the end: the last block
    testing::internal::CaptureStdout();
    int b = 0, k = 0;
    // Column 12 minus the last block's start 8 is 4, which equals that block's length and so lies
    // one past its last column. The call reports this on standard output together with the block.
    // rfind with position 0 can only match at the very start, so this is a prefix test.
    maf.findAlignmentIdColumnId(12, &b, &k);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind(
                  "# Bad Alignment column conversion: 12 12 2 3 4 4 8\n# >hg18 108\nAAAA\n", 0),
              0u);

    MAFAlignment single;
    build(single, plainBlocks({3}));
    single.findAlignmentIdColumnId(40, &b, &k);  // not checked with one block
    EXPECT_EQ(b, 0);
    // With a single block the column id is handed back as it came, even though the block has just
    // 3 columns; callers have to keep it in range themselves.
    EXPECT_EQ(k, 40);
}

TEST(MAFAlignment, RowsAndPositionsOfAssemblies) {
    MAFAlignment maf;
    build(maf, {{{"hg18 100", "A--CG"}, {"mm8 20", "ACGTT"}, {"rn4 5", "T.T-A"}},
                {{"hg18 103", "GGG"}, {"rn4 9", "AAA"}}});
    // A position is the row's start plus the residues before the column. For "A--CG" from 100,
    // columns 1 and 2 are gaps with one residue before them and give 101, the same as the C in
    // column 3; the G in column 4 has two before it and gives 102.
    const int expected[] = {100, 101, 101, 101, 102};
    for (int col = 0; col < 5; ++col) EXPECT_EQ(maf.getAssemblyPosition(col, "hg18"), expected[col]);
    // The row "T.T-A" shows that a dot counts as a gap just as a dash does: two residues precede
    // column 4, so the position is 5 + 2 = 7.
    EXPECT_EQ(maf.getAssemblyPosition(4, "rn4"), 7);
    // Column 6 is column 1 of the second block, because the first block takes columns 0 to 4; the
    // rn4 row there starts at 9, which gives 10.
    EXPECT_EQ(maf.getAssemblyPosition(6, "rn4"), 10);

    EXPECT_EQ(maf.getAssemblyRowId(1, "mm8"), 2u);  // absent: the row count
    // Absence is told in two ways: the row lookup answers with the row count, whereas start and
    // position lookups answer -1. A caller must test for the one that belongs to the call it
    // makes.
    EXPECT_EQ(maf.getChromStart(1, "mm8"), -1);
    EXPECT_EQ(maf.getChromStart(1, "rn4"), 9);
    EXPECT_EQ(maf.getAssemblyPosition(6, "mm8"), -1);
    // Gathered once per block for many columns: the same positions, with gaps, gap-free rows,
    // and a block without the assembly.
    for (const char* assembly : {"hg18", "mm8", "rn4", "zz"}) {
        // "zz" occurs in no block, so for it the gathered rows hold nothing to find, and the
        // answers still have to agree with the plain lookup.
        const MAFAlignment::AssemblyRows rows = maf.getAssemblyRows(assembly);
        for (int col = 0; col < 8; ++col)
            EXPECT_EQ(maf.getAssemblyPosition(col, assembly, rows),
                      maf.getAssemblyPosition(col, assembly))
                << assembly << " " << col;
    }
    EXPECT_EQ(maf.getAssemblyPosition(2, "mm8", maf.getAssemblyRows("mm8")), 22);
    // Without a list of assemblies the slice has one character per row of the column's block, so
    // its length changes from block to block.
    EXPECT_EQ(maf.getSlice(6), "GA");
    // With a list, an assembly the block lacks is filled in as a gap: mm8 has no row in the second
    // block. The slice thus has as many characters as assemblies asked for, and slices of
    // different blocks can be compared.
    EXPECT_EQ(maf.getSlice(6, {"mm8", "rn4"}), "-A");
    EXPECT_EQ(maf.getSlice(1, {"hg18", "mm8", "zz"}), "-C-");
    EXPECT_EQ(maf.getCommonAssemblies(0, 1), (std::set<std::string>{"hg18", "rn4"}));
    // A block without the assembly adds as many gaps as it has columns, three here, so the
    // generated sequence has the total length of 8 and its indices are column ids.
    EXPECT_EQ(maf.generateAssemblySequence("mm8"), "ACGTT---");
    EXPECT_EQ(maf.generateAssemblySequence("hg18"), "A--CGGGG");
}

TEST(MAFAlignmentDeathTest, RowNamesNeedTwoWords) {
    MAFAlignment maf;
    // The whole call of build sits inside the check because it is what ends the process; the
    // parent's alignment stays empty. A row name must be exactly the assembly and its start, since
    // later lookups take these two words apart.
    EXPECT_EXIT(build(maf, {{{"hg18 100 x", "AC"}}}), ::testing::ExitedWithCode(1),
                "Alignment parsing error: expected two words in sequence name: hg18 100 x");
}

TEST(MAFAlignment, AssemblyHashesSortAndKeepRepeats) {
    MAFAlignment maf;
    build(maf, {{{"mm8 1", std::string(10, 'A')}, {"hg18 1", std::string(10, 'A')},
                 {"mm8 50", std::string(10, 'A')}},
                {{"hg18 20", std::string(5, 'A')}, {"rn4 1", std::string(5, 'A')},
                 {"mm8 3", std::string(5, 'A')}},
                {{"mm8 90", std::string(7, 'A')}, {"hg18 40", std::string(7, 'A')},
                 {"mm8 70", std::string(7, 'A')}}});
    // The key joins the assembly names in sorted order, whatever the row order: mm8, hg18, mm8
    // becomes hg18_mm8_mm8. Repeats stay, so a block with two mm8 rows has another key than a
    // block with one.
    EXPECT_EQ(maf.getAlignmentAssembliesHash(0), "hg18_mm8_mm8");
    // A name counts as common as often as both blocks have it. Block 0 has mm8 twice and block 1
    // once, so it appears once, and rn4, which only block 1 has, drops out.
    EXPECT_EQ(maf.getCommonAssembliesHash(0, 1), "hg18_mm8");
    EXPECT_EQ(maf.getAssemblyRowId(0, "mm8"), 2u);  // the last row of a repeated assembly
    EXPECT_EQ(maf.getChromStart(0, "mm8"), 50);
    // Blocks with the same key add up their column counts: blocks 0 and 2 share hg18_mm8_mm8 and
    // give 10 + 7 = 17, and block 1 stands alone with 5.
    const std::map<std::string, unsigned long> lengths = maf.countAssembliesHashLengths();
    EXPECT_EQ(lengths, (std::map<std::string, unsigned long>{{"hg18_mm8_mm8", 17},
                                                             {"hg18_mm8_rn4", 5}}));

    MAFAlignment other;
    build(other, {{{"rn4 1", "AC"}, {"canFam2 2", "AC"}}});
    EXPECT_EQ(maf.getCommonAssembliesHash(1, other, 0), "rn4");
    // Block 0 holds only mm8 and hg18, and the other block rn4 and canFam2. With nothing in common
    // there is no key, and the call ends the process instead of returning an empty string.
    EXPECT_EXIT(maf.getCommonAssembliesHash(0, other, 0), ::testing::ExitedWithCode(1),
                "Internal error: could not compute hash for common assemblies between alignment "
                "blocks.");
}

TEST(MAFAlignment, ReferencePositionsToColumnIds) {
    MAFAlignment maf;
    build(maf, {{{"hg18 100", std::string(50, 'A')}}, {{"hg18 200", std::string(10, 'C')}}});
    // The first block covers positions 100 to 149 as columns 0 to 49, and the second starts at
    // position 200 as column 50. Position 205 is therefore 50 + (205 - 200) = 55.
    struct Case { int position, col; } cases[] = {{100, 0}, {101, 1}, {149, 49}, {200, 50},
                                                   {205, 55}, {209, 59}};
    for (const Case& c : cases)
        EXPECT_EQ(maf.convertAssemblyPositionToColumnId(c.position), c.col) << c.position;
    EXPECT_EQ(maf.getRefAssemblyBegin(), 100);
    // The end is exclusive: the last block starts at 200 and has 10 residues, so the last covered
    // position is 209 and the end is 210.
    EXPECT_EQ(maf.getRefAssemblyEnd(), 210);
    EXPECT_EQ(maf.getRefChromStarts(), (std::vector<int>{100, 200}));

    // Positions no block covers give no column inside a block.
    for (int position : {150, 199, 210, 500}) {
        // For an uncovered position the contract is only that the answer is no column of the
        // alignment, either negative or at least the total length of 60. Callers must check the
        // range before they use it as a column.
        const int col = maf.convertAssemblyPositionToColumnId(position);
        EXPECT_TRUE(col < 0 || col >= maf.getTotalLength()) << position << " -> " << col;
    }

    testing::internal::CaptureStdout();
    // A position before the first block is treated differently from one in a hole or past the end:
    // it ends the process. Position 99 is one below the reference's first position.
    EXPECT_EXIT(maf.convertAssemblyPositionToColumnId(99), ::testing::ExitedWithCode(1),
                "Severe internal error encountered in convertAssemblyPositionToColumnIdSlow");
    testing::internal::GetCapturedStdout();
}

TEST(MAFAlignment, GappedReferenceRowsCountResiduesOnly) {
    MAFAlignment maf;
    build(maf, {{{"hg18 100", "AC--GT"}, {"mm8 1", "ACGTGT"}}});
    // In "AC--GT" from 100 the letters stand at columns 0, 1, 4 and 5. Columns 2, 3 and 4 all have
    // the position 102, and the conversion settles on the leftmost, which is a gap; 103 belongs to
    // column 5 alone. Going from position to column and back thus keeps the position, but the
    // column need not hold a residue.
    EXPECT_EQ(maf.convertAssemblyPositionToColumnId(101), 1);
    EXPECT_EQ(maf.convertAssemblyPositionToColumnId(102), 2);  // the walk's answer after a gap
    EXPECT_EQ(maf.convertAssemblyPositionToColumnId(103), 5);
}

// The conversion has two forms, one that finds the reference rows itself and one that is given
// them. The blocks cover a long gap-free row, a row with gaps, a block with the reference in its
// second row and a block of one column.
TEST(MAFAlignment, ConversionWithTheReferenceRowsAnswersAsTheWalk) {
    MAFAlignment maf;
    build(maf, {{{"hg18 100", std::string(70, 'A')}, {"mm8 1", std::string(70, 'C')}},
                {{"hg18 170", "AC--GT-A"}, {"mm8 80", "ACGTGTAA"}},
                {{"mm8 300", "GGG"}, {"hg18 200", "TTTT"}},
                {{"hg18 230", "C"}}});
    // The rows are gathered once and reused for all positions, which is right only as long as the
    // blocks do not change.
    const MAFAlignment::AssemblyRows reference = maf.getAssemblyRows("hg18");
    for (int verbose : {0, 2, 3}) {
        maf.setVerbose(verbose);
        // The range also runs through positions no block covers: 175 to 199, 204 to 229 and 231 to
        // 239. The gapped row has five letters and so ends at 174.
        for (int position = 100; position < 240; ++position) {
            testing::internal::CaptureStdout();
            const int walked = maf.convertAssemblyPositionToColumnId(position);
            // What the first form prints is compared too, so both have to report the same things
            // at each verbosity, not just return the same column.
            const std::string walkOutput = testing::internal::GetCapturedStdout();
            testing::internal::CaptureStdout();
            EXPECT_EQ(maf.convertAssemblyPositionToColumnId(position, reference), walked)
                << position;
            EXPECT_EQ(testing::internal::GetCapturedStdout(), walkOutput) << position;
        }
    }
}

TEST(MAFAlignment, CollapseOntoAnAssembly) {
    MAFAlignment maf;
    build(maf, {{{"hg18 1", "AC-GT"}, {"mm8 1", "A-TGT"}}, {{"mm8 9", "A-A"}}});
    testing::internal::CaptureStdout();
    // Collapsing drops the columns in which the named assembly has a gap. For hg18 "AC-GT" that is
    // column 2, so mm8 "A-TGT" loses its T and becomes "A-GT"; the gap mm8 has in column 1 stays.
    maf.collapseAssembly("hg18");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "# Warning: could not collapse alignment 2 because assembly not found: hg18\n");
    EXPECT_EQ(maf[0].getSequences(), (std::vector<std::string>{"ACGT", "A-GT"}));
    // A block without the assembly is left as it is and named in a warning, counted from 1; it is
    // not removed.
    EXPECT_EQ(maf[1].getSequences(), (std::vector<std::string>{"A-A"}));
    // The lengths and column starts are already refreshed when the call returns: 4 + 3 = 7
    // columns, with the second block now starting at 4 instead of 5.
    EXPECT_EQ(maf.getTotalLength(), 7);
    EXPECT_EQ(maf.getColStarts(), (Vec<int>{0, 4}));
}

TEST(MAFAlignment, AppendAndShiftStarts) {
    MAFAlignment first, second;
    build(first, plainBlocks({5, 3, 4}));
    build(second, plainBlocks({4, 6}, 1000));
    EXPECT_EQ(first.convertAssemblyPositionToColumnId(105), 5);  // fills the reference cache
    // The offset moves the reference along to lie behind the first alignment, so that positions of
    // the two cannot collide after the append: 1000 and 1004 become 2000 and 2004.
    second.addChromStartOffset(1000, "hg18");
    // Although only hg18 is named, the mm8 row moves by the same amount, from 1011 to 2011.
    EXPECT_EQ(second.getChromStarts()[1], (Vec<int>{2004, 2011}));
    EXPECT_EQ(second.getRefChromStarts(), (std::vector<int>{2000, 2004}));
    first.append(second);
    // Taking the offset back afterwards restores the second alignment without touching the blocks
    // already appended, as the check of the first alignment's block 3 below shows.
    second.addChromStartOffset(-1000, "hg18");
    EXPECT_EQ(second.getChromStarts()[0], (Vec<int>{1000, 1007}));
    EXPECT_EQ(second.getChromStarts()[1], (Vec<int>{1004, 1011}));

    EXPECT_EQ(first.size(), 5u);
    EXPECT_EQ(first.getTotalLength(), 22);
    // The appended blocks go on from the 12 columns already there: the first starts at 12 and the
    // second at 12 + 4 = 16.
    EXPECT_EQ(first.getColStarts(), (Vec<int>{0, 5, 8, 12, 16}));
    EXPECT_EQ(first.getChromStarts()[3], (Vec<int>{2000, 2007}));  // copies keep the shift
    EXPECT_EQ(first.getAssemblyRowId(4, "mm8"), 1u);
    EXPECT_EQ(first.getAlignmentId(17), 4);
    EXPECT_EQ(first.getRefChromStarts().size(), 3u);  // stale until asked for
    // Column 17 is column 1 of the last block, whose shifted reference row starts at 2004. This
    // lookup is right even while the list of reference starts is still the old one.
    EXPECT_EQ(first.getAssemblyPosition(17, "hg18"), 2005);
    EXPECT_EQ(first.convertAssemblyPositionToColumnId(2004), 16);  // the cache is rebuilt
    EXPECT_EQ(first.getRefChromStarts().size(), 5u);
}

TEST(MAFAlignment, ShiftReachesTheLargestPosition) {
    MAFAlignment maf;
    // hg18 starts at INT_MAX - 20 and mm8 at INT_MAX - 13. With 5 residues and a shift of 8, mm8
    // ends at INT_MAX - 13 + 8 + 5 = INT_MAX, the largest end an int can hold. The limit is thus
    // set by the row furthest on, not by the named one.
    build(maf, plainBlocks({5}, INT_MAX - 20));  // mm8 starts 7 behind hg18
    maf.addChromStartOffset(8, "hg18");           // mm8 then ends at INT_MAX
    EXPECT_EQ(maf.getChromStarts()[0], (Vec<int>{INT_MAX - 12, INT_MAX - 5}));
    // The way back goes to the other limit: hg18 lands exactly on position 0, which is still
    // allowed.
    maf.addChromStartOffset(-(INT_MAX - 12), "hg18");
    EXPECT_EQ(maf.getChromStarts()[0], (Vec<int>{0, 7}));
}

TEST(MAFAlignmentDeathTest, ShiftPastThePositionRangeIsRefused) {
    // A shift of 9 puts the mm8 end at 2147483634 + 9 + 5 = 2147483648, one too many. With INT_MAX
    // it is the hg18 row that is reported, and the negative offset would take hg18 to -1. The
    // message gives the start as it was before the shift.
    struct Case { int offset; std::string message; } cases[] = {
        {9, "the block at 2147483634 would end past position 2147483647"},  // one past
        {INT_MAX, "the block at 2147483627 would end past position 2147483647"},
        {-(INT_MAX - 20) - 1, "the block at 2147483627 would start before position 0"},
    };
    for (const Case& c : cases) {
        MAFAlignment maf;
        build(maf, plainBlocks({5}, INT_MAX - 20));
        maf.setInputName("second.maf");
        // The caret ties the message to the very beginning of standard error, so nothing may be
        // printed there before it.
        EXPECT_EXIT(maf.addChromStartOffset(c.offset, "hg18"), ::testing::ExitedWithCode(1),
                    "^Positions of alignment second.maf cannot be shifted by " +
                        std::to_string(c.offset) + ": " + c.message)
            << c.offset;
    }
}

TEST(MAFAlignment, ExtractReferenceSequence) {
    MAFAlignment maf;
    build(maf, {{{"hg18 100", "ACGTA"}, {"mm8 1", "TTTTT"}}, {{"hg18 105", "GGC"}}});
    // Both bounds are inclusive, so equal bounds give one residue.
    EXPECT_EQ(maf.extractAssemblySequence(102, 102), "G");
    EXPECT_EQ(maf.extractAssemblySequence(100, 107), "ACGTAGGC");
    // The range crosses the block border: positions 103 and 104 give TA from the first block, 105
    // and 106 give GG from the second.
    EXPECT_EQ(maf.extractAssemblySequence(103, 106), "TAGG");
    EXPECT_EQ(maf.getRefAssemblyEnd(), 108);
    // The end of 108 is exclusive, so 108 itself can no longer be asked for, while 107 in the call
    // above is fine.
    EXPECT_EXIT(maf.extractAssemblySequence(100, 108), ::testing::ExitedWithCode(1),
                "Internal error: last position is greater than largest defined assembly "
                "coordinate");
    EXPECT_EXIT(maf.extractAssemblySequence(99, 100), ::testing::ExitedWithCode(1),
                "Internal error: start position is smaller than smallest defined assembly "
                "coordinate");
    // The second argument is a regular expression, hence the escaped parentheses around L108.
    EXPECT_EXIT(maf.extractAssemblySequence(101, 100), ::testing::ExitedWithCode(1),
                "Internal error \\(L108\\): Start position has to be smaller or equal stop "
                "position");
}

TEST(MAFAlignment, CharacterCountIsRowsTimesLength) {
    MAFAlignment maf;
    build(maf, {{{"hg18 1", std::string(10, 'A')}, {"mm8 1", std::string(10, 'A')},
                 {"rn4 1", std::string(10, 'A')}},
                {{"hg18 20", "ACGT"}, {"a 1", "ACGT"}, {"b 1", "ACGT"}, {"c 1", "ACGT"},
                 {"d 1", "ACGT"}}});
    // Each block counts rows times columns, gaps or not: 3 * 10 + 5 * 4 = 50.
    EXPECT_EQ(maf.computeCharacterCount(), 50u);
}

TEST(MAFAlignment, DuplicateStartsKeepTheHigherScore) {
    struct Case {
        std::vector<double> scores;
        std::vector<double> kept;
        unsigned long removed;
    } cases[] = {
        {{10, 20}, {20}, 1},
        {{20, 10}, {20}, 1},
        {{5, 5}, {5}, 1},
        {{3, 1, 2}, {3}, 2},  // a second pass finds the pair that the first one left
    };
    for (const Case& c : cases) {
        // This test does without build: start column and score are set on each block directly, and
        // the removal works from these alone, without an index.
        MAFAlignment maf;
        for (double score : c.scores) {
            SimpleSequenceAlignment block;
            block.addSequence("AC", "hg18 100");
            block.setReferenceSequenceStartCol(100);
            block.setScore(score);
            maf.push_back(block);
        }
        // A block with another start stands behind the duplicates and has to survive as the last
        // one, which shows that the removal stops at the border of a group of equal starts.
        SimpleSequenceAlignment later;
        later.addSequence("AC", "hg18 300");
        later.setReferenceSequenceStartCol(300);
        maf.push_back(later);
        // The return value counts the blocks removed. For scores 3, 1, 2 that is two, with 3 kept;
        // for the tie 5, 5 one of them goes, so equal scores do not leave both in place.
        EXPECT_EQ(maf.removeDuplicateStartIdBlocks(), c.removed);
        ASSERT_EQ(maf.size(), c.kept.size() + 1);
        for (size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ(maf[i].getScore(), c.kept[i]);
        EXPECT_EQ(maf.back().getReferenceSequenceStartCol(), 300u);
    }
}

TEST(MAFAlignment, PruneOverlappingCutsTheEarlierBlock) {
    MAFAlignment maf;
    maf.setVerbose(0);
    // The first block covers 100 to 149 and runs into the second, which starts at 140. The second
    // ends at 140 + 60 = 200, exactly where the third starts, and touching is no overlap.
    const unsigned long starts[] = {100, 140, 200};
    const int lengths[] = {50, 60, 5};
    for (int i = 0; i < 3; ++i) {
        SimpleSequenceAlignment block;
        block.addSequence(std::string(lengths[i], 'A'), "hg18 " + std::to_string(starts[i]));
        block.setReferenceSequenceStartCol(starts[i]);
        maf.push_back(block);
    }
    EXPECT_EQ(maf.countOverlapping(), 1u);
    EXPECT_EQ(maf.pruneOverlapping(), 1u);
    // The earlier block loses its tail, so it keeps 140 - 100 = 40 columns, and the later one
    // stays whole. The blocks have to be in order of their starts for this.
    EXPECT_EQ(maf[0].getLength(), 40u);
    EXPECT_EQ(maf[1].getLength(), 60u);
    EXPECT_EQ(maf.countOverlapping(), 0u);
}

// ---------------------------------------------------------------- reading

namespace {

// Reads a MAF or FASTA text the way a run does.
void readText(MAFAlignment& maf, const std::string& text, int verbose = 0,
              unsigned long blockMin = 0, unsigned long blockMax = 0) {
    // Verbosity is set before the read, as the reader prints its progress while it works. A limit
    // of 0 for the block range means no limit, and the empty regions filter nothing out.
    std::istringstream is(text);
    maf.setVerbose(verbose);
    maf.read(is, BEDRegions(), blockMin, blockMax);
}

// The size is passed separately and not counted from the text, so that a test can write rows whose
// size field and letters disagree.
std::string row(const std::string& name, int start, int size, char strand, int sourceSize,
                const std::string& text) {
    return "s " + name + " " + std::to_string(start) + " " + std::to_string(size) + " " +
           strand + " " + std::to_string(sourceSize) + " " + text + "\n";
}

// A block of n rows (hg18 first) starting at start on the reference.
std::string block(int rows, int start, double score = 0, const std::string& text = "ACGT") {
    // There are names for six rows, so rows must not be above 6. The first row takes the given
    // start and the others stand at 7, which makes the blocks differ on the reference only. The
    // size is the length of the text, so a text with gaps would give a size that does not match
    // its letters.
    std::ostringstream os;
    os << "a score=" << score << "\n";
    const char* names[] = {"hg18.chr1", "mm8.chr2", "rn4.chr3", "canFam2.chr4", "bosTau2.chr5",
                           "galGal3.chr6"};
    for (int i = 0; i < rows; ++i)
        os << row(names[i], i == 0 ? start : 7, static_cast<int>(text.size()), '+', 1000, text);
    return os.str();
}

// A block without the reference would show up as -1 in this list, so comparing it also checks that
// each block kept has a reference row.
std::vector<int> refStarts(const MAFAlignment& maf) {
    std::vector<int> starts;
    for (size_t b = 0; b < maf.size(); ++b)
        starts.push_back(maf.getChromStart(static_cast<int>(b), maf.getRefAssembly()));
    return starts;
}

}  // namespace

TEST(MAFAlignmentRead, StrandModesOrientReferenceRows) {
    // The first block has its reference on the minus strand, with a lower-case letter and a gap in
    // the other row, so that turning, upper-casing and gap handling are seen together.
    const std::string text = "##maf version=1\na score=1\n" +
                             row("hg18.chr1", 10, 5, '-', 100, "ACgTA") +
                             row("mm8.chr2", 20, 4, '+', 200, "AC-TA") + "\na score=2\n" +
                             row("hg18.chr1", 50, 4, '+', 100, "GGCA") +
                             row("mm8.chr2", 30, 4, '+', 200, "GGCA");
    // Mode 1 turns blocks until the reference is on plus, mode 0 leaves them alone, and -1 turns
    // them until it is on minus. In mode -1 the plus block moves to 100 - 50 - 4 = 46. The blocks
    // are sorted by the resulting start, so the minus block is at index 1 with start 85 but at
    // index 0 with start 10.
    struct Case {
        int strandMode;
        std::vector<int> hg18Starts;
        std::vector<std::string> minusBlock;  // rows of the block read from the "-" lines
        int minusIndex;
    } cases[] = {
        {1, {50, 85}, {"TACGT", "TA-GT"}, 1},   // start 100 - 10 - 5
        {0, {10, 50}, {"ACGTA", "AC-TA"}, 0},   // kept, counted on the minus strand
        {-1, {10, 46}, {"ACGTA", "AC-TA"}, 0},  // the "+" block turns instead
    };
    for (const Case& c : cases) {
        MAFAlignment maf;
        maf.setRefAssembly("hg18");
        maf.setStrandMode(c.strandMode);
        readText(maf, text);
        EXPECT_EQ(refStarts(maf), c.hg18Starts) << c.strandMode;
        EXPECT_EQ(maf[c.minusIndex].getSequences(), c.minusBlock) << c.strandMode;
    }
    MAFAlignment turned;
    turned.setRefAssembly("hg18");
    readText(turned, text);
    // No mode is set here, so the default of 1 applies. Turning a block reverses all its rows,
    // each within its own source length: mm8 goes from 20 to 200 - 20 - 4 = 176.
    EXPECT_EQ(turned.getChromStart(1, "mm8"), 176);  // the other rows turn with it
    EXPECT_EQ(turned.getRefAssemblyChrom(), "chr1");
    EXPECT_EQ(turned.getRefAssemblyTotLength(), 100);
}

TEST(MAFAlignmentDeathTest, UnknownStrandMode) {
    MAFAlignment maf;
    maf.setRefAssembly("hg18");
    // The setter takes the value without complaint; it is the read that refuses it, which is why
    // only the read stands inside the check.
    maf.setStrandMode(2);
    EXPECT_EXIT(readText(maf, block(2, 10)), ::testing::ExitedWithCode(1), "Unknown strand mode!");
}

TEST(MAFAlignmentRead, ReferenceComesFromTheFirstBlockEvenBeforeTheRange) {
    const std::string text = "##maf version=1\na score=0\n" + row("mm8.chr7", 100, 3, '+', 1000, "ACG") +
                             row("hg18.chr1", 5, 3, '+', 500, "ACG") + "a score=0\n" +
                             row("hg18.chr1", 10, 3, '+', 500, "TTT") + "a score=0\n" +
                             row("mm8.chr7", 200, 2, '+', 1000, "GG") +
                             row("rn4.chr1", 1, 2, '+', 9, "GG");
    MAFAlignment maf;
    testing::internal::CaptureStdout();
    // A lower limit of 1 leaves out the first block, yet the reference is still taken from that
    // block's first row.
    readText(maf, text, 0, 1, 0);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("# Since no reference assembly was specified, using assembly of first "
                          "found sequence as reference assembly: mm8 chromosome: chr7 1000\n"),
              std::string::npos);
    EXPECT_EQ(maf.getRefAssembly(), "mm8");
    ASSERT_EQ(maf.size(), 1u);  // block 1 is before the range, block 2 lacks mm8
    EXPECT_EQ(refStarts(maf), (std::vector<int>{200}));
    // hg18 is not listed, although the text holds it twice: only the rows of kept blocks count
    // towards the assemblies.
    EXPECT_EQ(maf.getAssemblies(), (std::set<std::string>{"mm8", "rn4"}));
}

TEST(MAFAlignmentRead, BlockAfterASmallBlockIsRead) {
    MAFAlignment maf;
    maf.setRefAssembly("hg18");
    maf.setSeqMin(3);
    // The first block has two rows, fewer than the three asked for. The reader must drop it
    // without swallowing the header of the block that follows directly, since there is no empty
    // line between them.
    readText(maf, "##maf version=1\n" + block(2, 10) + block(5, 20) + block(5, 30));
    EXPECT_EQ(refStarts(maf), (std::vector<int>{20, 30}));
    EXPECT_EQ(maf.getTotalLength(), 8);
    EXPECT_EQ(maf.getAssemblies().size(), 5u);
}

TEST(MAFAlignmentRead, CleanUpSortsRemovesDuplicateStartsAndPrunesOverlaps) {
    MAFAlignment maf;
    maf.setRefAssembly("hg18");
    // The steps depend on each other: sorting brings the two blocks at 100 together, the removal
    // keeps the one with score 20, and only then is it cut from 50 to 40 columns, because the next
    // block starts at 140. That leaves 40 + 60 + 5 = 105 columns.
    const std::string text = "##maf version=1\n" + block(2, 140, 1, std::string(60, 'C')) +
                             block(2, 100, 10, std::string(50, 'G')) +
                             block(2, 100, 20, std::string(50, 'T')) + block(2, 300, 5, "ACGTA");
    testing::internal::CaptureStdout();
    readText(maf, text, 1);
    const std::string output = testing::internal::GetCapturedStdout();
    for (const char* line :
         {"# MAF blocks are not sorted in order of start residue indices of reference sequence. "
          "Starting to sort ... \n",
          "# Removed 1 MAF blocks because of identical start indices.\n",
          "# Pruning MAF block (first)1 to new length: 40\n",
          "# Read 3 alignment blocks with a total number of 105 columns.\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line;
    EXPECT_EQ(refStarts(maf), (std::vector<int>{100, 140, 300}));
    EXPECT_EQ(maf[0].getSequence(0), std::string(40, 'T'));  // the score 10 block went
    EXPECT_EQ(maf.getColStarts(), (Vec<int>{0, 40, 100}));
    // The index is built after the clean-up: position 142 is column 2 of the second block, which
    // starts at column 40.
    EXPECT_EQ(maf.convertAssemblyPositionToColumnId(142), 42);
}

TEST(MAFAlignmentRead, ReferenceGapsAreRemoved) {
    MAFAlignment maf;
    maf.setRefAssembly("hg18");
    // Column 2 is a gap in the reference and goes from all rows: "ACTG-" loses its T, and "AC-GG"
    // loses a gap of its own. After that a reference position is simply the start plus the column
    // within the block.
    readText(maf, "##maf version=1\na score=1\n" + row("hg18.chr1", 100, 4, '+', 900, "ac-gT") +
                      row("mm8.chr2", 7, 4, '+', 900, "ACTG-") +
                      row("rn4.chr3", 7, 4, '+', 900, "AC-GG"));
    EXPECT_EQ(maf[0].getSequences(), (std::vector<std::string>{"ACGT", "ACG-", "ACGG"}));
    EXPECT_EQ(maf.getTotalLength(), 4);
    EXPECT_EQ(maf.getAssemblyPosition(2, "hg18"), 102);
    // The names are rewritten to assembly and start; the chromosome is no longer part of them.
    EXPECT_EQ(maf[0].getNames(), (std::vector<std::string>{"hg18 100", "mm8 7", "rn4 7"}));
}

TEST(MAFAlignmentRead, PruneAfterDropsRepeatedTexts) {
    const std::string text = "##maf version=1\na score=3\n" + row("hg18.chr1", 10, 4, '+', 100, "ACGT") +
                             row("mm8.chr2", 10, 4, '+', 100, "ACGT") +
                             row("rn4.chr3", 10, 4, '+', 100, "ACGT") +
                             row("dog.chr4", 10, 4, '+', 100, "ACGT") +
                             row("cat.chr5", 10, 4, '+', 100, "acgt");  // another text as read
    // A value of 0 turns the pruning off. With 2, the first two rows that share a text stay and
    // further ones are dropped, here rn4 and dog. The cat row survives since texts are compared
    // before they are put in upper case.
    struct Case { unsigned long pruneAfter; std::vector<std::string> rows; } cases[] = {
        {0, {"hg18 10", "mm8 10", "rn4 10", "dog 10", "cat 10"}},
        {2, {"hg18 10", "mm8 10", "cat 10"}},
    };
    for (const Case& c : cases) {
        MAFAlignment maf;
        maf.setRefAssembly("hg18");
        maf.setPruneAfter(c.pruneAfter);
        readText(maf, text);
        EXPECT_EQ(maf[0].getNames(), c.rows) << c.pruneAfter;
    }
}

TEST(MAFAlignmentRead, RowNamesSplitAtDots) {
    MAFAlignment maf;
    maf.setRefAssembly("hg18");
    // The assembly ends at the first dot, so what follows may hold further dots, as in
    // chr1.random.
    readText(maf, "##maf version=1\na score=3\n" + row("hg18.chr1", 10, 4, '+', 100, "ACGT") +
                      row("panTro2.chr1.random", 55, 4, '+', 100, "ACGA"));
    EXPECT_EQ(maf.getAssemblies(), (std::set<std::string>{"hg18", "panTro2"}));
    EXPECT_EQ(maf.getChromStart(0, "panTro2"), 55);

    MAFAlignment noDot;
    noDot.setRefAssembly("hg18");
    EXPECT_EXIT(readText(noDot, "##maf version=1\na score=3\n" + row("hg18", 10, 4, '+', 100, "ACGT")),
                ::testing::ExitedWithCode(1), "No assembly defined in alignment with sequence hg18");
}

TEST(MAFAlignmentRead, BlockRangeCountsBlocksFromOne) {
    const std::string text = "##maf version=1\n" + block(2, 10) + block(2, 20) + block(2, 30);
    MAFAlignment maf;
    maf.setRefAssembly("hg18");
    // The lower limit is exclusive and the upper one inclusive: 1 and 2 leave block 2 alone.
    readText(maf, text, 0, 1, 2);
    EXPECT_EQ(refStarts(maf), (std::vector<int>{20}));
}

TEST(MAFAlignmentReadDeathTest, NoBlockLeftNamesWhatTheTextHolds) {
    // The two blocks hold three rows and two rows, so hg18 and mm8 are counted twice and rn4 once;
    // this summary closes several of the messages below.
    const std::string two = "##maf version=1\n" + block(3, 10) + block(2, 20);
    const std::string holds =
        "It holds 2 blocks of at most 3 rows; assemblies \\(blocks\\): hg18 \\(2\\), mm8 "
        "\\(2\\), rn4 \\(1\\)\n$";
    // The cases follow the reasons a read can end with nothing: no block at all, all outside the
    // range, an absent reference, too few rows. In the last case no single reason holds, as the
    // first block has three rows but no dm3 and the second has dm3 but two rows, so the message
    // names both conditions.
    struct Case {
        std::string text, reference;
        unsigned long seqMin, blockMin;
        std::string message;
    } cases[] = {
        {"##maf version=1\n", "hg18", 1, 0, "it holds no block \\(no line starting with \"a\"\\); "
                                          "is it in MAF format\\?\n$"},
        {two, "hg18", 1, 2, "none of its 2 blocks lies in the range of --block-min and "
                            "--block-max\\. " + holds},
        {two, "dm3", 1, 0, "the reference assembly dm3 \\(option -a\\) is in none of its 2 "
                           "blocks\\. " + holds},
        {two, "hg18", 4, 0, "its blocks hold at most 3 rows, fewer than the 4 that option -s asks "
                            "for\\. " + holds},
        {"##maf version=1\n" + block(3, 10) + "a score=0\n" + row("dm3.chr2", 5, 4, '+', 900, "ACGT") +
             row("hg18.chr1", 20, 4, '+', 1000, "ACGT"),
         "dm3", 3, 0, "no block that holds dm3 and at least 3 rows \\(option -s\\) passes"},
    };
    for (const Case& c : cases) {
        MAFAlignment maf;
        maf.setRefAssembly(c.reference);
        maf.setSeqMin(c.seqMin);
        maf.setInputName("x.maf");
        EXPECT_EXIT(readText(maf, c.text, 0, c.blockMin, 0), ::testing::ExitedWithCode(1),
                    "^Error in alignment file x.maf: no alignment block is left to search: " +
                        c.message)
            << c.reference << " -s " << c.seqMin;
    }
}

TEST(MAFAlignmentRead, BlocksWithoutTheReferenceAreDroppedWithoutADump) {
    MAFAlignment maf;
    maf.setRefAssembly("rn4");
    std::ostringstream messages;
    maf.setMessageStream(messages);
    // The first block has only hg18 and mm8 and so is dropped; the second holds rn4 in its third
    // row. At verbosity 1 the dropped block must not be reported as if it were damaged.
    readText(maf, "##maf version=1\n" + block(2, 10) + block(3, 20), 1);
    EXPECT_EQ(maf.size(), 1u);
    EXPECT_EQ(messages.str().find("No strand direction"), std::string::npos) << messages.str();
    EXPECT_EQ(messages.str().find("Could not find"), std::string::npos) << messages.str();
}

TEST(MAFAlignmentRead, BlockMaxLeavesTheRestOfTheTextUnread) {
    // Block 3 is corrupt (a row name without an assembly), and so is the line after it.
    const std::string text = "##maf version=1\n" + block(2, 10) + block(2, 20) + "a score=0\n" +
                             row("hg18", 30, 4, '+', 1000, "ACGT") + "no MAF line\n";
    struct Case {
        unsigned long blockMin, blockMax;
        std::vector<int> starts;
    } cases[] = {{0, 1, {10}}, {0, 2, {10, 20}}, {1, 2, {20}}};
    for (const Case& c : cases) {
        // The stream is kept outside readText so that what the reader left in it can be looked at
        // afterwards.
        std::istringstream is(text);
        MAFAlignment maf;
        maf.setRefAssembly("hg18");
        maf.read(is, BEDRegions(), c.blockMin, c.blockMax);
        EXPECT_EQ(refStarts(maf), c.starts) << "blocks " << c.blockMin << " to " << c.blockMax;
        // Takes everything still unread. The stray last line has to be in it, which shows that
        // reading stopped near the upper limit and did not run on to the end of the text.
        const std::string rest{std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>()};
        EXPECT_NE(rest.find("no MAF line"), std::string::npos) << "read past block " << c.blockMax;
    }
    MAFAlignment all;  // the tail is indeed refused where it is read
    all.setRefAssembly("hg18");
    EXPECT_EXIT(readText(all, text), ::testing::ExitedWithCode(1), "No assembly defined");
}

TEST(MAFAlignmentRead, HeaderAndCommentLinesOfCommonWriters) {
    // A lone "#" line, bare "a" headers (with and without blanks) and short stray lines.
    const std::string text = "##maf version=1\n#\na\n" + row("hg18.chr1", 10, 4, '+', 100, "ACGT") +
                             row("mm8.chr2", 10, 4, '+', 100, "ACGT") + "xy\na   \n" +
                             row("hg18.chr1", 20, 2, '+', 100, "GG") +
                             row("mm8.chr2", 20, 2, '+', 100, "GG") + "##eof maf\n";
    MAFAlignment maf;
    maf.setRefAssembly("hg18");
    readText(maf, text);
    ASSERT_EQ(maf.size(), 2u);
    // A header without a score gives the block a score of 0, and does so without an error, as
    // opposed to a header with a malformed score.
    EXPECT_EQ(maf[0].getScore(), 0.0);
    // The two blocks have 4 and 2 columns, so neither the stray line between them nor the header
    // with trailing blanks has merged or lost one.
    EXPECT_EQ(maf.getTotalLength(), 6);
}

TEST(MAFAlignmentReadDeathTest, MalformedHeadersAndBlocks) {
    struct Case { std::string text, message; } cases[] = {
        {"a foo\n" + row("hg18.chr1", 10, 4, '+', 100, "ACGT"),
         "Error reading MAF block: Expected line of form: a score=VALUE"},
        {"a score=\n" + row("hg18.chr1", 10, 4, '+', 100, "ACGT"),
         "Error reading MAF block: Expected line of form: a score=VALUE"},
        {"a score=1\ni hg18.chr1 C 0 C 0\n", "Strange: The first MAF block seems to have no sequence data!"},
        {block(2, 10) + "a score=2\n" + row("hg18.chr2", 20, 4, '+', 100, "ACGT"),
         "The MAF blocks of the reference assembly must all correspond to the same chromosome!"},
        {"a score=2\n" + row("hg18.chr1", 20, 4, '+', 0, "ACGT"),
         "line 3: row \"hg18.chr1\": srcSize 0 is below 1"},
    };
    for (const Case& c : cases) {
        MAFAlignment maf;
        maf.setRefAssembly("hg18");
        EXPECT_EXIT(readText(maf, "##maf version=1\n" + c.text), ::testing::ExitedWithCode(1),
                    c.message)
            << c.text;
    }
}

// Every fault names the file and the line as it stands in the file, empty lines counted.
TEST(MAFAlignmentReadDeathTest, CorruptRowsAreRefusedWithFileAndLine) {
    const std::string head =
        "##maf version=1\n\na score=1\n" + row("hg18.chr1", 10, 4, '+', 100, "ACGT");
    const std::string big = "2147483647";
    // The limits are tested from both sides: 2147483644 + 4 is 2147483648, one beyond the largest
    // int. A row's extent is checked twice, by its size field and by its letters: start 97 with
    // size 2 fits into 100, but its four letters do not.
    struct Case { std::string rows, message; } cases[] = {
        {"s mm8.chr2 10 4 + 100\n", "line 5: malformed \"s\" line: a row has 7 fields"},  // cut
        {"s mm8.ch\n", "line 5: malformed \"s\" line: .*this one 2"},  // cut inside the name
        {"s mm8.chr2 10 4 + 100 ACGT x\n", "line 5: malformed .*this one more"},
        {row("mm8.chr2", 10, 3, '+', 100, "ACG"),
         "line 5: row \"mm8.chr2\" is 3 columns long, the rows before it in its block 4"},
        {"s mm8.chr2 10 4 + 100 ACGTA\n", "line 5: row \"mm8.chr2\" is 5 columns long"},
        {"s mm8.chr2 12x 4 + 100 ACGT\n",
         "line 5: row \"mm8.chr2\": start \"12x\" is not a whole number"},
        {"s mm8.chr2 10 4k + 100 ACGT\n", "row \"mm8.chr2\": size \"4k\" is not a whole number"},
        {"s mm8.chr2 10 4 + 100abc ACGT\n", "srcSize \"100abc\" is not a whole number"},
        {"s mm8.chr2 10 4 ? 100 ACGT\n",
         "line 5: row \"mm8.chr2\": strand \"\\?\" is neither \\+ nor -"},
        {"s mm8.chr2 -1 4 + 100 ACGT\n", "start -1 is negative"},
        {"s mm8.chr2 10 -4 + 100 ACGT\n", "size -4 is negative"},
        {"s mm8.chr2 0 0 + 0 ----\n", "srcSize 0 is below 1"},
        {"s mm8.chr2 2147483620 28 + " + big + " ACGT\n",
         "start 2147483620 \\+ size 28 reaches beyond 2147483647, the largest position"},
        {"s mm8.chr2 2147483644 4 + " + big + " ACGT\n",
         "start 2147483644 \\+ size 4 reaches beyond 2147483647"},  // one past the last position
        {"s mm8.chr2 9223372036854775807 4 + 100 ACGT\n",
         "start 9223372036854775807 is beyond 2147483647"},
        {"s mm8.chr2 10 4 + 3000000000 ACGT\n", "srcSize 3000000000 is beyond 2147483647"},
        {"s mm8.chr2 97 4 + 100 ACGT\n", "start 97 \\+ size 4 reaches beyond srcSize 100"},
        {"s mm8.chr2 97 2 + 100 ACGT\n", "start 97 \\+ letters 4 reaches beyond srcSize 100"},
        {"\n#x\n" + row("mm8.chr2", 10, 4, '+', 100, "ACGT"),
         "line 7: \"s\" line outside a block"},  // the comment line ended the block
        {"a score=1x\n" + row("hg18.chr1", 20, 4, '+', 100, "ACGT"),
         "line 5: score \"1x\" is not a number"},
    };
    for (const Case& c : cases) {
        MAFAlignment maf;
        maf.setRefAssembly("hg18");
        maf.setInputName("in.maf");
        // The messages are patterns, so the plus signs, question marks and parentheses in them are
        // escaped, while .* skips the parts a case does not care about.
        EXPECT_EXIT(readText(maf, head + c.rows), ::testing::ExitedWithCode(1),
                    "^Error in alignment file in.maf, .*" + c.message)
            << c.rows;
    }
    // The second alignment of a run also names the file it came from.
    MAFAlignment gapsOnly;
    gapsOnly.setRefAssembly("hg18");
    gapsOnly.setInputName("second.maf");
    EXPECT_EXIT(readText(gapsOnly, "a score=1\n" + row("mm8.chr2", 10, 4, '+', 100, "ACGT") +
                                       row("hg18.chr1", 10, 0, '+', 100, "----")),
                ::testing::ExitedWithCode(1),
                "^Error in alignment file second.maf, line 3: the reference row of this block "
                "\\(hg18.chr1\\) has only gaps");
}

TEST(MAFAlignmentRead, RowsWithinTheLimitsAreRead) {
    const std::string big = "2147483647";
    MAFAlignment maf;
    maf.setRefAssembly("hg18");
    // The last position an int holds, a row of size 0 and a start at 0.
    readText(maf, "a score=1\n" + row("hg18.chr1", 2147483643, 4, '+', 2147483647, "ACGT") +
                      "s mm8.chr2 0 0 + 1 ----\ns rn4.chr3 0 3 - 3 AC.T\n");
    ASSERT_EQ(maf.size(), 1u);
    EXPECT_EQ(maf.getRefAssemblyEnd(), 2147483647);
    EXPECT_EQ(maf.getAssemblyPosition(3, "hg18"), 2147483646);
    EXPECT_EQ(maf.getChromStart(0, "rn4"), 0);
}

TEST(MAFAlignmentRead, SizeFieldThatDisagreesWithTheLettersIsAWarning) {
    MAFAlignment maf;
    maf.setRefAssembly("hg18");
    maf.setInputName("in.maf");
    testing::internal::CaptureStderr();
    // The second row says 5 but "AC-T" has 3 letters. Unlike a malformed field this does not end
    // the run: the row is kept, and the warning goes to standard error, where progress output
    // cannot hide it.
    readText(maf, "a score=1\n" + row("hg18.chr1", 10, 4, '+', 100, "ACGT") +
                      row("mm8.chr2", 10, 5, '+', 100, "AC-T"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning in alignment file in.maf, line 3: row \"mm8.chr2\" has 3 letters, its size "
              "field says 5\n");
    ASSERT_EQ(maf.size(), 1u);
    EXPECT_EQ(maf[0].size(), 2u);
}

namespace {

// A stream whose buffer gives out, one character at a time, the first limit characters of a
// text and then fails as an allocation inside the stream would.
class ExhaustedBuffer : public std::streambuf {
public:
    // The text is copied, so the buffer does not depend on the string it was made from. The
    // counter says how many characters have been given out.
    ExhaustedBuffer(const std::string& text, size_t limit) : text(text), limit(limit), at(0) {}

protected:
    // The stream calls this whenever its get area is used up. That area holds one character, so
    // the call comes for each character and the failure happens at an exact place in the text.
    int_type underflow() override {
        // The limit is tested before the end of the text, so a limit inside the text gives a
        // failure and never an ordinary end of input.
        if (at >= limit) throw std::bad_alloc();
        if (at >= text.size()) return traits_type::eof();
        current = text[at++];
        // The get area points at the member, which must therefore outlive the call; a local
        // variable would leave the stream with dangling pointers. to_int_type keeps a character of
        // value 255 from being taken for the end of input.
        setg(&current, &current, &current + 1);
        return traits_type::to_int_type(current);
    }

private:
    std::string text;
    size_t limit;
    size_t at;
    char current = 0;
};

}  // namespace

// Memory running out inside a line once ended the reading as if the text had ended there.
TEST(MAFAlignmentReadDeathTest, RunningOutOfMemoryIsNoEndOfInput) {
    const std::string text = "##maf version=1\n" + block(2, 10) + "\n" + block(2, 20);
    const size_t limit = text.find("mm8.chr2", text.find("a score", 20));  // in line 8
    struct Case { bool throwing; std::string message; } cases[] = {
        {false, "line 8: this line could not be read \\(out of memory or a read error\\)"},
        {true, "line 8: out of memory while reading the alignment"},  // the stream rethrows
    };
    for (const Case& c : cases) {
        ExhaustedBuffer buffer(text, limit);
        std::istream in(&buffer);
        // A stream catches what its buffer throws and sets its bad bit. Only with this mask does
        // it throw the exception on; otherwise reading just stops, and the reader has to tell the
        // bad bit from the end of the text.
        if (c.throwing) in.exceptions(std::ios::badbit);
        MAFAlignment maf;
        maf.setRefAssembly("hg18");
        maf.setVerbose(0);
        maf.setInputName("in.maf");
        EXPECT_EXIT(maf.read(in, BEDRegions(), 0, 0), ::testing::ExitedWithCode(1),
                    "^Error in alignment file in.maf, " + c.message);
    }
}

TEST(MAFAlignmentRead, MessagesGoToTheGivenStream) {
    MAFAlignment maf;
    std::ostringstream messages;
    maf.setMessageStream(messages);
    testing::internal::CaptureStdout();
    // The text has six lines, two of them empty, and the count says 4: empty lines are not counted
    // in the progress message, unlike in the line numbers of errors.
    readText(maf, "##maf version=1\n\n" + block(2, 10) + "\n", 1);
    // With a message stream set, nothing at all may reach standard output.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(messages.str().rfind("# No reference assembly specified before reading MAF blocks!\n"
                                   "#  Read 4 lines\n",
                                   0),
              0u);
}

TEST(MAFAlignmentRead, CarriageReturnsReadLikeLineFeeds) {
    const std::string text = "##maf version=1\n" + block(3, 10, 2.5) + "\n" + block(2, 30);
    std::string crlf;
    // The sequence text is the last field of a row, so a carriage return left in place would
    // become an extra character of the sequence and make the rows longer.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    MAFAlignment lf, cr;
    lf.setRefAssembly("hg18");
    cr.setRefAssembly("hg18");
    readText(lf, text);
    readText(cr, crlf);
    // Equal sizes are asserted before the loop, because it indexes both alignments with the same
    // number.
    ASSERT_EQ(cr.size(), lf.size());
    EXPECT_EQ(cr.getTotalLength(), lf.getTotalLength());
    for (size_t b = 0; b < lf.size(); ++b) {
        EXPECT_EQ(cr[b].getSequences(), lf[b].getSequences());
        EXPECT_EQ(cr[b].getNames(), lf[b].getNames());
        EXPECT_EQ(cr[b].getScore(), lf[b].getScore());
    }
    EXPECT_EQ(cr.getRefAssemblyTotLength(), 1000);
}

TEST(MAFAlignmentRead, ProgressListsTheLineCountFirst) {
    MAFAlignment maf;
    testing::internal::CaptureStdout();
    readText(maf, "##maf version=1\n\n" + block(2, 10) + "\n", 1);
    // The whole output is compared, not just its start, so an added or reordered line shows. The
    // line count stands before the message on the reference, although that is found near the top
    // of the text.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "# No reference assembly specified before reading MAF blocks!\n"
              "#  Read 4 lines\n"
              "# Since no reference assembly was specified, using assembly of first found "
              "sequence as reference assembly: hg18 chromosome: chr1 1000\n"
              "# Finished readMaf\n"
              "# Read 1 alignment blocks with a total number of 4 columns.\n");
}

TEST(MAFAlignmentReadDeathTest, ProgressIsShownBeforeAnError) {
    MAFAlignment maf;
    maf.setRefAssembly("hg18");
    const std::string text = "##maf version=1\n" + block(2, 10) + "a score=1\n" +
                             row("hg18", 20, 4, '+', 100, "ACGT") + block(2, 40) + block(2, 50);
    // Standard output goes to standard error here, so that the message check sees both.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            readText(maf, text, 1);
        },
        ::testing::ExitedWithCode(1),
        "#  Read 12 lines\n.*No assembly defined in alignment with sequence hg18");
}

TEST(MAFAlignmentRead, FastaInputIsOneBlock) {
    MAFAlignment maf;
    testing::internal::CaptureStdout();
    // FASTA is recognised although the text starts with an empty line. Since the sequences carry
    // no start, each gets 0 as the second word of its name, which gives them the form the index
    // needs.
    readText(maf, "\n>hg18\nACgT\n>mm8\nAC-T\n", 1);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.rfind("# Reading sequences in FASTA format...# Warning: no ChromStart "
                           "property defined in sequence with name hg18\n",
                           0),
              0u);
    ASSERT_EQ(maf.size(), 1u);
    EXPECT_EQ(maf[0].getSequences(), (std::vector<std::string>{"ACGT", "AC-T"}));
    EXPECT_EQ(maf[0].getNames(), (std::vector<std::string>{"hg18 0", "mm8 0"}));
    EXPECT_EQ(maf.getRefAssembly(), "hg18");
    EXPECT_EQ(maf.getAssemblies(), (std::set<std::string>{"hg18", "mm8"}));
    EXPECT_TRUE(maf.validate());

    MAFAlignment described;
    // The start of 0 is added behind the full description, so ">hg18 chimp" ends up with three
    // words and is refused by the same check as a malformed MAF name.
    EXPECT_EXIT(readText(described, ">hg18 chimp\nACGT\n"), ::testing::ExitedWithCode(1),
                "Alignment parsing error: expected two words in sequence name: hg18 chimp 0");
    MAFAlignment named;
    // Naming the reference changes the outcome: FASTA has no chromosome to offer, and this read
    // ends the process, whereas the first one above took its reference from the first sequence.
    named.setRefAssembly("mm8");
    EXPECT_EXIT(readText(named, ">hg18\nACGT\n>mm8\nACGT\n"), ::testing::ExitedWithCode(1),
                "No chrom property defined in alignment: mm8 ");
}

// ---------------------------------------------------------------- real alignments

namespace {

// The macro has to expand to a string literal, and the folder is found relative to it, not to the
// directory the tests are started in.
const std::string DATA = std::string(QUILVEN_SOURCE_DIR) + "/../shared/data/";

// The data folder's contents change between machines; a case whose file is missing is left out.
bool haveFile(const std::string& name) { return InputFile(DATA + name).isOpen(); }

// Reads a file as a run does (plain or gzip through InputFile).
void readFile(MAFAlignment& maf, const std::string& name, const std::string& reference,
              unsigned long seqMin, const BEDRegions& filter = BEDRegions()) {
    // ASSERT_TRUE leaves only this helper, not the test that called it, which would go on with an
    // empty alignment. The tests therefore ask haveFile first.
    InputFile in(DATA + name);
    ASSERT_TRUE(in.isOpen()) << name;
    maf.setVerbose(0);
    maf.setRefAssembly(reference);
    maf.setSeqMin(seqMin);
    maf.read(in, filter, 0, 0);
}

}  // namespace

TEST(MAFAlignmentRealData, ReadingChecksOfTheDataFolder) {
    // The same file appears with different row minimums, because raising the minimum drops blocks:
    // ucsc_mm9_chr10.maf has 21 blocks with at least 6 rows and 10 with at least 10.
    struct Case {
        std::string file, reference;
        unsigned long seqMin;
        size_t blocks;
        int columns;
    } cases[] = {
        {"biopython/ucsc_mm9_chr10.maf", "mm9", 6, 21, 1877},
        // One block on "-", and a size field of 319 for 219 letters: a warning only.
        {"biopython/ucsc_mm9_chr10_bad.maf.gz", "mm9", 6, 21, 1877},
        {"biopython/ucsc_mm9_chr10_big.maf.gz", "mm9", 10, 582, 51911},  // no "#" line first
        {"phast_chr22/chr22.14500000-15500000.maf.gz", "hg17", 3, 850, 157607},  // overlaps
        {"phast_chr22/chr22.14500000-15500000.maf.gz", "hg17", 2, 1413, 218310},  // a duplicate
        {"ztritici/Ztritici_IPO323.chr_21.maf.gz", "Ztritici_IPO323", 6, 588, 113992},
        {"bx-python/test_hg18.maf", "", 10, 2, 137},  // the reference from the first row
        {"bx-python/mm10_chr12_lessspe.maf", "mm10", 6, 5, 96},
        {"bx-python/test_hg18.maf", "hg18", 10, 2, 144},
        {"bx-python/mm8_chr7_tiny.maf", "mm8", 6, 6, 561},
        {"bx-python/dcking_ghp074.maf", "mm8", 6, 5, 527},
        {"biopython/ucsc_mm9_chr10.maf", "mm9", 10, 10, 820},
    };
    int checked = 0;
    // Each file is looked for separately, so a partly filled folder still checks what it has.
    for (const Case& c : cases) {
        if (!haveFile(c.file)) continue;
        ++checked;
        MAFAlignment maf;
        testing::internal::CaptureStdout();
        readFile(maf, c.file, c.reference, c.seqMin);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(maf.size(), c.blocks) << c.file << " -s " << c.seqMin;
        EXPECT_EQ(maf.getTotalLength(), c.columns) << c.file << " -s " << c.seqMin;
        EXPECT_TRUE(maf.validate());
    }
    // Without this, a folder with none of the files would count as a passed test that had checked
    // nothing.
    if (checked == 0) GTEST_SKIP() << "none of the alignments in " << DATA;
}

TEST(MAFAlignmentRealData, PlainAndGzipReadAlike) {
    if (!haveFile("biopython/ucsc_mm9_chr10.maf") || !haveFile("biopython/ucsc_mm9_chr10.maf.gz"))
        GTEST_SKIP() << "no ucsc_mm9_chr10 alignment in " << DATA;
    MAFAlignment plain, packed;
    readFile(plain, "biopython/ucsc_mm9_chr10.maf", "mm9", 3);
    readFile(packed, "biopython/ucsc_mm9_chr10.maf.gz", "mm9", 3);
    // A fixed number is checked as well as the equality, otherwise two reads that both came out
    // empty would agree.
    ASSERT_EQ(packed.size(), 33u);
    ASSERT_EQ(plain.size(), packed.size());
    EXPECT_EQ(plain.getTotalLength(), 3244);
    EXPECT_EQ(plain.getTotalLength(), packed.getTotalLength());
    EXPECT_EQ(plain.getAssemblies(), packed.getAssemblies());
    EXPECT_EQ(plain.getChromStarts(), packed.getChromStarts());
    for (size_t b = 0; b < plain.size(); ++b) {
        EXPECT_EQ(plain[b].getSequences(), packed[b].getSequences()) << b;
        EXPECT_EQ(plain[b].getNames(), packed[b].getNames()) << b;
    }
}

TEST(MAFAlignmentRealData, BedFilterKeepsOverlappingBlocks) {
    if (!haveFile("ztritici/Ztritici_IPO323.transcripts.bed") ||
        !haveFile("ztritici/Ztritici_IPO323.chr_21.maf.gz"))
        GTEST_SKIP() << "no Ztritici chr_21 alignment and transcripts in " << DATA;
    BEDRegions filter;
    InputFile bed(DATA + "ztritici/Ztritici_IPO323.transcripts.bed");
    filter.read(bed, 2);
    // The regions are tied to an assembly before the read, as the filter is handed over complete
    // and applied during it.
    filter.setAssembly("Ztritici_IPO323");
    MAFAlignment maf;
    readFile(maf, "ztritici/Ztritici_IPO323.chr_21.maf.gz", "Ztritici_IPO323", 6, filter);
    // With the same file, reference and row minimum but no filter, the table above expects 588
    // blocks and 113992 columns; the filter leaves 187 and 47463.
    EXPECT_EQ(maf.size(), 187u);
    EXPECT_EQ(maf.getTotalLength(), 47463);
}

TEST(MAFAlignmentRealDataDeathTest, RowsWithoutAssemblyEndTheRun) {
    if (!haveFile("biopython/ucsc_test.maf")) GTEST_SKIP() << "no ucsc_test alignment in " << DATA;
    MAFAlignment maf;
    // readFile does not set the name used in messages, so it is set here to match the expected
    // text.
    maf.setInputName("ucsc_test.maf");
    EXPECT_EXIT(readFile(maf, "biopython/ucsc_test.maf", "", 5), ::testing::ExitedWithCode(1),
                "Error in alignment file ucsc_test.maf, line 11: No assembly defined in alignment "
                "with sequence baboon");
}

// ---------------------------------------------------------------- shuffles

namespace {

// Checks of a vertical shuffle: the first rows as they were, every row's gaps where they were,
// every column with its letters.
void expectVerticalShuffleOf(const MAFAlignment& maf, const std::vector<Rows>& blocks) {
    for (size_t b = 0; b < blocks.size(); ++b) {
        const SimpleSequenceAlignment& block = maf[b];
        // Gaps are compared row by row, since a shuffle that moved a gap to another row would
        // still leave the column's letters as they were.
        for (unsigned int r = 0; r < block.size(); ++r)
            EXPECT_EQ(gapPattern(block.getSequence(r)), gapPattern(blocks[b][r].second)) << b << " " << r;
        EXPECT_EQ(block.getSequence(0), blocks[b][0].second) << b;
        for (unsigned long col = 0; col < block.getLength(); ++col) {
            std::string column;
            // Collects the column from the rows before the shuffle. Comparing both columns sorted
            // allows the letters to change rows but not to be replaced, lost or doubled.
            for (const auto& row : blocks[b]) column += row.second[col];
            EXPECT_EQ(sortedText(block.getColumn(col)), sortedText(column)) << b << " " << col;
        }
    }
}

// The letters of each column and each block's dinucleotide frequencies stay within the limit.
void expectDinucleotideShuffleOf(const MAFAlignment& maf, const std::vector<Rows>& blocks,
                                 double normLimit) {
    for (size_t b = 0; b < blocks.size(); ++b) {
        // The rows are turned back into an alignment so that columns and frequencies before and
        // after the shuffle come from the same functions.
        SimpleSequenceAlignment before;
        std::vector<std::string> columns, shuffled;
        for (const auto& row : blocks[b]) before.addSequence(row.second, row.first);
        for (unsigned long col = 0; col < before.getLength(); ++col) {
            columns.push_back(sortedText(before.getColumn(col)));
            shuffled.push_back(sortedText(maf[b].getColumn(col)));
        }
        // Letters are sorted within each column and then the list of columns is sorted, so a
        // column may move to another place and its letters to other rows, while the collection of
        // columns must be the same.
        std::sort(columns.begin(), columns.end());
        std::sort(shuffled.begin(), shuffled.end());
        EXPECT_EQ(shuffled, columns) << "block " << b;
        const Vec<Vec<double> > f0 =
            SequenceAlignmentTools::computeDinucleotideFrequencies(before, "ACGT");
        const Vec<Vec<double> > f =
            SequenceAlignmentTools::computeDinucleotideFrequencies(maf[b], "ACGT");
        // The limit applies to each pair of letters by itself, not to the sum of the differences.
        for (size_t x = 0; x < f.size(); ++x)
            for (size_t y = 0; y < f.size(); ++y)
                EXPECT_LE(std::fabs(f[x][y] - f0[x][y]), normLimit) << "block " << b;
    }
}

// The blocks have 12, 7 and 2 columns and their reference rows follow on from each other at 100,
// 112 and 119. hg18 comes first and has no gaps, as the vertical shuffle needs it first; the other
// rows use both gap characters.
const std::vector<Rows> SHUFFLE_BLOCKS = {
    {{"hg18 100", "ACGTACGTTGCA"}, {"mm8 7", "AC-TTCGAT.CA"}, {"rn4 9", "GCGTAGG-TGCC"},
     {"canFam2 3", "TTGAAC-TCGCA"}},
    {{"hg18 112", "GATTACA"}, {"mm8 20", "GA-TACA"}, {"rn4 30", "CATTAGA"}},
    {{"hg18 119", "AC"}, {"mm8 40", "GT"}},
};

}  // namespace

TEST(MAFAlignment, ShuffleVerticalKeepsReferenceRowsGapsAndColumnLetters) {
    // A shuffle can come out right by luck, so it is repeated, each time on an alignment built
    // afresh and not on the result of the last round.
    for (int n = 0; n < 20; ++n) {
        MAFAlignment maf;
        build(maf, SHUFFLE_BLOCKS);
        maf.setVerbose(3);
        testing::internal::CaptureStdout();
        maf.shuffleVertical();
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "# Starting shuffleVertical\n# Finished shuffleVertical\n");
        expectVerticalShuffleOf(maf, SHUFFLE_BLOCKS);
    }
}

TEST(MAFAlignmentDeathTest, ShuffleVerticalNeedsTheReferenceFirst) {
    MAFAlignment maf;
    // The first block is in order and only the second has the reference in another row; one such
    // block is enough to refuse the whole alignment.
    build(maf, {SHUFFLE_BLOCKS[0], {{"mm8 50", "ACG"}, {"hg18 200", "ACG"}}});
    EXPECT_EXIT(maf.shuffleVertical(), ::testing::ExitedWithCode(1),
                "Vertical shuffling is only implemented for the case that the reference "
                "assignment is the first sequence of each alignment block.");
}

TEST(MAFAlignment, DinucleotideShuffleKeepsEveryBlockWithinTheLimit) {
    for (int n = 0; n < 20; ++n) {
        MAFAlignment maf;
        build(maf, SHUFFLE_BLOCKS);
        // The log is asked for and compared in the first round only. It shows two iterations per
        // column: 24 for 12 columns, 14 for 7 and 4 for 2.
        maf.setVerbose(n == 0 ? 3 : 1);
        testing::internal::CaptureStdout();
        maf.dinucleotideShuffle(0.1, true);
        const std::string log = testing::internal::GetCapturedStdout();
        if (n == 0) {
            EXPECT_EQ(log,
                      "# Shuffling alignment 1 of length 12 with 24 iterations.\n"
                      "# Shuffling alignment 2 of length 7 with 14 iterations.\n"
                      "# Shuffling alignment 3 of length 2 with 4 iterations.\n");
        }
        // The limit checked is the 0.1 given to the shuffle, so the two numbers have to be changed
        // together.
        expectDinucleotideShuffleOf(maf, SHUFFLE_BLOCKS, 0.1);
        EXPECT_EQ(maf.getTotalLength(), 21);
    }
}

TEST(MAFAlignmentRealData, ShufflesOfRealAlignments) {
    if (!haveFile("biopython/ucsc_mm9_chr10.maf") || !haveFile("bx-python/mm8_chr7_tiny.maf"))
        GTEST_SKIP() << "no ucsc_mm9_chr10 or mm8_chr7_tiny alignment in " << DATA;
    // Short blocks of up to 15 rows, and a few longer ones.
    const std::pair<std::string, std::string> files[] = {
        {"biopython/ucsc_mm9_chr10.maf", "mm9"}, {"bx-python/mm8_chr7_tiny.maf", "mm8"}};
    for (const auto& file : files) {
        MAFAlignment maf;
        testing::internal::CaptureStdout();
        readFile(maf, file.first, file.second, 6);
        testing::internal::GetCapturedStdout();
        // With no blocks the checks below would loop over nothing and pass, hence the assertion.
        ASSERT_GT(maf.size(), 0u) << file.first;
        // The shuffles change the alignment in place, so the rows are copied out beforehand as the
        // state to compare with.
        std::vector<Rows> blocks;
        for (const SimpleSequenceAlignment& block : maf) {
            blocks.push_back(Rows());
            for (unsigned int r = 0; r < block.size(); ++r)
                blocks.back().push_back({block.getName(r), block.getSequence(r)});
        }
        maf.shuffleVertical();
        expectVerticalShuffleOf(maf, blocks);
        // The second shuffle starts from the result of the first, so the saved rows are brought up
        // to date. The vertical shuffle keeps each column's letters but changes which letters are
        // neighbours in a row, so frequencies taken from the old rows would be the wrong measure.
        for (size_t b = 0; b < maf.size(); ++b)
            for (unsigned int r = 0; r < maf[b].size(); ++r)
                blocks[b][r].second = maf[b].getSequence(r);
        maf.dinucleotideShuffle(0.1, true);
        expectDinucleotideShuffleOf(maf, blocks, 0.1);
        EXPECT_TRUE(maf.validate()) << file.first;
    }
}
