// tests/tools/TreeEvolverTest.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "TreeEvolver.h"

namespace {

// At 40 helices per 100 kb, 30000 positions give about 12 helices, enough for the test that asks
// for at least 10. Tests that need longer or plainer alignments override fields afterwards.
EvolverOptions smallOptions(uint64_t seed, double treeLength) {
    EvolverOptions o;
    o.seed = seed;
    o.length = 30000;
    o.treeLength = treeLength;
    o.helicesPer100kb = 40;
    return o;
}

std::string mafText(const EvolvedAlignment& a) {
    std::ostringstream os;
    writeEvolvedMaf(os, a);
    return os.str();
}

std::string truthText(const EvolvedAlignment& a) {
    std::ostringstream os;
    writeHelixTruth(os, a, ReachOptions());
    return os.str();
}

// Accepts Watson-Crick and G-T pairs in either order, upper case only. A gap matches nothing, so
// callers skip gapped rows first.
bool pairs(char x, char y) {
    static const std::string PAIRS[] = {"AT", "TA", "CG", "GC", "GT", "TG"};
    return std::find(std::begin(PAIRS), std::end(PAIRS), std::string{x, y}) != std::end(PAIRS);
}

}  // namespace

TEST(TreeEvolver, SameSeedGivesTheSameFiles) {
    EvolvedAlignment a = evolveAlignment(smallOptions(7, 1.5));
    EvolvedAlignment b = evolveAlignment(smallOptions(7, 1.5));
    EvolvedAlignment c = evolveAlignment(smallOptions(8, 1.5));
    // Sets the isReachable flag of the helices, so that the truth texts are compared after that
    // step has run too.
    markReachable(a, ReachOptions());
    markReachable(b, ReachOptions());
    markReachable(c, ReachOptions());
    EXPECT_EQ(mafText(a), mafText(b));
    EXPECT_EQ(truthText(a), truthText(b));
    EXPECT_EQ(a.tree.newick(a.names), b.tree.newick(b.names));
    // A different seed must change the alignment; without this check, a generator that ignored its
    // seed would pass.
    EXPECT_NE(mafText(a), mafText(c));
}

TEST(TreeEvolver, GammaCategoriesHaveMeanOne) {
    struct Case { double alpha; int k; std::vector<double> rates; } cases[] = {
        {0.5, 4, {0.0334, 0.2519, 0.8203, 2.8944}},  // the published discrete-gamma means
        {1.0, 4, {0.1369, 0.4767, 1.0000, 2.3863}},
        {0.5, 1, {1.0}},
    };
    // The rates run from the slowest category to the fastest and average to 1: 0.0334 + 0.2519 +
    // 0.8203 + 2.8944 = 4 over 4 categories. The tolerance leaves room for the four-decimal
    // rounding of the table.
    for (const Case& c : cases) {
        std::vector<double> rates = gammaCategoryRates(c.alpha, c.k);
        ASSERT_EQ(rates.size(), c.rates.size()) << "alpha " << c.alpha;
        for (size_t i = 0; i < rates.size(); ++i)
            EXPECT_NEAR(rates[i], c.rates[i], 2e-4) << "alpha " << c.alpha << " category " << i;
    }
}

// The tree length is the expected number of substitutions per site over all branches, whatever
// the rate categories and the transition bias.
TEST(TreeEvolver, SubstitutionsPerSiteMatchTheTreeLength) {
    for (double treeLength : {0.5, 1.5, 3.0}) {
        EvolverOptions o = smallOptions(3, treeLength);
        o.length = 200000;
        o.helicesPer100kb = 0;
        EvolvedAlignment a = evolveAlignment(o);
        // Repeated hits at one site all count here, so the ratio can exceed 1. For tree length 0.5
        // about 100000 substitutions are expected over 200000 sites, give or take 3000.
        EXPECT_NEAR(static_cast<double>(a.substitutions) / o.length, treeLength,
                    0.03 * treeLength);
        double sum = 0;
        for (double b : a.tree.branch) sum += b;
        EXPECT_NEAR(sum, treeLength, 1e-9);
    }
}

