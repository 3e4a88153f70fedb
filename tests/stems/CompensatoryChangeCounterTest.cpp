// tests/stems/CompensatoryChangeCounterTest.cpp
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "align/MAFAlignment.h"
#include "stems/CompensatoryChangeCounter.h"
#include "stems/PhyloTree.h"

namespace {

// parseNewick returns an error text that is empty on success. The expectation does not stop the
// test, so a tree is returned even after a failure, and the failure shows the Newick text.
PhyloTree parse(const std::string& text) {
    PhyloTree tree;
    EXPECT_EQ(PhyloTree::parseNewick(text, tree), "") << text;
    return tree;
}

// In the cases below, letter k of each column string belongs to leaf k in the order written here.
// TWELVE is a ladder in which each further species joins alone; SIX has three clades of two at its
// root.
const char* const TWELVE = "(((((((((((S1,S2),S3),S4),S5),S6),S7),S8),S9),S10),S11),S12);";
const char* const SIX = "((A,B),(C,D),(E,F));";

}  // namespace

TEST(CompensatoryChangeCounter, CountsBranchesWithAChangeBetweenPairs) {
    typedef std::vector<std::pair<std::string, std::string> > Pairs;
    // Each pair holds two alignment columns as strings. In SIX, GGAAAA with CCTTTT gives A and B
    // the pair G-C and the other four A-T, so a single change on the branch above A and B explains
    // it and the count is 1.
    struct Case { const char* tree; bool gu; Pairs pairs; int count; const char* what; } cases[] = {
        {TWELVE, false, {{"GAAAAAAAAAAA", "CTTTTTTTTTTT"}, {"AGGGGGGGGGGG", "TCCCCCCCCCCC"}}, 1,
         "one change in one species, two pairs"},
        {TWELVE, false, {{"AAAAAAAAAAAA", "TTTTTTTTTTTT"}}, 0, "conserved"},
        {SIX, false, {{"GGAAAA", "CCTTTT"}}, 1, "one change shared by a clade"},
        {SIX, false, {{"GAGAAA", "CTCTTT"}}, 2, "the same change on two lineages"},
        {SIX, false, {{"GAAAAA", "CTTTTT"}, {"AAGAAA", "TTCTTT"}}, 2, "two pairs, two lineages"},
        {SIX, false, {{"GGGGAA", "CCCCTT"}, {"AAAAGG", "TTTTCC"}}, 1, "one branch, two pairs"},
        {SIX, false, {{"AAAAAA", "TTTTTC"}}, 0, "a single substitution breaks the pair"},
        {SIX, false, {{"G-AAAA", "C-TTTT"}, {"NNNNNN", "CTTTTT"}}, 1, "gaps and N are unknown"},
        {SIX, false, {{"GAAAAA", "TTTTTT"}}, 0, "G-U is no pair"},
        {SIX, true, {{"GAAAAA", "TTTTTT"}}, 1, "G-U is a pair"},
        {SIX, false, {{"gaaaaa", "cuuuuu"}}, 1, "lower case and U"},
        {SIX, false, {{"GAAAA", "CTTTT"}}, 1, "too few letters: the last leaf is unknown"},
        {"(A,B);", false, {{"GA", "CT"}}, 1, "the two root branches are one"},
        {"((A,B),(C,D));", false, {{"GGAA", "CCTT"}}, 1, "one edge between two clades"},
        {"(A,B,C,D);", false, {{"GGAA", "CCTT"}}, 2, "a star: two changes"},
        {"(A,B,C,D);", false, {{"GAAA", "CTTT"}, {"GAAA", "CTTT"}}, 1, "the same pair twice"},
        {"A;", false, {{"G", "C"}}, 0, "a single leaf"},
    };
    for (const Case& c : cases) {
        CompensatoryChangeCounter counter(parse(c.tree), c.gu);
        // All pairs of a case go in before finishCluster, because a branch counts once however
        // many pairs change on it. Counting after each pair and adding up would give 2 for the
        // case with one branch and two pairs.
        for (const auto& pair : c.pairs) counter.addLetters(pair.first, pair.second);
        EXPECT_EQ(counter.finishCluster(), c.count) << c.what;
        EXPECT_EQ(counter.finishCluster(), 0) << c.what;  // the next cluster starts empty
    }
}

TEST(CompensatoryChangeCounter, ReadsTheLettersOfAlignmentColumns) {
    // Column 0 pairs with column 5: mm8 changed G-C to A-T; rn4 has no row in the second block,
    // and the tree's dm3 is in no block: both unknown.
    std::istringstream in(
        "##maf version=1\n\n"
        "a score=1\n"
        "s hg18.chr1 100 3 + 5000 GAC\n"
        "s mm8.chr1 200 3 + 9000 AAC\n"
        "s rn4.chr1 300 3 + 9000 AAC\n"
        "s panTro2.chr1 300 3 + 9000 GAC\n\n"
        "a score=1\n"
        "s hg18.chr1 110 3 + 5000 GGC\n"
        "s mm8.chr1 210 3 + 9000 GGT\n"
        "s panTro2.chr1 310 3 + 9000 GGC\n\n");
    MAFAlignment maf;
    maf.setVerbose(0);
    maf.setSeqMin(2);
    maf.setRefAssembly("hg18");
    maf.read(in);
    CompensatoryChangeCounter counter(parse("(((hg18,panTro2),dm3),(mm8,rn4));"), false);
    // The column numbers given to addColumnPair refer to this alignment, so it has to be set
    // first.
    counter.setAlignment(maf);
    // Columns are numbered on through the blocks: 0 to 2 lie in the first block, 3 to 5 in the
    // second. hg18 and panTro2 read G-C here and mm8 reads A-T, which makes one change.
    counter.addColumnPair(0, 5);
    EXPECT_EQ(counter.finishCluster(), 1);
    counter.addColumnPair(1, 4);  // A-G everywhere: no pair
    EXPECT_EQ(counter.finishCluster(), 0);
}
