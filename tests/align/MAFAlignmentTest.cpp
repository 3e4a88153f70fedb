// tests/align/MAFAlignmentTest.cpp
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "align/MAFAlignment.h"

namespace {

typedef std::vector<std::pair<std::string, std::string> > Rows;  // name "assembly start", text

// Fills an alignment with hand-made blocks (names as the reader leaves them) and builds the index.
void build(MAFAlignment& maf, const std::vector<Rows>& blocks, const std::string& ref = "hg18") {
    for (const Rows& rows : blocks) {
        SimpleSequenceAlignment block;
        for (const auto& row : rows) block.addSequence(row.second, row.first);
        maf.push_back(block);
    }
    maf.setRefAssembly(ref);
    maf.updateTotalLength();
    maf.updateColumnIds();
    maf.updateAssemblyRowIdMaps();
    maf.updateChromStarts();
}

// Blocks of the given lengths with one gap-free hg18 row each, laid out from start on.
std::vector<Rows> plainBlocks(const std::vector<int>& lengths, int start = 100) {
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
    EXPECT_FALSE(maf.validate());
    maf = maf;  // self-assignment changes nothing
    EXPECT_TRUE(maf.empty());
}

TEST(MAFAlignmentDeathTest, CannotBeCopied) {
    MAFAlignment a, b;
    EXPECT_EXIT(a = b, ::testing::ExitedWithCode(1),
                "Copying of MAF Alignments not yet implemented!");
}

TEST(MAFAlignment, ColumnIdsNumberTheBlocksEndToEnd) {
    MAFAlignment maf;
    build(maf, plainBlocks({5, 3, 4}));
    EXPECT_EQ(maf.getTotalLength(), 12);
    EXPECT_EQ(maf.getColStarts(), (Vec<int>{0, 5, 8}));
    struct Case { int col, block, column; } cases[] = {
        {0, 0, 0}, {4, 0, 4}, {5, 1, 0}, {7, 1, 2}, {8, 2, 0}, {11, 2, 3}};
    for (const Case& c : cases) {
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
    maf.findAlignmentIdColumnId(12, &b, &k);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind(
                  "# Bad Alignment column conversion: 12 12 2 3 4 4 8\n# >hg18 108\nAAAA\n", 0),
              0u);

    MAFAlignment single;
    build(single, plainBlocks({3}));
    single.findAlignmentIdColumnId(40, &b, &k);  // not checked with one block
    EXPECT_EQ(b, 0);
    EXPECT_EQ(k, 40);
}

TEST(MAFAlignment, RowsAndPositionsOfAssemblies) {
    MAFAlignment maf;
    build(maf, {{{"hg18 100", "A--CG"}, {"mm8 20", "ACGTT"}, {"rn4 5", "T.T-A"}},
                {{"hg18 103", "GGG"}, {"rn4 9", "AAA"}}});
    const int expected[] = {100, 101, 101, 101, 102};
    for (int col = 0; col < 5; ++col) EXPECT_EQ(maf.getAssemblyPosition(col, "hg18"), expected[col]);
    EXPECT_EQ(maf.getAssemblyPosition(4, "rn4"), 7);
    EXPECT_EQ(maf.getAssemblyPosition(6, "rn4"), 10);

    EXPECT_EQ(maf.getAssemblyRowId(1, "mm8"), 2u);  // absent: the row count
    EXPECT_EQ(maf.getChromStart(1, "mm8"), -1);
    EXPECT_EQ(maf.getChromStart(1, "rn4"), 9);
    EXPECT_EQ(maf.getAssemblyPosition(6, "mm8"), -1);
    EXPECT_EQ(maf.getSlice(6), "GA");
    EXPECT_EQ(maf.getSlice(6, {"mm8", "rn4"}), "-A");
    EXPECT_EQ(maf.getSlice(1, {"hg18", "mm8", "zz"}), "-C-");
    EXPECT_EQ(maf.getCommonAssemblies(0, 1), (std::set<std::string>{"hg18", "rn4"}));
    EXPECT_EQ(maf.generateAssemblySequence("mm8"), "ACGTT---");
    EXPECT_EQ(maf.generateAssemblySequence("hg18"), "A--CGGGG");
}

TEST(MAFAlignmentDeathTest, RowNamesNeedTwoWords) {
    MAFAlignment maf;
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
    EXPECT_EQ(maf.getAlignmentAssembliesHash(0), "hg18_mm8_mm8");
    EXPECT_EQ(maf.getCommonAssembliesHash(0, 1), "hg18_mm8");
    EXPECT_EQ(maf.getAssemblyRowId(0, "mm8"), 2u);  // the last row of a repeated assembly
    EXPECT_EQ(maf.getChromStart(0, "mm8"), 50);
    const std::map<std::string, unsigned long> lengths = maf.countAssembliesHashLengths();
    EXPECT_EQ(lengths, (std::map<std::string, unsigned long>{{"hg18_mm8_mm8", 17},
                                                             {"hg18_mm8_rn4", 5}}));

    MAFAlignment other;
    build(other, {{{"rn4 1", "AC"}, {"canFam2 2", "AC"}}});
    EXPECT_EQ(maf.getCommonAssembliesHash(1, other, 0), "rn4");
    EXPECT_EXIT(maf.getCommonAssembliesHash(0, other, 0), ::testing::ExitedWithCode(1),
                "Internal error: could not compute hash for common assemblies between alignment "
                "blocks.");
}

TEST(MAFAlignment, ReferencePositionsToColumnIds) {
    MAFAlignment maf;
    build(maf, {{{"hg18 100", std::string(50, 'A')}}, {{"hg18 200", std::string(10, 'C')}}});
    struct Case { int position, col; } cases[] = {{100, 0}, {101, 1}, {149, 49}, {200, 50},
                                                   {205, 55}, {209, 59}};
    for (const Case& c : cases)
        EXPECT_EQ(maf.convertAssemblyPositionToColumnId(c.position), c.col) << c.position;
    EXPECT_EQ(maf.getRefAssemblyBegin(), 100);
    EXPECT_EQ(maf.getRefAssemblyEnd(), 210);
    EXPECT_EQ(maf.getRefChromStarts(), (std::vector<int>{100, 200}));

    // Positions no block covers give no column inside a block.
    for (int position : {150, 199, 210, 500}) {
        const int col = maf.convertAssemblyPositionToColumnId(position);
        EXPECT_TRUE(col < 0 || col >= maf.getTotalLength()) << position << " -> " << col;
    }

    testing::internal::CaptureStdout();
    EXPECT_EXIT(maf.convertAssemblyPositionToColumnId(99), ::testing::ExitedWithCode(1),
                "Severe internal error encountered in convertAssemblyPositionToColumnIdSlow");
    testing::internal::GetCapturedStdout();
}

TEST(MAFAlignment, GappedReferenceRowsCountResiduesOnly) {
    MAFAlignment maf;
    build(maf, {{{"hg18 100", "AC--GT"}, {"mm8 1", "ACGTGT"}}});
    EXPECT_EQ(maf.convertAssemblyPositionToColumnId(101), 1);
    EXPECT_EQ(maf.convertAssemblyPositionToColumnId(102), 2);  // the walk's answer after a gap
    EXPECT_EQ(maf.convertAssemblyPositionToColumnId(103), 5);
}

TEST(MAFAlignment, CollapseOntoAnAssembly) {
    MAFAlignment maf;
    build(maf, {{{"hg18 1", "AC-GT"}, {"mm8 1", "A-TGT"}}, {{"mm8 9", "A-A"}}});
    testing::internal::CaptureStdout();
    maf.collapseAssembly("hg18");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "# Warning: could not collapse alignment 2 because assembly not found: hg18\n");
    EXPECT_EQ(maf[0].getSequences(), (std::vector<std::string>{"ACGT", "A-GT"}));
    EXPECT_EQ(maf[1].getSequences(), (std::vector<std::string>{"A-A"}));
    EXPECT_EQ(maf.getTotalLength(), 7);
    EXPECT_EQ(maf.getColStarts(), (Vec<int>{0, 4}));
}