// Sister leaves at a short distance differ at about that share of sites (few double hits).
TEST(TreeEvolver, SisterLeavesDifferByTheirDistance) {
    EvolverOptions o = smallOptions(4, 0.5);
    o.length = 200000;
    o.helicesPer100kb = 0;
    // With no absent species and no deletions the rows hold no gaps, so each differing column
    // comes from substitutions.
    o.missingChance = 0;
    o.deletionRate = 0;
    EvolvedAlignment a = evolveAlignment(o);
    const EvolverTree& t = a.tree;
    for (size_t v = 1; v + 1 < t.parent.size(); ++v) {
        // Compares neighbouring node numbers only, and only if both nodes have a row and share a
        // parent; a negative species must be skipped before it is used as a row index.
        if (t.species[v] < 0 || t.species[v + 1] < 0 || t.parent[v] != t.parent[v + 1]) continue;
        const std::string &x = a.rows[t.species[v]], &y = a.rows[t.species[v + 1]];
        long differ = 0;
        for (long p = 0; p < o.length; ++p) differ += x[p] != y[p];
        const double d = t.branch[v] + t.branch[v + 1];
        // Two hits at one site show as one difference or none, so the share falls a little below
        // d; the tolerance grows with d to cover this.
        EXPECT_NEAR(static_cast<double>(differ) / o.length, d, 0.15 * d) << "leaves " << v;
    }
}

TEST(TreeEvolver, PlantedHelicesStayComplementaryWhereNotGapped) {
    for (double treeLength : {0.5, 3.0}) {
        EvolvedAlignment a = evolveAlignment(smallOptions(11, treeLength));
        ASSERT_GE(a.helices.size(), 10u);
        long pairTypes = 0, columnsSeen = 0;
        for (const EvolvedHelix& h : a.helices) {
            for (int k = 0; k < h.length; ++k) {
                // The arms run against each other: l climbs from the left arm's start while r
                // descends from the right arm's last column. With left 10, right 60 and length 2
                // the pairs are (10,61) and (11,60).
                const long l = h.left + k, r = h.right + h.length - 1 - k;
                std::map<std::string, int> types;
                for (const std::string& row : a.rows) {
                    if (row[l] == '-' || row[r] == '-') continue;
                    EXPECT_TRUE(pairs(row[l], row[r])) << row[l] << row[r] << " at " << l;
                    ++types[std::string{row[l], row[r]}];
                }
                // A pair gapped in all rows adds 0 types but still counts as seen, which lowers
                // the average.
                pairTypes += static_cast<long>(types.size());
                ++columnsSeen;
            }
        }
        // Compensated changes on several branches: more than one pair type per pair on average.
        EXPECT_GT(static_cast<double>(pairTypes) / columnsSeen, treeLength > 1 ? 2.0 : 1.2);
    }
}

// The MAF holds a row for a species in a block exactly where the truth says it is present, and
// dropping the columns the reference lacks gives back the rows over reference positions.
TEST(TreeEvolver, MissingSpeciesAndInsertionsAsWritten) {
    EvolverOptions o = smallOptions(5, 1.5);
    o.missingChance = 0.3;
    EvolvedAlignment a = evolveAlignment(o);
    std::istringstream maf(mafText(a));
    std::vector<std::string> rebuilt(a.names.size());
    std::string line;
    size_t block = 0, absent = 0;
    std::vector<std::string> rows;
    std::vector<int> species;
    // Closes the block collected so far: compares its species with the truth and appends its text
    // to each rebuilt row. Calls with no rows do nothing, so extra blank lines are harmless. A
    // failed ASSERT in here leaves only the lambda, not the test.
    auto finish = [&]() {
        if (rows.empty()) return;
        ASSERT_LT(block, a.present.size());
        for (size_t s = 0; s < a.names.size(); ++s) {
            bool has = std::find(species.begin(), species.end(), static_cast<int>(s)) != species.end();
            EXPECT_EQ(has, a.present[block][s]) << "block " << block << " species " << s;
            absent += !has;
            // Number of reference positions in the block. An absent species gets this many gaps,
            // so that the rebuilt rows stay aligned across blocks.
            const long len = static_cast<long>(rows[0].size()) -
                             std::count(rows[0].begin(), rows[0].end(), '-');
            std::string text(len, '-');
            if (has) {
                const std::string& row = rows[std::find(species.begin(), species.end(),
                                                        static_cast<int>(s)) - species.begin()];
                // Columns where the reference row has a gap are insertions and are dropped:
                // reference "AC-G" with row "ACTG" yields "ACG".
                text.clear();
                for (size_t c = 0; c < row.size(); ++c)
                    if (rows[0][c] != '-') text += row[c];
            }
            rebuilt[s] += text;
        }
        ++block;
        rows.clear();
        species.clear();
    };
    while (std::getline(maf, line)) {
        if (line.empty()) finish();
        if (line.compare(0, 2, "s ") != 0) continue;
        std::istringstream fields(line);
        std::string s, src, start, size, strand, srcSize, text;
        fields >> s >> src >> start >> size >> strand >> srcSize >> text;
        // The species name is the part of the source field before the first dot.
        const std::string name = src.substr(0, src.find('.'));
        species.push_back(static_cast<int>(
            std::find(a.names.begin(), a.names.end(), name) - a.names.begin()));
        rows.push_back(text);
    }
    // The last block may end with the file rather than a blank line; if it was already closed,
    // this call does nothing.
    finish();
    EXPECT_EQ(block, a.blockStarts.size());
    EXPECT_GT(absent, a.blockStarts.size());  // about 3 of 11 species missing per block
    EXPECT_FALSE(a.insertions.empty());
    for (size_t s = 0; s < a.names.size(); ++s) EXPECT_EQ(rebuilt[s], a.rows[s]) << a.names[s];
    EXPECT_EQ(a.rows[0].find('-'), std::string::npos);  // the reference keeps every position
}

