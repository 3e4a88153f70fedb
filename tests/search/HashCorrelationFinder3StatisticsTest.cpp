// tests/search/HashCorrelationFinder3StatisticsTest.cpp
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "SearchTestAlignments.h"
#include "align/MAFAlignment.h"
#include "index/MAFSearchTables3.h"
#include "search/HashCorrelationFinder3.h"
#include "stems/Stem.h"

namespace {

typedef std::map<std::string, unsigned long> Areas;

const std::vector<std::string> A3 = {"hg18", "mm8", "rn4"};

// A block whose columns all vary (valid search columns) except the first `invalid` ones,
// which are conserved.
TestRows block(const std::vector<std::string>& names, int length, int invalid = 0) {
    std::vector<std::string> rows(names.size());
    for (size_t r = 0; r < names.size(); ++r)
        for (int k = 0; k < length; ++k) rows[r] += k < invalid ? 'A' : "ACGT"[(r + k) % 4];
    return TestRows(names, rows);
}

// Areas and densities need only the alignment and the result bins, which are filled by hand.
struct Densities {
    MAFAlignment maf;
    ResultBins bins;
    std::unique_ptr<HashCorrelationFinder3> finder;

    void build(const std::vector<TestRows>& blocks, unsigned long nonGapMin = 3) {
        buildTestAlignmentFromRows(maf, blocks);
        bins.assign(maf.getTotalLength(), false);
        finder.reset(new HashCorrelationFinder3(&maf, nullptr, &bins));
        finder->setVerbose(0);
        finder->setNonGapMin(nonGapMin);
        finder->setCorrDistMin(3);
    }
    void pair(int c, int p) {
        bins.add(c, p);
    }
    // The same areas must come from the block-by-block listing of verbose runs.
    Areas listedAreas(int split) {
        finder->setVerbose(3);
        testing::internal::CaptureStdout();
        Areas areas = split == 0 ? finder->computeUnsplitSearchAreas()
                                 : finder->computeSplitSearchAreas(split);
        testing::internal::GetCapturedStdout();
        finder->setVerbose(0);
        return areas;
    }
};

}  // namespace

TEST(HashCorrelationFinder3, SearchAreasCountSearchablePairsAtDistance) {
    const std::vector<std::string> canFam = {"hg18", "mm8", "canFam"};
    const std::vector<std::string> four = {"hg18", "mm8", "rn4", "canFam"};
    struct Case {
        const char* what;
        std::vector<TestRows> blocks;
        Areas areas;
    } cases[] = {
        {"one block", {block(A3, 100)}, {{"hg18_mm8_rn4", 4753}}},
        {"two invalid columns", {block(A3, 100, 2)}, {{"hg18_mm8_rn4", 4753 - 187}}},
        {"same assemblies", {block(A3, 50), block(A3, 30)}, {{"hg18_mm8_rn4", 1128 + 378 + 1500}}},
        {"overlap without containment",
         {block(A3, 50), block(canFam, 30)},
         {{"hg18_mm8_rn4", 1128}, {"canFam_hg18_mm8", 378}}},
        {"one set inside the other",
         {block(four, 50), block(A3, 30)},
         {{"canFam_hg18_mm8_rn4", 1128}, {"hg18_mm8_rn4", 378 + 1500}}},
        {"too few rows", {block({"hg18", "mm8"}, 50), block(A3, 30)}, {{"hg18_mm8_rn4", 378}}},
    };
    for (Case& c : cases) {
        Densities d;
        d.build(c.blocks);
        EXPECT_EQ(d.finder->computeUnsplitSearchAreas(), c.areas) << c.what;
        EXPECT_EQ(d.listedAreas(0), c.areas) << c.what;
    }
}

TEST(HashCorrelationFinder3, SplitAreasPairOnlyBlocksAcrossTheSplit) {
    Densities d;
    d.build({block(A3, 50), block(A3, 30), block({"hg18", "mm8", "rn4", "canFam"}, 20),
             block({"hg18", "mm8", "galGal"}, 10)});
    // The block of the split column starts the second part, wherever in it the column lies.
    const Areas expected = {{"hg18_mm8_rn4", 50 * 30 + 50 * 20}};
    for (int split : {50, 60}) {
        EXPECT_EQ(d.finder->computeSplitSearchAreas(split), expected) << split;
        EXPECT_EQ(d.listedAreas(split), expected) << split;
    }
}