TEST(MAFAlignment, AppendAndShiftStarts) {
    MAFAlignment first, second;
    build(first, plainBlocks({5, 3, 4}));
    build(second, plainBlocks({4, 6}, 1000));
    EXPECT_EQ(first.convertAssemblyPositionToColumnId(105), 5);  // fills the reference cache
    second.addChromStartOffset(1000, "hg18");
    EXPECT_EQ(second.getChromStarts()[1], (Vec<int>{2004, 2011}));
    EXPECT_EQ(second.getRefChromStarts(), (std::vector<int>{2000, 2004}));
    first.append(second);
    second.addChromStartOffset(-1000, "hg18");
    EXPECT_EQ(second.getChromStarts()[0], (Vec<int>{1000, 1007}));
    EXPECT_EQ(second.getChromStarts()[1], (Vec<int>{1004, 1011}));

    EXPECT_EQ(first.size(), 5u);
    EXPECT_EQ(first.getTotalLength(), 22);
    EXPECT_EQ(first.getColStarts(), (Vec<int>{0, 5, 8, 12, 16}));
    EXPECT_EQ(first.getChromStarts()[3], (Vec<int>{2000, 2007}));  // copies keep the shift
    EXPECT_EQ(first.getAssemblyRowId(4, "mm8"), 1u);
    EXPECT_EQ(first.getAlignmentId(17), 4);
    EXPECT_EQ(first.getRefChromStarts().size(), 3u);  // stale until asked for
    EXPECT_EQ(first.getAssemblyPosition(17, "hg18"), 2005);
    EXPECT_EQ(first.convertAssemblyPositionToColumnId(2004), 16);  // the cache is rebuilt
    EXPECT_EQ(first.getRefChromStarts().size(), 5u);
}

