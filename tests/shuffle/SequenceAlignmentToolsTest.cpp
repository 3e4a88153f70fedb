// tests/shuffle/SequenceAlignmentToolsTest.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "align/SimpleSequenceAlignment.h"
#include "shuffle/SequenceAlignmentTools.h"
#include "util/Random.h"

namespace {

SimpleSequenceAlignment makeBlock(const std::vector<std::string>& rows) {
    SimpleSequenceAlignment block;
    for (std::vector<std::string>::size_type i = 0; i < rows.size(); ++i)
        block.addSequence(rows[i], "r" + std::to_string(i));
    return block;
}

// The columns, each with its letters sorted, in sorted order: what moving whole columns and
// shuffling within them keeps.
std::vector<std::string> columnContents(const SimpleSequenceAlignment& block, bool sortCells) {
    std::vector<std::string> columns;
    for (unsigned long c = 0; c < block.getLength(); ++c) {
        columns.push_back(block.getColumn(c));
        if (sortCells) std::sort(columns.back().begin(), columns.back().end());
    }
    std::sort(columns.begin(), columns.end());
    return columns;
}

double largestDrift(const Vec<Vec<double> >& f, const Vec<Vec<double> >& f0) {
    double drift = 0.0;
    for (size_t a = 0; a < f.size(); ++a)
        for (size_t b = 0; b < f[a].size(); ++b) drift = std::max(drift, std::fabs(f[a][b] - f0[a][b]));
    return drift;
}

// Rows of random letters and gaps (from the process's own generator).
std::vector<std::string> randomRows(unsigned int rows, unsigned long length) {
    static const char letters[] = "ACGTACGTACGT-.Na";
    std::vector<std::string> texts(rows, std::string(length, 'A'));
    for (std::string& text : texts)
        for (char& c : text) c = letters[std::rand() % 16];
    return texts;
}

bool isUniform(const std::string& column) {
    return column.find_first_not_of(column[0]) == std::string::npos;
}

// The shuffle as plainly as it can be written: a full recount for every attempted swap. It draws
// like the tool does (nothing for a column whose cells are all alike), so from the same seed both
// must take the same decisions and leave the same block.
unsigned int recountingShuffle(SimpleSequenceAlignment& block, double normLimit,
                               unsigned int iterations, bool shuffleColumns) {
    const Random& random = Random::getInstance();
    const Vec<Vec<double> > f0 = SequenceAlignmentTools::computeDinucleotideFrequencies(block, "ACGT");
    const unsigned int length = static_cast<unsigned int>(block.getLength());
    unsigned int accepted = 0;
    for (unsigned int it = 0; it < iterations; ++it)
        for (unsigned int i : generateRandomIndexSubset(length, length, 0)) {
            std::string a = block.getColumn(i);
            if (shuffleColumns && !isUniform(a)) random.shuffle(a.begin(), a.end());
            for (int attempt = 0; attempt < 5; ++attempt) {
                const unsigned long j = length < 2 ? 0 : random.draw(length);
                if (j == i) continue;
                const std::string oldI = block.getColumn(i), oldJ = block.getColumn(j);
                std::string b = oldJ;
                if (shuffleColumns && !isUniform(b)) random.shuffle(b.begin(), b.end());
                block.setColumn(a, j);
                block.setColumn(b, i);
                if (largestDrift(SequenceAlignmentTools::computeDinucleotideFrequencies(block, "ACGT"),
                                 f0) <= normLimit) {
                    ++accepted;
                    break;
                }
                block.setColumn(oldI, i);
                block.setColumn(oldJ, j);
            }
        }
    return accepted;
}

}  // namespace