TEST(HashCorrelationFinder3, DensityFileListsCountedThenPseudoDensities) {
    Densities d;
    // Columns 0-49, 50-79, 80-82 (an area of 0: no pair 3 apart), 83-102, 103-112.
    d.build({block(A3, 50), block(A3, 30), block({"hg18", "mm8", "canFam"}, 3),
             block({"hg18", "mm8", "rn4", "galGal"}, 20), block({"hg18", "mm8", "rn4", "xenTro"}, 10)});
    d.pair(0, 60);
    d.pair(0, 60);  // one pair however often it was stored
    d.pair(10, 20);
    d.pair(84, 90);
    d.pair(5, 3);  // only partners above the column count
    std::ostringstream file;
    DensityMap densities = d.finder->computeDensities(d.maf.getTotalLength(), true, &file);
    const double area = 1128 + 378 + 1500 + 50 * 20 + 30 * 20 + 50 * 10 + 30 * 10;
    EXPECT_EQ(file.str(),
              "galGal_hg18_mm8_rn4\t0.00653595\t1\t153\n"
              "hg18_mm8_rn4\t0.000369959\t2\t5406\n"
              "hg18_mm8_rn4_xenTro\t0.0357143\t0\t28\n");
    EXPECT_EQ(densities.size(), 3u);
    EXPECT_DOUBLE_EQ(densities["hg18_mm8_rn4"], 2 / area);
    EXPECT_EQ(densities.count("canFam_hg18_mm8"), 0u);

    DensityMap pseudo = d.finder->computeDensities(0, false, nullptr);  // 0: no split either
    EXPECT_EQ(pseudo.size(), 2u);
    d.finder->augmentDensities(pseudo, 0);
    EXPECT_DOUBLE_EQ(pseudo["canFam_hg18_mm8"], 1.0);  // area 0
    EXPECT_DOUBLE_EQ(pseudo["hg18_mm8_rn4_xenTro"], 1.0 / 28);

    // Blocks with fewer rows than nonGapMin are not searchable: no area, no pseudo density.
    Densities strict;
    strict.build({block(A3, 50), block({"hg18", "mm8", "rn4", "galGal"}, 20)}, 4);
    std::ostringstream strictFile;
    strict.finder->computeDensities(strict.maf.getTotalLength(), true, &strictFile);
    EXPECT_EQ(strictFile.str(), "galGal_hg18_mm8_rn4\t0.00653595\t0\t153\n");
}

TEST(HashCorrelationFinder3, PairsInsideABlockWithARepeatedAssemblyMeetTheirArea) {
    Densities d;
    d.build({block({"hg18", "mm8", "rn4", "rn4"}, 20)});
    d.pair(0, 10);
    DensityMap densities = d.finder->computeDensities(d.maf.getTotalLength(), false, nullptr);
    EXPECT_DOUBLE_EQ(densities["hg18_mm8_rn4_rn4"], 1.0 / 153);
}

namespace {
// Correlations whose combination has no searchable area.
class NoAreaFinder : public HashCorrelationFinder3 {
public:
    using HashCorrelationFinder3::HashCorrelationFinder3;
    Areas computeUnsplitSearchAreas() const override { return Areas(); }
};
}  // namespace

TEST(HashCorrelationFinder3DeathTest, DensitiesNeedAnAreaAndSingleColumnStems) {
    Densities d;
    d.build({block(A3, 50)});
    d.pair(0, 10);
    NoAreaFinder noArea(&d.maf, nullptr, &d.bins);
    noArea.setNonGapMin(3);
    EXPECT_EXIT(noArea.computeDensities(50, true, nullptr), ::testing::ExitedWithCode(1),
                "Internal error in computeDensities: could not find assembly combination "
                "hg18_mm8_rn4");
    d.finder->setStemLengthMin(2);
    EXPECT_EXIT(d.finder->computeDensities(50, true, nullptr), ::testing::ExitedWithCode(1),
                "A minimum stem length other than 1 \\(option --stem\\) is currently not "
                "supported.");
}

namespace {

// 1000 columns, 12 rows: column 100 (X) pairs with the ten XC columns 200, 210, ..., 290, and
// column 500 (Y) with the forty YC columns 609, 619, ..., 999. The fillers around a query are
// all A and around a partner all T, so every pair has its helix neighbours.
struct PValues {
    MAFAlignment maf;
    MAFSearchTables3 tables;
    ResultBins bins;
    std::unique_ptr<HashCorrelationFinder3> finder;

