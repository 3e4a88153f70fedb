// tests/index/MAFSearchTables3Test.cpp
#include "index/MAFSearchTables3.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include "../search/SearchTestAlignments.h"
#include "align/MAFAlignment.h"

namespace {

// Letter r of a column string belongs to FOUR[r], so each column given to buildTables needs
// exactly four characters in this row order.
const std::vector<std::string> FOUR = {"hg18", "mm8", "panTro", "rn4"};

// Tables over one block of the given columns (rows hg18, mm8, panTro, rn4).
void buildTables(MAFSearchTables3& tables, MAFAlignment& maf, const std::vector<std::string>& columns,
                 int ambiguityMode = 1, double fraction = 1.0) {
    // The tables are handed the address of maf, so the caller owns both objects. The tests declare
    // the alignment first, which means it is destroyed after the tables that were built on it.
    std::vector<TestBlock> blocks = {{FOUR, columns}};
    buildTestAlignment(maf, blocks);
    // Ambiguity mode and triple fraction shape what gets indexed, so they have to be set before
    // createSearchHashTable runs. Setting them afterwards would leave these tests checking tables
    // built with other settings.
    tables.setAmbiguityMode(ambiguityMode);
    tables.setMAF(&maf);
    tables.setAssemblyPairFraction(fraction);
    tables.setVerbose(0);
    tables.createSearchHashTable(&maf, testAssemblies(blocks), "hg18");
}

// Returns {-1} when the key has no table at all and an empty list when the table exists but holds
// no column. Column ids start at 0, so -1 cannot be mistaken for a stored id.
Vec<int> setOf(const MAFSearchTables3& tables, const std::string& key) {
    if (tables.findPositionHash(key) == tables.getPositionHash().end()) return Vec<int>{-1};
    return tables.getSet(key).toVector();
}

}  // namespace

TEST(MAFSearchTables3, KeyDoesNotDependOnArgumentOrder) {
    // The names are sorted and each letter moves with its name: panTro/c, hg18/a, mm8/g becomes
    // hg18 A, mm8 G, panTro C. Letters are upper-cased, and the first one follows the last name
    // without a separator, which code that splits keys has to allow for.
    EXPECT_EQ(MAFSearchTables3::createHashTableHash("panTro", "hg18", "mm8", 'c', 'a', 'g'),
              "hg18_mm8_panTroA_G_C");
    EXPECT_EQ(MAFSearchTables3::createHashTableHash("mm8", "hg18", "panTro", 'g', 'a', 'c'),
              "hg18_mm8_panTroA_G_C");
}

TEST(MAFSearchTables3, FractionOneHalfIndexesTheSmallestOfThreeTriples) {
    // mm8 and rn4 are mostly gaps, so hg18/mm8/rn4 is expected to hold the fewest columns.
    std::vector<std::string> columns = {"AAC-", "C-GT", "GTA-", "T-CA", "ACGT", "C-A-", "GTCA",
                                        "T-G-", "AGTC", "C-T-"};
    MAFAlignment maf;
    MAFSearchTables3 all;
    buildTables(all, maf, columns);
    // With four letters there are 64 letter triples, less the 4 that repeat one letter, which
    // leaves 60. The 3 species triples are hg18 joined with each pair of the other three rows.
    EXPECT_EQ(all.getPositionHash().size(), 3u * 60u);  // R^3 - R tables per triple
    MAFAlignment maf2;
    MAFSearchTables3 half;
    buildTables(half, maf2, columns, 1, 0.5);  // 3 x 0.5 truncates to 1 triple
    ASSERT_EQ(half.getPositionHash().size(), 60u);
    // The gap-free columns number 5 for hg18/mm8/panTro, 5 for hg18/panTro/rn4 and 3 for
    // hg18/mm8/rn4 (ACGT, GTCA, AGTC), so the last one wins the single place. Its name prefix is
    // 12 characters long.
    for (const auto& entry : half.getPositionHash())
        EXPECT_EQ(entry.first.substr(0, 12), "hg18_mm8_rn4") << entry.first;
    EXPECT_TRUE(half.validate());
}