TEST(MAFAlignment, ExtractReferenceSequence) {
    MAFAlignment maf;
    build(maf, {{{"hg18 100", "ACGTA"}, {"mm8 1", "TTTTT"}}, {{"hg18 105", "GGC"}}});
    EXPECT_EQ(maf.extractAssemblySequence(102, 102), "G");
    EXPECT_EQ(maf.extractAssemblySequence(100, 107), "ACGTAGGC");
    EXPECT_EQ(maf.extractAssemblySequence(103, 106), "TAGG");
    EXPECT_EQ(maf.getRefAssemblyEnd(), 108);
    EXPECT_EXIT(maf.extractAssemblySequence(100, 108), ::testing::ExitedWithCode(1),
                "Internal error: last position is greater than largest defined assembly "
                "coordinate");
    EXPECT_EXIT(maf.extractAssemblySequence(99, 100), ::testing::ExitedWithCode(1),
                "Internal error: start position is smaller than smallest defined assembly "
                "coordinate");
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
        MAFAlignment maf;
        for (double score : c.scores) {
            SimpleSequenceAlignment block;
            block.addSequence("AC", "hg18 100");
            block.setReferenceSequenceStartCol(100);
            block.setScore(score);
            maf.push_back(block);
        }
        SimpleSequenceAlignment later;
        later.addSequence("AC", "hg18 300");
        later.setReferenceSequenceStartCol(300);
        maf.push_back(later);
        EXPECT_EQ(maf.removeDuplicateStartIdBlocks(), c.removed);
        ASSERT_EQ(maf.size(), c.kept.size() + 1);
        for (size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ(maf[i].getScore(), c.kept[i]);
        EXPECT_EQ(maf.back().getReferenceSequenceStartCol(), 300u);
    }
}

TEST(MAFAlignment, PruneOverlappingCutsTheEarlierBlock) {
    MAFAlignment maf;
    maf.setVerbose(0);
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
    EXPECT_EQ(maf[0].getLength(), 40u);
    EXPECT_EQ(maf[1].getLength(), 60u);
    EXPECT_EQ(maf.countOverlapping(), 0u);
}