    PValues() {
        const std::vector<std::string> names = {"hg18",   "mm8",    "panTro", "rn4",
                                                "canFam", "bosTau", "galGal", "monDom",
                                                "xenTro", "danRer", "fr2",    "oryLat"};
        const std::string x = "ACGTACGTACGT", xc = "TGCATGCATGCA";
        const std::string y = "AAAACCCCGGGG", yc = "TTTTGGGGCCCC";
        TestBlock b{names, std::vector<std::string>(1000, std::string(12, 'A'))};
        for (int k = 200; k <= 290; k += 10) b.columns[k] = xc;
        for (int k = 609; k <= 999; k += 10) b.columns[k] = yc;
        for (int k = 0; k < 1000; ++k)
            if (b.columns[k] == xc || b.columns[k] == yc) {
                b.columns[k - 1] = std::string(12, 'T');
                if (k + 1 < 1000) b.columns[k + 1] = std::string(12, 'T');
            }
        b.columns[100] = x;
        b.columns[500] = y;
        buildTestAlignment(maf, {b});
        tables.setMAF(&maf);
        tables.setVerbose(0);
        tables.createSearchHashTable(&maf, testAssemblies({b}), "hg18");
        bins.assign(maf.getTotalLength(), false);
        finder.reset(new HashCorrelationFinder3(&maf, &tables, &bins));
        finder->setVerbose(0);
        finder->setClusterFilterActive(false);
        finder->setOutIntervall(0);
    }
};

const double LN_N = std::log(1000.0);

}  // namespace