TEST(MAFSearchTables3, ColumnsAreExcludedPerTriple) {
    MAFAlignment maf;
    MAFSearchTables3 tables;
    buildTables(tables, maf,
                {
                    "AAAC",  // 0: one letter three times in hg18/mm8/panTro, variable through rn4
                    "A-CG",  // 1: gap in mm8
                    "ANCG",  // 2: N in mm8
                    "AcCG",  // 3: lower case in mm8
                    "ACGT",  // 4: indexed in every triple
                });
    // A gap, N or lower-case letter removes a column just from the triples that use that row.
    // Column 1 (A-CG) is lost to the triples with mm8 but still appears under hg18/panTro/rn4 as
    // A_C_G, together with columns 2 and 3.
    struct Case { std::string key; Vec<int> ids; } cases[] = {
        {"hg18_mm8_rn4A_A_C", {0}},
        {"hg18_panTro_rn4A_A_C", {0}},
        {"hg18_panTro_rn4A_C_G", {1, 2, 3}},
        {"hg18_mm8_panToA_C_G", {-1}},  // no such table
        {"hg18_mm8_panTroA_C_G", {4}},
        {"hg18_mm8_rn4A_C_T", {4}},
        {"hg18_panTro_rn4A_G_T", {4}},
    };
    for (const Case& c : cases) EXPECT_EQ(setOf(tables, c.key), c.ids) << c.key;
    // The cases above look at single keys. This sweep covers the other letter triples of
    // hg18/mm8/panTro too, so a column from 0 to 3 stored there under an unexpected letter
    // combination would also show up.
    for (const auto& entry : tables.getPositionHash())
        if (entry.first.compare(0, 15, "hg18_mm8_panTro") == 0) {
            for (int id : entry.second.toVector()) EXPECT_EQ(id, 4) << entry.first;
        }
}

TEST(MAFSearchTables3, GuAmbiguityStoresTheWobbleLetters) {
    MAFAlignment maf;
    MAFSearchTables3 tables;
    buildTables(tables, maf,
                {
                    "GAAC",  // 0: G/A/A in hg18/mm8/panTro: A/A/A is excluded
                    "TCCA",  // 1: T/C/C: C/C/C is excluded
                    "GTAC",  // 2: G/T/A: four letter triples
                    "GGGG",  // 3: conserved: nowhere, though G/G/G also reads as G/G/A
                    "GGGA",  // 4: variable: G/G/G excluded, the wobble triples stored
                },
                2);
    // In mode 2 a G is stored under G and A, and a T under T and C. G_A_A therefore holds column 0
    // directly and column 4 by reading its second and third G as A. Column 2 (G/T/A) expands to 2
    // x 2 x 1 = 4 keys. A_A_A has no table, hence {-1}.
    struct Case { std::string key; Vec<int> ids; } cases[] = {
        {"hg18_mm8_panTroG_A_A", {0, 4}}, {"hg18_mm8_panTroT_C_C", {1}},
        {"hg18_mm8_panTroG_T_A", {2}},   {"hg18_mm8_panTroG_C_A", {2}},
        {"hg18_mm8_panTroA_T_A", {2}},   {"hg18_mm8_panTroA_C_A", {2}},
        {"hg18_mm8_panTroG_G_A", {4}},   {"hg18_mm8_panTroA_A_G", {4}},
        {"hg18_mm8_rn4G_G_A", {4}},      {"hg18_mm8_rn4A_A_A", {-1}},
    };
    for (const Case& c : cases) EXPECT_EQ(setOf(tables, c.key), c.ids) << c.key;
    // Conservation has to be judged on the letters as they stand in the column. If it were judged
    // after the G to A widening, GGGG would read as a variable column such as G/G/A and get
    // stored.
    for (const auto& entry : tables.getPositionHash())
        for (int id : entry.second.toVector()) EXPECT_NE(id, 3) << entry.first;
}