// Reachability follows the search's column-pair test: a hand-made helix of two pairs in 12
// species, changed one way at a time.
TEST(TreeEvolver, ReachableFollowsThePairTest) {
    // gaps is the number of species whose left arm is gapped. missing selects a pattern: 1 removes
    // two species from one block each, 3 removes three species from the first block.
    struct Case { const char* what; int basepairs; int gaps; bool mismatch; int missing;
                  bool reachable; } cases[] = {
        {"two pair types, all rows", 2, 0, false, 0, true},
        {"one mismatch", 2, 0, true, 0, false},
        {"two gaps of 12 (at most 20 %)", 2, 2, false, 0, true},
        {"three gaps of 12", 2, 3, false, 0, false},
        {"three pair types asked for", 3, 0, false, 0, false},
        {"species missing from both arms' blocks", 2, 0, false, 1, false},
        {"9 rows left in one block", 2, 0, false, 3, false},
    };
    for (const Case& c : cases) {
        EvolvedAlignment a;
        a.names.assign(12, "s");
        a.rows.assign(12, std::string(100, 'A'));
        // Two blocks of 50 columns, so the left arm (10 and 11) and the right arm (60 and 61) lie
        // in different blocks and presence matters for each separately.
        a.blockStarts = {0, 50};
        a.present.assign(2, std::vector<bool>(12, true));
        for (int s = 0; s < 12; ++s) {
            const bool gc = s % 2 == 0;  // G-C in half the species, A-T in the other
            for (int k = 0; k < 2; ++k) {
                a.rows[s][10 + k] = gc ? 'G' : 'A';
                a.rows[s][61 - k] = gc ? 'C' : 'T';
            }
        }
        // Starts at species 1 to keep the reference row ungapped. Two gapped rows of 12 are 16.7
        // %, three are 25 %, on either side of the 20 % limit.
        for (int s = 1; s <= c.gaps; ++s) a.rows[s][10] = a.rows[s][11] = '-';
        // Species 5 is odd and so carries A-T; C in the left arm turns both pairs into C-T, which
        // cannot pair.
        if (c.mismatch) a.rows[5][10] = a.rows[5][11] = 'C';
        // Species 3 loses the left arm's block and species 4 the right arm's: each block keeps 11
        // rows, but only 10 species have both arms.
        if (c.missing == 1) a.present[0][3] = a.present[1][4] = false;
        for (int s = 1; c.missing == 3 && s <= 3; ++s) a.present[0][s] = false;
        EvolvedHelix h;
        h.left = 10;
        h.right = 60;
        h.length = 2;
        a.helices = {h};
        ReachOptions reach;
        reach.basepairs = c.basepairs;
        markReachable(a, reach);
        EXPECT_EQ(a.helices[0].isReachable, c.reachable) << c.what;
    }
}