TEST(SequenceAlignmentTools, DinucleotideFrequenciesCountPairsWithinRows) {
    struct Case { std::vector<std::string> rows; std::vector<std::string> doubled; double sum; } cases[] = {
        {{"ACGT"}, {"AC", "CG", "GT"}, 19},    // 16 pseudocounts and three pairs
        {{"AC-GT"}, {"AC", "GT"}, 18},         // a gap breaks the pair around it
        {{"AC", "GT"}, {"AC", "GT"}, 18},      // rows are not joined
        {{"acgT", "N.AC"}, {"AC"}, 17},        // lower case and N are no residues
        {{"AAA"}, {}, 18},                     // AA twice
    };
    const std::string residues = "ACGT";
    for (const Case& c : cases) {
        const Vec<Vec<double> > f =
            SequenceAlignmentTools::computeDinucleotideFrequencies(makeBlock(c.rows), residues);
        ASSERT_EQ(f.size(), 4u);
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b) {
                const std::string pair = {residues[a], residues[b]};
                double expected = 1.0;
                if (std::count(c.doubled.begin(), c.doubled.end(), pair) > 0) expected = 2.0;
                if (c.rows[0] == "AAA" && pair == "AA") expected = 3.0;
                EXPECT_DOUBLE_EQ(f[a][b], expected / c.sum) << c.rows[0] << " " << pair;
            }
    }
}

TEST(SequenceAlignmentTools, DinucleotideShuffleKeepsColumnsAndFrequencies) {
    // Short blocks are where putting shuffled columns back after a failed swap drifted the
    // frequencies far beyond the limit; a drift ends the process through the final check.
    struct Case { unsigned int rows; unsigned long length; double normLimit; int runs; } cases[] = {
        {4, 2, 0.1, 50}, {4, 3, 0.1, 50}, {5, 4, 0.02, 50}, {6, 5, 0.0, 50}, {3, 6, 0.05, 50},
        {1, 8, 0.1, 20}, {10, 40, 0.01, 10}, {13, 200, 0.1, 2}, {4, 200, 0.001, 2},
    };
    for (const Case& c : cases)
        for (int n = 0; n < c.runs; ++n) {
            for (bool shuffleColumns : {true, false}) {
                SimpleSequenceAlignment block = makeBlock(randomRows(c.rows, c.length));
                const Vec<Vec<double> > f0 =
                    SequenceAlignmentTools::computeDinucleotideFrequencies(block, "ACGT");
                const std::vector<std::string> columns = columnContents(block, shuffleColumns);
                const unsigned int accepted = SequenceAlignmentTools::dinucleotideShuffle(
                    block, "ACGT", c.normLimit, static_cast<unsigned int>(2 * c.length),
                    shuffleColumns);
                EXPECT_LE(accepted, 2 * c.length * c.length);
                EXPECT_EQ(columnContents(block, shuffleColumns), columns);
                EXPECT_LE(largestDrift(SequenceAlignmentTools::computeDinucleotideFrequencies(
                                           block, "ACGT"), f0),
                          c.normLimit)
                    << c.rows << " rows of length " << c.length;
            }
        }
}

namespace {

// Shuffles a copy of the block with the tool and one with the full recount, both from the same
// seed, and expects the same decisions and the same block.
void expectSameAsRecount(const SimpleSequenceAlignment& original, double normLimit,
                         unsigned int iterations, unsigned int seed) {
    Random& random = Random::getInstance();
    for (bool shuffleColumns : {true, false}) {
        SimpleSequenceAlignment tool = original, plain = original;
        random.seed(seed);
        const unsigned int accepted = SequenceAlignmentTools::dinucleotideShuffle(
            tool, "ACGT", normLimit, iterations, shuffleColumns);
        random.seed(seed);
        EXPECT_EQ(accepted, recountingShuffle(plain, normLimit, iterations, shuffleColumns))
            << original.size() << " rows of length " << original.getLength() << ", seed " << seed
            << (shuffleColumns ? ", columns shuffled" : "");
        EXPECT_EQ(tool.getSequences(), plain.getSequences());
    }
}

}  // namespace