TEST(MAFSearchTables3, SetsHoldExactlyTheColumnsShowingTheirLetters) {
    // Three blocks with different row sets, random letters with some gaps, N and lower case;
    // every table is compared with a direct scan of the columns.
    const std::string letters = "ACGTACGTACGTACGTNa-";
    Lcg rng{7};
    std::vector<TestBlock> blocks = {
        {{"hg18", "mm8", "panTro", "rn4", "canFam"}, {}},
        {{"hg18", "rn4", "mm8"}, {}},
        {{"hg18", "canFam", "panTro", "mm8"}, {}},
    };
    for (TestBlock& block : blocks) {
        for (int c = 0; c < 120; ++c) {
            std::string column;
            // Row 0 is hg18 in each block and gets a plain capital letter, so the reference row
            // has no gap, N or lower case. The other rows draw from 19 characters, of which N, a
            // and the gap are one each.
            for (size_t r = 0; r < block.assemblies.size(); ++r)
                column += r == 0 ? "ACGT"[rng.next(4)] : letters[rng.next(static_cast<int>(letters.size()))];
            // Columns 0, 9, ..., 117 of each block, 14 in total, are overwritten with copies of
            // their first letter. Random draws would seldom make five rows agree, so the exclusion
            // of conserved columns would otherwise hardly be exercised.
            if (c % 9 == 0) column = std::string(column.size(), column[0]);  // conserved
            block.columns.push_back(column);
        }
    }
    const std::set<std::string> names = testAssemblies(blocks);
    for (int mode = 1; mode <= 2; ++mode) {
        MAFAlignment maf;
        buildTestAlignment(maf, blocks);
        MAFSearchTables3 tables;
        tables.setAmbiguityMode(mode);
        tables.setMAF(&maf);
        tables.setVerbose(0);
        tables.createSearchHashTable(&maf, names, "hg18");
        ASSERT_EQ(tables.getPositionHash().size(), 6u * 60u);  // 4 other assemblies: 6 triples
        // Gives the letters under which a residue is stored: itself for a capital A, C, G or T,
        // plus A for G and C for T in mode 2. For a gap, N or lower case the result is empty, so
        // the later search for the wanted letter fails and the column does not match.
        auto mapped = [mode](char c) {
            std::string m;
            if (std::string("ACGT").find(c) != std::string::npos) m += c;
            if (mode == 2 && c == 'G') m += 'A';
            if (mode == 2 && c == 'T') m += 'C';
            return m;
        };
        for (const auto& entry : tables.getPositionHash()) {
            const std::string& key = entry.first;
            std::vector<std::string> parts;
            // The last five characters of a key are the letters, such as A_C_G, joined straight to
            // the last name. They are cut off before splitting at underscores, which works because
            // none of the assembly names contains one.
            std::stringstream split(key.substr(0, key.size() - 5));
            for (std::string part; std::getline(split, part, '_');) parts.push_back(part);
            ASSERT_EQ(parts.size(), 3u) << key;
            const char want[3] = {key[key.size() - 5], key[key.size() - 3], key[key.size() - 1]};
            Vec<int> expected;
            for (int c = 0; c < maf.getTotalLength(); ++c) {
                // slice[k] is compared with want[k], so the slice must follow the sorted name
                // order of the key. The std::set iterates in that same order, even though the
                // blocks list their rows differently.
                std::string slice = maf.getSlice(c, std::set<std::string>(parts.begin(), parts.end()));
                std::string all = maf.getSlice(c, names);
                std::string residues;
                for (char x : all)
                    if (x != '-') residues += static_cast<char>(toupper(x));
                // Conservation is decided over all rows of the column, not just the three in the
                // key, with gaps skipped and case ignored. For example AA-Aa counts as conserved,
                // while AANAA does not, because N is a differing residue.
                bool conserved = !residues.empty() &&
                                 residues.find_first_not_of(residues[0]) == std::string::npos;
                bool match = !conserved;
                for (int k = 0; k < 3 && match; ++k)
                    match = mapped(slice[k]).find(want[k]) != std::string::npos;
                if (match) expected.push_back(c);
            }
            // The scan collects ids in ascending order, so this equality also fails on a
            // duplicated or misplaced id, not just on a missing or extra one.
            EXPECT_EQ(entry.second.toVector(), expected) << "mode " << mode << " " << key;
        }
    }
}

TEST(MAFSearchTables3, IntegerSlotsFindWhatTheKeysFind) {
    std::vector<TestBlock> blocks = {{{"hg18", "mm8", "panTro", "rn4", "canFam"},
                                      {"ACGTA", "CGTAC", "GTACG", "TACGA", "AACCG"}}};
    MAFAlignment maf;
    buildTestAlignment(maf, blocks);
    MAFSearchTables3 tables;
    tables.setMAF(&maf);
    tables.setAssemblyPairFraction(0.5);  // 3 of 6 triples: some names have no tables
    tables.setVerbose(0);
    tables.createSearchHashTable(&maf, testAssemblies(blocks), "hg18");
    const std::string letters = "ACGT";
    const std::vector<std::string> others = {"canFam", "mm8", "panTro", "rn4"};
    for (const std::string& a : others)
        for (const std::string& b : others) {
            if (a == b) continue;
            int ia = tables.getAssemblyId(a), ib = tables.getAssemblyId(b);
            for (char r : letters)
                for (char x : letters)
                    for (char y : letters) {
                        // Both orders of a and b are tried. The key sorts its names, whereas the
                        // integer lookup receives ids and letters in the caller's order, so it
                        // must lead to the same slot either way round. Letter triples such as
                        // A/A/A and dropped species triples must give equal results for absent
                        // tables as well.
                        std::string key = MAFSearchTables3::createHashTableHash("hg18", a, b, r, x, y);
                        int slot = tables.findSlot(ia, ib, tables.getLetterCode(r),
                                                   tables.getLetterCode(x), tables.getLetterCode(y));
                        EXPECT_EQ(slot, tables.findSlot(key)) << key;
                        if (slot >= 0) {
                            // Addresses are compared, so both lookups must reach the same stored
                            // set and not merely two sets with equal contents.
                            EXPECT_EQ(&tables.getSlotSet(slot), &tables.getSet(key));
                        }
                    }
        }
    EXPECT_EQ(tables.getLetterCode('N'), -1);
    EXPECT_EQ(tables.getAssemblyId("galGal"), -1);
    EXPECT_GT(tables.computeTableBytes(), 0u);
}