TEST(HashCorrelationFinder3, LogPValueSumsPairTermsOfColumnCounts) {
    PValues v;
    const double k10m40 = 0.5 * (std::log(10.0) + std::log(40.0)) - LN_N;
    EXPECT_NEAR(k10m40, -3.912, 5e-4);
    EXPECT_DOUBLE_EQ(v.finder->computeLogPValue(Stem(100, 500, 1)), k10m40);
    // Forward: (500, 999) pairs Y with its last partner; (501, 1000) lies past the end.
    const double forward = 0.5 * (std::log(40.0) + std::log(1.0)) - LN_N;
    testing::internal::CaptureStdout();
    EXPECT_DOUBLE_EQ(v.finder->computeForwardLogPValue(Stem(500, 999, 5)), forward);
    EXPECT_DOUBLE_EQ(v.finder->computeForwardLogPValue(Stem(-1, 200, 3)), 0.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(HashCorrelationFinder3, LogPValueStopsAtAColumnWithoutPartners) {
    PValues v;
    v.finder->run(ser_blocked_range<int>(0, 1000));
    const unsigned long matches = v.finder->getMatchCount();
    const ResultBins found = v.bins;
    // (101, 499) are fillers: no table set, no partner; the first pair's term stays.
    testing::internal::CaptureStdout();
    const double lnP = v.finder->computeLogPValue(Stem(100, 500, 3));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_DOUBLE_EQ(lnP, 0.5 * (std::log(10.0) + std::log(40.0)) - LN_N);
    EXPECT_EQ(out.rfind("# Strange error in slice-1 of p-value computation: 102 500 2 ", 0), 0u)
        << out;
    EXPECT_NE(out.find(" TTTTTTTTTTTT TTTTTTTTTTTT 12   bosTau canFam danRer fr2 galGal hg18 "
                       "mm8 monDom oryLat panTro rn4 xenTro \n : 0\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(v.finder->getMatchCount(), matches);  // the search's figures stay
    EXPECT_EQ(v.bins, found);
}

TEST(HashCorrelationFinder3, LogPValuesReuseTheSearchsCountsWithoutChange) {
    // Blocks of varying species in the generator's row order, and long blocks of a few letter
    // patterns in three layouts (two of them one set of species in two orders): the P values
    // of stems between blocks of the same species take run()'s counts, the others search
    // again, through the kept survivors of a pattern met before, and keep their counts by the
    // set of species the two blocks share. All must give the P values of a finder that keeps
    // nothing and searches every time (verbosity 3), also where the search's counts were
    // gathered over several passes (a finder whose pairs outgrow its memory limit), and where
    // the pattern caches fill up again and again (a finder with a cache limit of a few kB).
    const SyntheticAlignment synthetic = smallSyntheticAlignment(5, 7, 2500, 5, 5);
    std::set<std::string> syntheticNames;
    const std::vector<TestRows> rows = syntheticRows(synthetic, syntheticNames);
    Lcg rng{11};
    const std::vector<TestBlock> blocks = patternBlocks(
        rng, {"hg38", "mm8", "panTro", "rn4", "canFam"},
        {{"hg38", "mm8", "panTro", "rn4", "canFam"},
         {"hg38", "canFam", "rn4", "mm8"},
         {"rn4", "hg38", "canFam", "panTro", "mm8"}},  // the first one's species in another order
        6, [](int) { return 150; }, 30, true);
    for (bool planted : {true, false}) {
        MAFAlignment maf;
        if (planted)
            buildTestAlignmentFromRows(maf, rows, "hg38");
        else
            buildTestAlignment(maf, blocks, "hg38");
        MAFSearchTables3 tables;
        tables.setMAF(&maf);
        tables.setVerbose(0);
        tables.createSearchHashTable(&maf, planted ? syntheticNames : testAssemblies(blocks),
                                     "hg38");
        const int FINDERS = 5;  // the last one keeps nothing
        std::unique_ptr<ResultBins> bins[FINDERS];
        std::unique_ptr<HashCorrelationFinder3> finders[FINDERS];
        testing::internal::CaptureStdout();
        for (int f = 0; f < FINDERS; ++f) {
            bins[f].reset(new ResultBins(maf.getTotalLength()));
            finders[f].reset(new HashCorrelationFinder3(&maf, &tables, bins[f].get()));
            finders[f]->setVerbose(0);
            finders[f]->setClusterFilterActive(false);
            finders[f]->setNonGapMin(3);
            finders[f]->setOutIntervall(0);
            finders[f]->setKeepSearchCounts(f == 1 || f == 2);
            finders[f]->setSearchColumnMax(100000);
            if (f == 2) {
                finders[f]->setReleaseBinsWithResults(true);
                finders[f]->setResultMemoryLimit(500);
            }
            if (f == 3) finders[f]->setPatternCacheLimit(4096);
            finders[f]->run(ser_blocked_range<int>(0, maf.getTotalLength()));
        }
        finders[FINDERS - 1]->setVerbose(3);
        testing::internal::GetCapturedStdout();
        EXPECT_GT(finders[2]->getSearchPassCount(), 2u);
        // Stems on the planted helices and on pairs the search found, in both directions.
        std::vector<Stem> stems;
        if (planted)
            for (const PlantedHelix& h : synthetic.helices)
                stems.push_back(Stem(static_cast<int>(h.leftStart),
                                     static_cast<int>(h.rightStart) + h.length - 1, h.length));
        Vec<int> partners;
        for (int c = 0; c < maf.getTotalLength() && stems.size() < 400; ++c) {
            if (!bins[0]->has(c)) continue;
            bins[0]->partners(c, partners);
            for (size_t k = 0; k < partners.size() && k < 3; ++k)
                stems.push_back(Stem(c, partners[k], 1 + static_cast<int>(k)));
        }
        ASSERT_GT(stems.size(), 50u);
        // Then once more with a setting other than the search's: its counts no longer hold,
        // nor do the survivors the P values kept.
        for (unsigned long bound : {100000ul, 2ul}) {
            // Columns without partners write a line; the values are compared once it is
            // captured.
            std::vector<double> values[FINDERS];
            testing::internal::CaptureStdout();
            for (int f = 0; f < FINDERS; ++f) {
                finders[f]->setSearchColumnMax(bound);
                for (const Stem& stem : stems) {
                    values[f].push_back(finders[f]->computeLogPValue(stem));
                    values[f].push_back(finders[f]->computeForwardLogPValue(stem));
                }
            }
            testing::internal::GetCapturedStdout();
            for (size_t k = 0; k < values[0].size(); ++k) {
                const Stem& stem = stems[k / 2];
                for (int f = 0; f + 1 < FINDERS; ++f)
                    EXPECT_EQ(values[f][k], values[FINDERS - 1][k])
                        << (planted ? "planted" : "patterns") << " finder " << f << " bound "
                        << bound << (k % 2 == 0 ? " reverse " : " forward ") << stem.getStart()
                        << " " << stem.getStop() << " " << stem.getLength();
            }
        }
    }
}