TEST(SequenceAlignmentTools, DinucleotideShuffleDecidesAsAFullRecount) {
    struct Case { unsigned int rows; unsigned long length; double normLimit; } cases[] = {
        {4, 2, 0.1}, {3, 3, 0.05}, {4, 4, 0.02}, {5, 6, 0.0}, {1, 7, 0.03},
        {6, 12, 0.01}, {4, 30, 0.004}, {13, 25, 0.002},
    };
    for (const Case& c : cases)
        for (unsigned int seed = 1; seed <= 20; ++seed) {
            std::srand(seed);
            expectSameAsRecount(makeBlock(randomRows(c.rows, c.length)), c.normLimit,
                                static_cast<unsigned int>(2 * c.length), seed);
        }
}

TEST(SequenceAlignmentTools, DinucleotideShuffleDecidesAsAFullRecountOnLongBlocks) {
    // Rows of alternating A and C with one letter in five random: moving columns turns AC and CA
    // into AA and CC, so the frequencies drift towards the limit over many accepted swaps. On
    // such long blocks many swaps are accepted without recomputing the frequencies, and the
    // decisions near the limit show whether that was ever done when a recount would refuse.
    struct Case { unsigned int rows; unsigned long length; double normLimit; } cases[] = {
        {4, 600, 0.1}, {4, 900, 0.18}, {13, 500, 0.15}, {2, 1200, 0.05},
    };
    for (const Case& c : cases)
        for (unsigned int seed = 1; seed <= 3; ++seed) {
            std::srand(seed);
            std::vector<std::string> rows = randomRows(c.rows, c.length);
            for (std::string& row : rows)
                for (std::string::size_type k = 0; k < row.size(); ++k)
                    if (std::rand() % 5 != 0) row[k] = k % 2 == 0 ? 'A' : 'C';
            expectSameAsRecount(makeBlock(rows), c.normLimit, 3, seed);
        }
}

TEST(SequenceAlignmentTools, ColumnsStayAsTheyWereWhenNoSwapIsAccepted) {
    // Every swap of the two columns turns the pairs AC and GT into others (a drift of 1/18), and a
    // one-column block has no partner: the shuffled column must not be left behind.
    for (int n = 0; n < 50; ++n) {
        SimpleSequenceAlignment pair = makeBlock({"AC", "GT", "TT"});
        EXPECT_EQ(SequenceAlignmentTools::dinucleotideShuffle(pair, "ACGT", 0.01, 4, true), 0u);
        EXPECT_EQ(pair.getSequences(), (std::vector<std::string>{"AC", "GT", "TT"}));
        SimpleSequenceAlignment single = makeBlock({"A", "C", "G"});
        EXPECT_EQ(SequenceAlignmentTools::dinucleotideShuffle(single, "ACGT", 0.1, 2, true), 0u);
        EXPECT_EQ(single.getSequences(), (std::vector<std::string>{"A", "C", "G"}));
    }
}

TEST(SequenceAlignmentTools, LooseLimitAcceptsSwapsThatMoveColumns) {
    SimpleSequenceAlignment block = makeBlock({"ACGTTGCA", "CCCCAAAA"});
    const unsigned int accepted = SequenceAlignmentTools::dinucleotideShuffle(block, "ACGT", 1.0, 16, false);
    EXPECT_GT(accepted, 100u);  // 128 turns of 5 attempts each, an attempt failing with 1/8
    EXPECT_EQ(columnContents(block, false), columnContents(makeBlock({"ACGTTGCA", "CCCCAAAA"}), false));
}

TEST(SequenceAlignmentToolsDeathTest, DinucleotideShuffleNeedsRowsOfEqualLength) {
    SimpleSequenceAlignment block = makeBlock({"ACGT", "AC"});
    EXPECT_EXIT(SequenceAlignmentTools::dinucleotideShuffle(block, "ACGT", 0.1, 8, true),
                ::testing::ExitedWithCode(1),
                "Dinucleotide-preserving shuffling needs alignment rows of equal length!");
}