TEST(MAFSearchTables3, EstimateSamplesEveryColumnOfAShortAlignment) {
    MAFAlignment maf;
    MAFSearchTables3 tables;
    // hg18/mm8/rn4: hits in columns 1, 2 and 4 (column 3 has a gap, 0 and 5 one letter).
    buildTables(tables, maf, {"AAAA", "ACAG", "AGAT", "A-AC", "CAAT", "TTTT"});
    // The 4 is the three hits plus 1 and the 8 is the six columns plus 2. The result, 3.0, equals
    // the hit count because exactly half of the columns are hits.
    EXPECT_DOUBLE_EQ(tables.estimateAssemblyTripleHashSize("hg18", "mm8", "rn4"), 4.0 / 8.0 * 6);
}

TEST(MAFSearchTables3, RankingListsTwelveTriplesThenDots) {
    std::vector<TestBlock> blocks = {{{"hg18", "a1", "a2", "a3", "a4", "a5", "a6"},
                                      {"ACGTACG", "CGTACGT"}}};
    MAFAlignment maf;
    buildTestAlignment(maf, blocks);
    MAFSearchTables3 tables;
    tables.setMAF(&maf);
    tables.setVerbose(3);
    // Capturing has to begin before the tables are built, since the ranking is printed during that
    // call.
    testing::internal::CaptureStdout();
    tables.createSearchHashTable(&maf, testAssemblies(blocks), "hg18");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("# Creating hash-tables for 7 assemblies: a1 a2 a3 a4 a5 a6 hg18 # \n"),
              std::string::npos);
    // Six assemblies besides hg18 form 6 x 5 / 2 = 15 pairs, hence 15 triples and 15 x 60 = 900
    // tables. The list stops after 12 of them, and the leading newline in the patterns ties each
    // rank to the start of a line.
    EXPECT_NE(out.find("# Successfully sorted 15 assembly triplets.\n"), std::string::npos);
    EXPECT_NE(out.find("\n# 12 "), std::string::npos);
    EXPECT_EQ(out.find("\n# 13 "), std::string::npos);
    EXPECT_NE(out.find("\n# ...\n"), std::string::npos);
    EXPECT_NE(out.find("# Actual size of 12 sets: "), std::string::npos);
    EXPECT_NE(out.find("# Generated 900 hash tables.\n"), std::string::npos);
}

TEST(MAFSearchTables3DeathTest, RejectsUnsupportedAmbiguityModesAndCopies) {
    MAFAlignment maf;
    MAFSearchTables3 tables;
    // EXPECT_EXIT runs the statement in a child process, so the exit leaves tables usable for the
    // next check. The text is matched as a regular expression against stderr and must follow the
    // program's wording exactly.
    EXPECT_EXIT(buildTables(tables, maf, {"ACGT"}, 3), ::testing::ExitedWithCode(1),
                "Match-ambiguity not net implemented.");
    EXPECT_EXIT(buildTables(tables, maf, {"ACGT"}, 0), ::testing::ExitedWithCode(1),
                "Invalid ambiguity mode.");
    MAFSearchTables3 other;
    EXPECT_EXIT(tables.copy(other), ::testing::ExitedWithCode(1),
                "Copying of search tables not implemented!");
}

TEST(MAFSearchTables3, TooFewAssembliesGiveNoTables) {
    std::vector<TestBlock> blocks = {{{"hg18", "mm8"}, {"AC", "CG"}}};
    MAFAlignment maf;
    buildTestAlignment(maf, blocks);
    MAFSearchTables3 tables;
    tables.setMAF(&maf);
    tables.setVerbose(0);
    // A triple needs hg18 and two more assemblies, and here there is just one. Building must
    // return normally instead of exiting, and validate() is how the caller learns that nothing can
    // be searched.
    tables.createSearchHashTable(&maf, testAssemblies(blocks), "hg18");
    EXPECT_FALSE(tables.validate());
}
