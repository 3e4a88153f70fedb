// tests/search/HashCorrelationFinder3Test.cpp
#include "search/HashCorrelationFinder3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>

#include "SearchTestAlignments.h"
#include "align/MAFAlignment.h"
#include "align/MAFAlignmentTools.h"
#include "index/MAFSearchTables3.h"
#include "stems/Stem.h"

namespace {

const std::vector<std::string> NAMES = {"hg18",  "mm8",    "panTro", "rn4",    "canFam",
                                        "bosTau", "galGal", "monDom", "xenTro", "danRer",
                                        "fr2",    "oryLat"};

std::vector<std::string> firstNames(size_t n) {
    return std::vector<std::string>(NAMES.begin(), NAMES.begin() + n);
}

// An alignment, its tables and a finder set up for a quiet search without the cluster filter.
struct Search {
    MAFAlignment maf;
    MAFSearchTables3 tables;
    ResultBins bins;
    std::unique_ptr<HashCorrelationFinder3> finder;

    void build(const std::vector<TestBlock>& blocks, int ambiguityMode = 1) {
        buildTestAlignment(maf, blocks);
        init(testAssemblies(blocks), ambiguityMode);
    }
    void init(const std::set<std::string>& names, int ambiguityMode,
              const std::string& reference = "hg18", double pairFraction = 1.0) {
        tables.setAmbiguityMode(ambiguityMode);
        tables.setAssemblyPairFraction(pairFraction);
        tables.setMAF(&maf);
        tables.setVerbose(0);
        tables.createSearchHashTable(&maf, names, reference);
        bins.assign(maf.getTotalLength(), true);
        finder.reset(new HashCorrelationFinder3(&maf, &tables, &bins));
        finder->setVerbose(0);
        finder->setClusterFilterActive(false);
        finder->setNonGapMin(3);
        finder->setOutIntervall(0);
    }
    void run() { finder->run(ser_blocked_range<int>(0, maf.getTotalLength())); }
    std::string runCaptured(int verbose) {
        finder->setVerbose(verbose);
        testing::internal::CaptureStdout();
        run();
        return testing::internal::GetCapturedStdout();
    }
    // The distinct partners stored for column c.
    Vec<int> partners(int c) const {
        Vec<int> p;
        bins.partners(static_cast<size_t>(c), p);
        std::sort(p.begin(), p.end());
        p.erase(std::unique(p.begin(), p.end()), p.end());
        return p;
    }
};

const std::string F = "AAAAAA";  // a conserved filler column of six rows
const std::string X = "ACGTAC";
const std::string XC = "TGCATG";  // its complement

}  // namespace

TEST(HashCorrelationFinder3, PairTestCountsTypesGapsAndWobbles) {
    struct Case { std::string s1, s2; bool complementFirst; unsigned long bpMin; bool pass; } cases[] = {
        {"AAAAAA", "TTTTTT", false, 2, false},  // one pair type
        {"AAAAAA", "TTTTTT", false, 1, true},
        {"AAAAAG", "TTTTTT", false, 2, true},   // G-U adds a type, share 1/6
        {"GGGAAA", "TTTTTT", false, 2, true},   // G-U share 0.5 is allowed
        {"GGGGAA", "TTTTTT", false, 2, false},  // 4/6 is not
        {"AAAAGN", "TTTTCC", false, 2, true},   // upper-case N counts as a gap
        {"AAAAGn", "TTTTCC", false, 2, false},  // lower-case n pairs with nothing
        {"AAAAGA", "TTTTCC", false, 1, false},  // A/C fails at once
        {"AAUUGC", "UUAACG", false, 4, true},   // A-U and U-A are types of their own
        {"acgtac", "TGCATG", false, 2, true},   // compared upper-cased
        {"ACGTACGT--", "TGCATGCAAA", false, 2, true},   // gap share 0.2
        {"ACGTAC.T--", "TGCATGCAAA", false, 2, false},  // 0.3
        {"ACGTAC", "ACGTAC", true, 2, true},    // matching columns
        {"ACGTAC", "ACGTAA", true, 2, false},
        {"acgtac", "acgtac", true, 2, false},   // only upper case is complemented
    };
    for (const Case& c : cases) {
        Search s;
        s.build({{firstNames(c.s1.size()), {c.s1, c.s2}}});
        EXPECT_EQ(s.finder->isColumnPairAlmostComplementary(0, 1, c.complementFirst, c.bpMin),
                  c.pass)
            << c.s1 << " " << c.s2;
        EXPECT_EQ(MAFAlignmentTools::isColumnPairAlmostComplementary(
                      s.maf, 0, 1, 0.5, 0.2, c.complementFirst, c.bpMin),
                  c.pass)
            << c.s1 << " " << c.s2;
    }
}

TEST(HashCorrelationFinder3, PairTestUsesSharedAssembliesAndTheirLastRows) {
    // Shared: hg18, mm8, panTro; the second block has two mm8 rows and the last one counts.
    Search s;
    s.build({{{"hg18", "mm8", "rn4", "panTro"}, {"ACGT"}},
             {{"hg18", "panTro", "mm8", "mm8", "canFam"}, {"TAAGC"}}});
    EXPECT_TRUE(s.finder->isColumnPairAlmostComplementary(0, 1, false, 3));
    EXPECT_TRUE(MAFAlignmentTools::isColumnPairAlmostComplementary(s.maf, 0, 1, 0.5, 0.2, false, 3));
    EXPECT_FALSE(s.finder->isColumnPairAlmostComplementary(0, 1, false, 4));
}

TEST(HashCorrelationFinder3, ConservedAndSparseColumnsAreNotSearched) {
    const std::vector<std::string> columns = {
        "AaAAAAAAAAA-",  // conserved, mixed case
        "ACGTACGTA---",  // 9 residues
        "ACGTACGTACGT",
    };
    struct Case { unsigned long nonGapMin; bool second; } cases[] = {{10, false}, {9, true}};
    for (const Case& c : cases) {
        Search s;
        s.build({{firstNames(12), columns}});
        s.finder->setNonGapMin(c.nonGapMin);
        std::string out = s.runCaptured(4);
        EXPECT_EQ(out.find("# Searching column 1:"), std::string::npos);
        EXPECT_EQ(out.find("# Searching column 2:") != std::string::npos, c.second) << out;
        EXPECT_NE(out.find("# Searching column 3: TGCATGCATGCA\n"), std::string::npos) << out;
    }
}

TEST(HashCorrelationFinder3, PartnersCloserThanCorrDistMinAreRejected) {
    struct Case { int corrDistMin; Vec<int> partners; } cases[] = {
        {3, {3, 4}}, {2, {2, 3, 4}}, {0, {1, 2, 3, 4}}};
    for (const Case& c : cases) {
        Search s;
        s.build({{firstNames(6), {X, XC, XC, XC, XC}}});
        s.finder->setCorrDistMin(c.corrDistMin);
        s.run();
        EXPECT_EQ(s.partners(0), c.partners) << c.corrDistMin;
        for (int col = 1; col < 5; ++col) EXPECT_TRUE(s.partners(col).empty());
    }
}

TEST(HashCorrelationFinder3, InnerPairsNeedAHelixNeighbourButEndColumnsDoNot) {
    const std::string y = "CAGTCA", yc = "GTCAGT", z = "GACTGA", zc = "CTGACT";
    Search lone;
    lone.build({{firstNames(6), {X, F, y, F, F, yc, F, XC}}});
    lone.run();
    EXPECT_EQ(lone.partners(0), Vec<int>{7});  // first and last column: no neighbour check
    EXPECT_TRUE(lone.partners(2).empty());

    Search helix;
    helix.build({{firstNames(6), {X, F, y, z, zc, yc, F, XC}}});
    helix.run();
    EXPECT_EQ(helix.partners(0), Vec<int>{7});
    EXPECT_EQ(helix.partners(2), Vec<int>{5});  // (3, 4) continues the helix
    EXPECT_TRUE(helix.partners(3).empty());     // itself too close
}

TEST(HashCorrelationFinder3, SplitSearchesOnlyAcrossTheTwoParts) {
    struct Case { int split; Vec<int> partners; } cases[] = {{3, {3, 4}}, {0, {1, 2, 3, 4}}};
    for (const Case& c : cases) {
        Search s;
        s.build({{firstNames(6), {X, XC, XC, XC, XC}}});
        s.finder->setCorrDistMin(1);
        s.finder->setSearchColumnSplit(c.split);
        s.run();
        EXPECT_EQ(s.partners(0), c.partners) << c.split;
        for (int col = 1; col < 5; ++col) EXPECT_TRUE(s.partners(col).empty());
    }
}

TEST(HashCorrelationFinder3, SearchColumnMaxCountsOnlyLargeIntersections) {
    Search s;
    s.build({{{"hg18", "mm8", "rn4"}, {"ACG"}},
             {{"hg18", "mm8", "rn4", "panTro"}, {"TGCA", "TGCA", "TGCA", "ACGT"}}});
    s.finder->setSearchColumnMax(2);
    s.finder->setCorrDistMin(100);  // nothing is accepted: only the skipped columns count
    const unsigned long before = HashCorrelationFinder3::matchPairCount;
    std::string out = s.runCaptured(2);
    EXPECT_NE(out.find("# Ignored column: 1 TGC Too many possible columns to be searched in only "
                       "one set ( 3 )\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("# Ignored column: 5 TGCA Too many possible columns to be searched ( 3 )\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(s.finder->getMatchCount(), 3u);
    EXPECT_EQ(HashCorrelationFinder3::matchPairCount - before, 3u);
}

// Columns of one pattern share their candidates: the second is counted like the first.
TEST(HashCorrelationFinder3, RepeatedPatternWithTooManyCandidatesCountsEachColumn) {
    Search s;
    s.build({{firstNames(6), {X, X, XC, XC, XC, XC}}});
    s.finder->setSearchColumnMax(3);
    s.finder->setCorrDistMin(100);
    std::string out = s.runCaptured(2);
    for (const char* column : {"1", "2"})
        EXPECT_NE(out.find(std::string("# Ignored column: ") + column + " " + XC +
                           " Too many possible columns to be searched ( 4 )\n"),
                  std::string::npos)
            << out;
    EXPECT_EQ(s.finder->getMatchCount(), 8u);
}

TEST(HashCorrelationFinder3, ProgressLinesFollowTheIntervalAndKeepThreeDigits) {
    Search s;
    s.build({{firstNames(6), {F, F, F, F, F}}});
    s.finder->setOutIntervall(2);
    std::string out = s.runCaptured(1);
    EXPECT_EQ(out,
              "# Starting search for complementary alignment columns in region 1 - 5 ...\n"
              "# Progress: Column 1 ( 1 - 5 , 0%).\n"
              "# Progress: Column 3 ( 1 - 5 , 40%).\n"
              "# Progress: Column 5 ( 1 - 5 , 80%).\n");
    s.finder->setOutIntervall(1);
    testing::internal::CaptureStdout();
    s.finder->run(ser_blocked_range<int>(1, 4));
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("# Progress: Column 3 ( 2 - 4 , 33.3%).\n"), std::string::npos) << out;
    EXPECT_EQ(std::cout.precision(), 3);
    std::cout.precision(6);
    s.finder->setOutIntervall(0);
    out = s.runCaptured(1);
    EXPECT_EQ(out.find("Progress"), std::string::npos);
}

TEST(HashCorrelationFinder3DeathTest, MatchingModeAndAntiNeighbourModeAreChecked) {
    Search matching;
    matching.build({{firstNames(6), {X, F, F, F, X}}});
    matching.finder->setComplementMode(false);
    EXPECT_EXIT(matching.run(), ::testing::ExitedWithCode(1),
                "When looking for matching alignment columns, reverse-mode has to be false.");
    Search anti;
    anti.build({{firstNames(6), {F, X, F, F, F, XC, F}}});
    anti.finder->setCheckAntiNeighborMode(3);
    EXPECT_EXIT(anti.run(), ::testing::ExitedWithCode(1),
                "Invalid anti-neighdbor mode. Must be between 0 and 2.");
}

TEST(HashCorrelationFinder3, ResultsPassTheClusterFilterAndFlushAtTheEnd) {
    MAFAlignment maf;
    ResultBins bins(400);
    bins.add(10, 50);  // the same partner twice counts once
    bins.add(10, 50);
    bins.add(11, 49);
    bins.add(12, 48);    // a helix on the diagonal x + y = 60
    bins.add(20, 300);   // alone: expires when the filter moves on
    bins.add(380, 390);  // alone, but still open at the end
    HashCorrelationFinder3 finder(&maf, nullptr, &bins);
    finder.setClusterCutoffAndInit(40);
    finder.setClusterFilterActive(false);
    finder.setClusterFilterSizeMin(2);
    testing::internal::CaptureStdout();
    Vec<Correlation> result = finder.getResults();
    std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::pair<int, int> > pairs;
    for (const Correlation& c : result) pairs.push_back(std::make_pair(c.getStart(), c.getStop()));
    EXPECT_EQ(pairs, (std::vector<std::pair<int, int> >{{12, 48}, {11, 49}, {10, 50}, {380, 390}}));
    EXPECT_EQ(out, "# Number of unfiltered alignment column pairs: 5. Count after applying "
                   "cluster filter:4\n");
    EXPECT_EQ(finder.getResults().size(), 4u);  // repeatable

    // Giving the bins back while reading them changes nothing in the results.
    finder.setReleaseBinsWithResults(true);
    testing::internal::CaptureStdout();
    Vec<Correlation> released = finder.getResults();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), out);
    ASSERT_EQ(released.size(), result.size());
    for (size_t k = 0; k < result.size(); ++k) {
        EXPECT_EQ(released[k].getStart(), result[k].getStart());
        EXPECT_EQ(released[k].getStop(), result[k].getStop());
    }
    EXPECT_FALSE(bins.has(10));
    EXPECT_FALSE(bins.has(380));

    ResultBins empty(50);
    HashCorrelationFinder3 none(&maf, nullptr, &empty);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(none.getResults().empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "# Number of unfiltered alignment column pairs: 0. Count after applying cluster "
              "filter:0\n");
}

// Removing isolated pairs reads the bins beside the current one, so they are kept even when
// the bins are to be given back while reading.
TEST(HashCorrelationFinder3, IsolatedPairsAreJudgedWithTheBinsBeside) {
    MAFAlignment maf;
    for (bool release : {false, true}) {
        ResultBins bins(400);
        bins.add(10, 50);  // two-pair helix: (10, 50), (11, 49)
        bins.add(11, 49);
        bins.add(20, 300);  // isolated
        HashCorrelationFinder3 finder(&maf, nullptr, &bins);
        finder.setClusterCutoffAndInit(40);
        finder.setClusterFilterActive(false);
        finder.setClusterFilterSizeMin(2);
        finder.setStemLengthMin(2);
        finder.setRemoveIsolated(true);
        finder.setReleaseBinsWithResults(release);
        testing::internal::CaptureStdout();
        const Vec<Correlation> result = finder.getResults();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(result.size(), 2u) << "release " << release;
        EXPECT_EQ(result[0].getStart() + result[1].getStart(), 21);
    }
}

TEST(HashCorrelationFinder3, RawResultsListTheBinsOfTheFirstPart) {
    Search s;
    s.build({{{"hg18", "mm8", "rn4"}, {"ACG", "CGT"}}, {{"hg18", "mm8"}, {"AC", "GT"}}});
    s.bins.add(0, 3);
    s.bins.release(1);
    std::ostringstream all, first;
    s.finder->writeRawResults(all, 4);
    EXPECT_EQ(all.str(), "1 ( 1,1,1 ) : 4 ( 2 ) hg18_mm8 ; \n2 no hits.\n3 ( 3,2,1 ) : \n"
                         "4 ( 4,2,2 ) : \n");
    s.finder->writeRawResults(first, 2);
    EXPECT_EQ(first.str(), "1 ( 1,1,1 ) : 4 ( 2 ) hg18_mm8 ; \n2 no hits.\n");
}

namespace {

// How the search pairs columns: complementary (reverse helices) or matching (forward), and the
// strength of the wrong-diagonal check.
struct PairMode {
    bool matching;
    int anti;
};

// The pairs of a scan over all column pairs that applies the same candidate rule as the search
// (membership in the table set of every row pair, looked up by key text) and the plain pair
// tests, with the finder's defaults; returns the bins and the match count.
ResultBins bruteForcePairs(const Search& s, const std::string& reference, unsigned long nonGapMin,
                           unsigned long* matchCount, PairMode mode = PairMode{false, 0}) {
    const int length = s.maf.getTotalLength();
    auto plain = [&](int i, int j, unsigned long bpMin) {
        return MAFAlignmentTools::isColumnPairAlmostComplementary(s.maf, i, j, 0.5, 0.2,
                                                                  mode.matching, bpMin);
    };
    ResultBins expected(length);
    *matchCount = 0;
    std::vector<int> hits(length);
    for (int c = 0; c < length; ++c) {
        std::string slice = s.maf.getSlice(c);
        std::string residues;
        for (char x : slice)
            if (x != '-' && x != '.') residues += static_cast<char>(toupper(x));
        if (residues.find_first_not_of(residues[0]) == std::string::npos) continue;
        if (!mode.matching) slice = NucleotideTools::dnaComplement(slice);
        if (residues.size() < nonGapMin) continue;
        const std::vector<std::string> names = s.maf.getAlignmentAssemblies(s.maf.getAlignmentId(c));
        const size_t ref = std::find(names.begin(), names.end(), reference) - names.begin();
        if (ref == names.size() || slice.size() < 3 || slice[ref] == '-') continue;
        const char r = static_cast<char>(toupper(slice[ref]));
        std::vector<const SortedCompressedSequence2*> sets;
        for (size_t i = 0; i < slice.size(); ++i)
            for (size_t j = i + 1; j < slice.size(); ++j) {
                if (i == ref || j == ref) continue;
                char ci = static_cast<char>(toupper(slice[i]));
                char cj = static_cast<char>(toupper(slice[j]));
                if (ci == '-' || cj == '-' || (ci == r && cj == r)) continue;
                std::string key =
                    MAFSearchTables3::createHashTableHash(reference, names[i], names[j], r, ci, cj);
                if (s.tables.findPositionHash(key) != s.tables.getPositionHash().end())
                    sets.push_back(&s.tables.getSet(key));
            }
        if (sets.empty()) continue;
        std::fill(hits.begin(), hits.end(), 0);
        for (const SortedCompressedSequence2* set : sets)
            for (int p : set->toVector()) ++hits[p];
        for (int p = 0; p < length; ++p) {
            if (hits[p] != static_cast<int>(sets.size()) || std::abs(c - p) < 3) continue;
            if (!plain(c, p, 2)) continue;
            if (c > 0 && c + 1 < length && p > 0 && p + 1 < length) {
                const int step = mode.matching ? 1 : -1;
                if (!plain(c + 1, p + step, 1) && !plain(c - 1, p - step, 1)) continue;
                const bool up = plain(c - step, p + 1, 1);  // the wrong diagonal
                const bool down = plain(c + step, p - 1, 1);
                if (mode.anti == 1 && up && down) continue;
                if (mode.anti == 2 && (up || down)) continue;
            }
            ++*matchCount;
            expected.add(std::min(c, p), std::max(c, p));
        }
    }
    return expected;
}


// Runs the search and compares it with the scan; returns the number of pairs.
size_t expectSameAsBruteForce(Search& s, const std::set<std::string>& names,
                              const std::string& reference, int ambiguityMode,
                              unsigned long nonGapMin, PairMode mode = PairMode{false, 0}) {
    s.tables.setAmbiguityMode(ambiguityMode);
    s.tables.setMAF(&s.maf);
    s.tables.setVerbose(0);
    s.tables.createSearchHashTable(&s.maf, names, reference);
    s.bins.assign(s.maf.getTotalLength(), true);
    s.finder.reset(new HashCorrelationFinder3(&s.maf, &s.tables, &s.bins));
    s.finder->setVerbose(0);
    s.finder->setClusterFilterActive(false);
    s.finder->setNonGapMin(nonGapMin);
    s.finder->setOutIntervall(0);
    s.finder->setComplementMode(!mode.matching);
    s.finder->setReverseMode(!mode.matching);
    s.finder->setCheckAntiNeighborMode(mode.anti);
    s.run();
    unsigned long count = 0;
    ResultBins expected = bruteForcePairs(s, reference, nonGapMin, &count, mode);
    size_t found = 0;
    for (int c = 0; c < s.maf.getTotalLength(); ++c) {
        Vec<int> want;
        expected.partners(static_cast<size_t>(c), want);
        std::sort(want.begin(), want.end());
        want.erase(std::unique(want.begin(), want.end()), want.end());
        EXPECT_EQ(s.partners(c), want) << "mode " << ambiguityMode << " column " << c
                                       << " matching " << mode.matching << " anti " << mode.anti;
        found += want.size();
    }
    EXPECT_EQ(s.finder->getMatchCount(), count);
    return found;
}

}  // namespace

// On a synthetic alignment with planted helices, the pairs found through the tables equal those
// of the scan, and every planted base pair is among them.
TEST(HashCorrelationFinder3, FindsWhatABruteForceScanFinds) {
    const SyntheticAlignment synthetic = smallSyntheticAlignment(11, 8, 3000, 6, 6);
    std::set<std::string> names;
    const std::vector<TestRows> rows = syntheticRows(synthetic, names);
    for (int mode = 1; mode <= 2; ++mode) {
        Search s;
        buildTestAlignmentFromRows(s.maf, rows, "hg38");
        EXPECT_GT(expectSameAsBruteForce(s, names, "hg38", mode, 5), 0u);
        // Every planted base pair is found; in mode 1 only those without a G-U pair.
        for (const PlantedHelix& h : synthetic.helices)
            for (int k = 0; k < h.length; ++k) {
                if (mode == 1 && h.hasGU[k]) continue;
                int left = static_cast<int>(h.leftStart) + k;
                int right = static_cast<int>(h.rightStart) + h.length - 1 - k;
                Vec<int> p = s.partners(left);
                EXPECT_NE(std::find(p.begin(), p.end(), right), p.end())
                    << "mode " << mode << " helix at " << h.leftStart << " pair " << k;
            }
    }
}

// Where the pairs outgrow the memory limit, the search takes further passes; the results, their
// order and every count are those of one pass, with and without a split, and the progress lines
// and column messages are written once.
TEST(HashCorrelationFinder3, ResultsAndCountsDoNotDependOnTheMemoryLimit) {
    const SyntheticAlignment synthetic = smallSyntheticAlignment(11, 8, 3000, 6, 6);
    std::set<std::string> names;
    const std::vector<TestRows> rows = syntheticRows(synthetic, names);
    struct Outcome {
        std::vector<std::pair<int, int> > pairs;
        unsigned long matches, allMatches;
        std::map<std::string, unsigned long> hashCounts;
        std::string out;
        unsigned int passes;
    };
    auto search = [&](int split, size_t limit, int verbose) {
        Search s;
        buildTestAlignmentFromRows(s.maf, rows, "hg38");
        s.init(names, 1, "hg38");
        s.finder->setSearchColumnSplit(split);
        s.finder->setClusterFilterSizeMin(2);
        s.finder->setSearchColumnMax(4);  // some columns have too many candidates
        s.finder->setReleaseBinsWithResults(true);
        s.finder->setResultMemoryLimit(limit);
        s.finder->setOutIntervall(1000);
        const unsigned long before = HashCorrelationFinder3::matchPairCount;
        Outcome o;
        o.out = s.runCaptured(verbose);
        testing::internal::CaptureStdout();
        for (const Correlation& c : s.finder->getResults())
            o.pairs.push_back(std::make_pair(c.getStart(), c.getStop()));
        o.out += testing::internal::GetCapturedStdout();
        o.matches = s.finder->getMatchCount();
        o.allMatches = HashCorrelationFinder3::matchPairCount - before;
        o.hashCounts = s.finder->getHashMatchCounts();
        o.passes = s.finder->getSearchPassCount();
        return o;
    };
    // The lines of a limited search that the one-pass search does not write.
    auto withoutPassLines = [](const std::string& text) {
        std::istringstream in(text);
        std::string line, kept;
        while (std::getline(in, line))
            if (line.find("left to a further pass") == std::string::npos &&
                line.find("Further search pass") == std::string::npos)
                kept += line + "\n";
        return kept;
    };
    for (int split : {0, 1700}) {
        const Outcome one = search(split, 0, 2);
        ASSERT_GT(one.pairs.size(), 10u);
        EXPECT_NE(one.out.find("Too many possible columns"), std::string::npos);
        for (size_t limit : {size_t(600), size_t(1)}) {
            const Outcome many = search(split, limit, 2);
            EXPECT_GT(many.passes, 2u) << split << " " << limit;
            EXPECT_EQ(many.pairs, one.pairs) << split << " " << limit;
            EXPECT_EQ(many.matches, one.matches) << split << " " << limit;
            EXPECT_EQ(many.allMatches, one.allMatches) << split << " " << limit;
            EXPECT_EQ(many.hashCounts, one.hashCounts) << split << " " << limit;
            EXPECT_NE(many.out.find("left to a further pass"), std::string::npos);
            EXPECT_EQ(withoutPassLines(many.out), one.out) << split << " " << limit;
        }
        // Above verbosity 2 a column writes lines for each test: one pass, whatever the limit.
        EXPECT_EQ(search(split, 1, 3).passes, 1u);
    }
}

// On N threads the search leaves the bins, results, counts and messages of one thread, with and
// without a split, and where the pairs outgrow the memory limit (the threaded search then starts
// again on one thread); the P values on N threads are those of one, messages included.
TEST(HashCorrelationFinder3, ThreadsGiveWhatOneThreadGives) {
    const SyntheticAlignment synthetic = smallSyntheticAlignment(11, 8, 3000, 6, 6);
    std::set<std::string> names;
    const std::vector<TestRows> rows = syntheticRows(synthetic, names);
    struct Outcome {
        ResultBins bins;
        std::vector<std::pair<int, int> > pairs;
        unsigned long matches, allMatches;
        std::map<std::string, unsigned long> hashCounts;
        std::string out;
        Vec<double> logPValues;
    };
    auto search = [&](int threads, int split, size_t limit) {
        Search s;
        buildTestAlignmentFromRows(s.maf, rows, "hg38");
        s.init(names, 1, "hg38");
        s.finder->setSearchColumnSplit(split);
        s.finder->setSearchColumnMax(4);  // some columns have too many candidates
        s.finder->setKeepSearchCounts(true);
        s.finder->setReleaseBinsWithResults(limit > 0);
        s.finder->setResultMemoryLimit(limit);
        s.finder->setOutIntervall(500);
        s.finder->setThreadCount(threads);
        s.finder->setFilterBatchColumns(40);  // the results' filter on threads too
        const unsigned long before = HashCorrelationFinder3::matchPairCount;
        Outcome o;
        o.out = s.runCaptured(2);
        o.bins = s.bins;
        o.matches = s.finder->getMatchCount();
        o.allMatches = HashCorrelationFinder3::matchPairCount - before;
        o.hashCounts = s.finder->getHashMatchCounts();
        testing::internal::CaptureStdout();
        Vec<Stem> stems;
        for (const Correlation& c : s.finder->getResults()) {
            o.pairs.push_back(std::make_pair(c.getStart(), c.getStop()));
            if (stems.size() < 300)
                stems.push_back(Stem(c.getStart(), c.getStop(), 1 + c.getStart() % 3));
        }
        // At verbosity 2 each column is searched again, with its messages; at 1 the counts are
        // kept, and those of the search taken where they hold.
        for (int verbose : {2, 1}) {
            s.finder->setVerbose(verbose);
            for (bool forward : {false, true}) {
                const Vec<double> values = s.finder->computeLogPValues(stems, forward);
                o.logPValues.insert(o.logPValues.end(), values.begin(), values.end());
            }
        }
        o.out += testing::internal::GetCapturedStdout();
        return o;
    };
    for (int split : {0, 1700}) {
        for (size_t limit : {size_t(0), size_t(600)}) {
            const Outcome one = search(1, split, limit);
            ASSERT_GT(one.pairs.size(), 10u);
            EXPECT_NE(one.out.find("Too many possible columns"), std::string::npos);
            EXPECT_EQ(one.out.find("left to a further pass") != std::string::npos, limit > 0);
            for (int threads : {2, 3, 8}) {
                const Outcome many = search(threads, split, limit);
                const std::string at = std::to_string(threads) + " threads, split " +
                                       std::to_string(split) + ", limit " + std::to_string(limit);
                EXPECT_TRUE(many.bins == one.bins) << at;
                EXPECT_EQ(many.pairs, one.pairs) << at;
                EXPECT_EQ(many.matches, one.matches) << at;
                EXPECT_EQ(many.allMatches, one.allMatches) << at;
                EXPECT_EQ(many.hashCounts, one.hashCounts) << at;
                EXPECT_EQ(many.out, one.out) << at;
                EXPECT_EQ(many.logPValues, one.logPValues) << at;
            }
        }
    }
}

// Columns of one pattern share their candidates' pair tests, and columns of one pattern between
// the same neighbours their neighbour checks: a search that keeps them (at low verbosity) finds
// exactly the partners of one that tests every pair itself (verbosity 3), on an alignment whose
// mostly conserved columns repeat their patterns, with the same and with other neighbours, and
// with a distance bound that drops some of the shared partners for some of the columns.
TEST(HashCorrelationFinder3, RepeatedPatternsFindWhatEachColumnsOwnTestsFind) {
    const SyntheticAlignment synthetic = smallSyntheticAlignment(7, 8, 4000, 8, 5);
    std::set<std::string> names;
    const std::vector<TestRows> rows = syntheticRows(synthetic, names);
    // Long blocks of columns drawn from a few patterns, where the same pattern between the same
    // neighbours comes back many times, near and far.
    Lcg rng{5};
    const std::vector<TestBlock> blocks =
        patternBlocks(rng, {"hg38", "mm8", "panTro", "rn4", "canFam"},
                      {{"hg38", "mm8", "panTro", "rn4", "canFam"}, {"hg38", "canFam", "rn4", "mm8"}},
                      6, [](int) { return 150; }, 40, false);
    // cacheLimit: the bytes the kept patterns may take (0: the default); a small one fills up
    // while the survivors of some patterns are kept and their neighbours' patterns are not.
    const struct {
        bool planted;
        int split, distance;
        PairMode mode;
        size_t cacheLimit;
        bool copiedSides;  // the neighbours' planes copied into the caches (a store past 4 GB)
    } cases[] = {{true, 0, 3, {false, 0}, 0, false},   {true, 2100, 3, {false, 0}, 0, false},
                 {false, 0, 3, {false, 0}, 0, false},  {false, 400, 3, {false, 0}, 0, false},
                 {false, 0, 60, {false, 0}, 0, false}, {false, 0, 3, {false, 1}, 0, false},
                 {false, 0, 60, {false, 2}, 0, false}, {false, 0, 3, {true, 1}, 0, false},
                 {false, 0, 3, {true, 2}, 0, false},   {false, 0, 3, {false, 1}, 30000, false},
                 {true, 0, 3, {false, 0}, 30000, false}, {false, 0, 3, {false, 1}, 0, true},
                 {true, 0, 3, {false, 0}, 0, true}};
    for (const auto& k : cases) {
        Search s[2];
        for (int v = 0; v < 2; ++v) {
            if (k.planted) {
                buildTestAlignmentFromRows(s[v].maf, rows, "hg38");
                s[v].init(names, 1, "hg38");
            } else {
                buildTestAlignment(s[v].maf, blocks, "hg38");
                s[v].init(testAssemblies(blocks), 1, "hg38");
            }
            s[v].finder->setSearchColumnSplit(k.split);
            s[v].finder->setCorrDistMin(k.distance);
            s[v].finder->setComplementMode(!k.mode.matching);
            s[v].finder->setReverseMode(!k.mode.matching);
            s[v].finder->setCheckAntiNeighborMode(k.mode.anti);
            if (k.cacheLimit > 0) s[v].finder->setPatternCacheLimit(k.cacheLimit);
            s[v].finder->setSidePlanesCopied(k.copiedSides);
            s[v].runCaptured(v == 0 ? 0 : 3);
        }
        const std::string which = std::string(k.planted ? "planted" : "patterns") + " split " +
                                  std::to_string(k.split) + " distance " +
                                  std::to_string(k.distance) + " matching " +
                                  std::to_string(k.mode.matching) + " anti " +
                                  std::to_string(k.mode.anti) + " cache " +
                                  std::to_string(k.cacheLimit) + " copied sides " +
                                  std::to_string(k.copiedSides);
        EXPECT_GT(s[0].finder->getMatchCount(), 100u) << which;
        EXPECT_EQ(s[0].finder->getMatchCount(), s[1].finder->getMatchCount()) << which;
        EXPECT_EQ(s[0].finder->getHashMatchCounts(), s[1].finder->getHashMatchCounts()) << which;
        for (int c = 0; c < s[0].maf.getTotalLength(); ++c)
            EXPECT_EQ(s[0].partners(c), s[1].partners(c)) << which << " column " << c;
    }
}

// Names whose key texts collide ("a_b" with "c", "a" with "b_c") and blocks with two rows of one
// assembly take the search's slow paths; the result is still that of the scan.
TEST(HashCorrelationFinder3, KeyCollisionsAndRepeatedRowsGiveTheScansResult) {
    Lcg rng{3};
    const std::vector<std::vector<std::string> > layouts = {
        {"hg18", "a_b", "c", "a", "b_c", "d"},
        {"hg18", "a", "b_c", "d", "d"},
        {"hg18", "c", "a_b", "a", "d", "a_b"},
    };
    std::vector<TestBlock> blocks;
    for (int b = 0; b < 9; ++b) {
        TestBlock block{layouts[b % 3], {}};
        for (int c = 0; c < 40; ++c) {
            std::string column;
            char base = "ACGT"[rng.next(4)];
            for (size_t r = 0; r < block.assemblies.size(); ++r)
                column += rng.next(3) == 0 ? "ACGT-"[rng.next(5)] : base;
            column[0] = base;
            block.columns.push_back(column);
        }
        blocks.push_back(block);
    }
    Search s;
    buildTestAlignment(s.maf, blocks);
    s.tables.setMAF(&s.maf);
    EXPECT_GT(expectSameAsBruteForce(s, testAssemblies(blocks), "hg18", 1, 3), 0u);
    EXPECT_FALSE(s.tables.hasUnambiguousKeys());
}

// Short blocks of alternating layouts put many query columns, partners and their neighbours on
// block edges, where a neighbour's rows differ from the pair's; every neighbour rule still gives
// the scan's result.
TEST(HashCorrelationFinder3, NeighbourChecksAcrossBlockEdgesGiveTheScansResult) {
    Lcg rng{17};
    const std::vector<std::vector<std::string> > layouts = {
        {"hg18", "mm8", "panTro", "rn4", "canFam"},
        {"hg18", "canFam", "rn4", "mm8"},
        {"hg18", "mm8", "panTro", "bosTau", "rn4", "canFam"},
    };
    // A few gaps and letter changes break some of the patterns' pairs.
    const std::vector<TestBlock> blocks =
        patternBlocks(rng, {"hg18", "mm8", "panTro", "bosTau", "rn4", "canFam"}, layouts, 40,
                      [](int b) { return 3 + b % 4; }, 12, true);
    const PairMode modes[] = {{false, 0}, {false, 1}, {false, 2}, {true, 0}, {true, 1}, {true, 2}};
    size_t found[6];
    for (int m = 0; m < 6; ++m) {
        Search s;
        buildTestAlignment(s.maf, blocks);
        found[m] = expectSameAsBruteForce(s, testAssemblies(blocks), "hg18", 1, 3, modes[m]);
    }
    // Each wrong-diagonal rule must have had pairs to remove in both directions.
    EXPECT_GT(found[0], found[1]);
    EXPECT_GT(found[1], found[2]);
    EXPECT_GT(found[3], found[4]);
    EXPECT_GT(found[4], found[5]);
}

// A pair that both its columns find is stored once, from the lower column's search, and a
// higher column does not look it up there where that search provably found it: same assemblies
// (in any row order), no gaps, exact complements, the lower column searched in full. Held
// against a search at verbosity 5, which stores every pair from each side that finds it: its
// distinct pairs are exactly the bins of the quiet search, each once, in every case where one
// side finds what the other does not (gaps, other layouts, G-U pairs of ambiguity mode 2,
// --search-max, matching mode, the split), and after several passes under a memory limit.
TEST(HashCorrelationFinder3, EachPairIsStoredOnceWhicheverSideFindsIt) {
    Lcg rng{29};
    const std::vector<std::vector<std::string> > layouts = {
        {"hg18", "mm8", "panTro", "rn4", "canFam"},
        {"hg18", "canFam", "rn4", "mm8", "panTro"},  // the same assemblies in another order
        {"hg18", "mm8", "panTro", "bosTau", "rn4", "canFam"},
        {"hg18", "canFam", "rn4", "mm8"},
    };
    const std::vector<std::string> names = {"hg18", "mm8", "panTro", "bosTau", "rn4", "canFam"};
    const std::vector<TestBlock> clean =
        patternBlocks(rng, names, layouts, 24, [](int b) { return 20 + b % 7; }, 1000000, false);
    const std::vector<TestBlock> gapped =
        patternBlocks(rng, names, layouts, 24, [](int b) { return 20 + b % 7; }, 15, true);
    // Key texts that collide ("a_b" with "c", "a" with "b_c"): a set may hold another triple's
    // columns, so neither side's search is exact.
    const std::vector<std::string> colliding = {"hg18", "a_b", "c", "a", "b_c", "d"};
    const std::vector<TestBlock> collisions = patternBlocks(
        rng, colliding, {colliding, {"hg18", "c", "b_c", "a", "a_b"}}, 24,
        [](int b) { return 20 + b % 7; }, 1000000, false);
    const struct {
        const char* what;
        const std::vector<TestBlock>* blocks;
        int ambiguity;
        PairMode mode;
        unsigned long searchMax;
        int split;
        double pairFraction = 1.0;
    } cases[] = {
        {"layouts", &clean, 1, {false, 0}, 1000000, 0},
        // Tables for some assembly pairs only: a search does not ask every row.
        {"part of the tables", &gapped, 1, {false, 0}, 1000000, 0, 0.4},
        {"gaps and changed letters", &gapped, 1, {false, 0}, 1000000, 0},
        {"G-U pairs", &gapped, 2, {false, 0}, 1000000, 0},
        {"anti-neighbours", &gapped, 1, {false, 2}, 1000000, 0},
        {"search-max", &gapped, 1, {false, 0}, 40, 0},
        {"matching", &gapped, 1, {true, 1}, 1000000, 0},
        {"split", &gapped, 1, {false, 0}, 1000000, 250},
        {"colliding keys", &collisions, 1, {false, 0}, 1000000, 0},
    };
    auto search = [&](const std::vector<TestBlock>& blocks, int ambiguity, PairMode mode,
                      unsigned long searchMax, int split, Search& s, double pairFraction = 1.0) {
        buildTestAlignment(s.maf, blocks);
        s.init(testAssemblies(blocks), ambiguity, "hg18", pairFraction);
        s.finder->setComplementMode(!mode.matching);
        s.finder->setReverseMode(!mode.matching);
        s.finder->setCheckAntiNeighborMode(mode.anti);
        s.finder->setSearchColumnMax(searchMax);
        s.finder->setSearchColumnSplit(split);
    };
    for (const auto& k : cases) {
        Search quiet, both;
        search(*k.blocks, k.ambiguity, k.mode, k.searchMax, k.split, quiet, k.pairFraction);
        search(*k.blocks, k.ambiguity, k.mode, k.searchMax, k.split, both, k.pairFraction);
        quiet.run();
        both.runCaptured(5);
        size_t pairs = 0, oneSided = 0;
        for (int c = 0; c < quiet.maf.getTotalLength(); ++c) {
            Vec<int> stored, found;
            quiet.bins.partners(static_cast<size_t>(c), stored);
            both.bins.partners(static_cast<size_t>(c), found);
            std::sort(stored.begin(), stored.end());
            std::sort(found.begin(), found.end());
            for (size_t i = 0; i < found.size(); ++i)
                if ((i == 0 || found[i - 1] != found[i]) &&
                    (i + 1 == found.size() || found[i + 1] != found[i]))
                    ++oneSided;
            found.erase(std::unique(found.begin(), found.end()), found.end());
            EXPECT_EQ(stored, found) << k.what << " column " << c;
            pairs += found.size();
        }
        EXPECT_GT(pairs, 100u) << k.what;
        if (k.blocks != &clean || k.pairFraction < 1.0) {
            EXPECT_GT(oneSided, 0u) << k.what;
        }
    }
    // Several passes under a memory limit give the results of one pass, whose bins are those
    // held against both sides above.
    auto results = [&](size_t limit) {
        Search s;
        search(gapped, 1, PairMode{false, 0}, 40, 0, s);
        s.finder->setReleaseBinsWithResults(true);
        s.finder->setResultMemoryLimit(limit);
        testing::internal::CaptureStdout();
        s.run();
        std::vector<std::pair<int, int> > pairs;
        for (const Correlation& c : s.finder->getResults())
            pairs.push_back(std::make_pair(c.getStart(), c.getStop()));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(s.finder->getSearchPassCount() > 2, limit > 0) << limit;
        return pairs;
    };
    const std::vector<std::pair<int, int> > onePass = results(0);
    EXPECT_GT(onePass.size(), 20u);
    for (size_t limit : {size_t(1), size_t(600)}) EXPECT_EQ(results(limit), onePass) << limit;
}

// The pair counts per assembly set add one for the block of each column of every pair found,
// once per side that finds it. Blocks of 1 to 4 columns in three alternating layouts put the
// partners on every kind of block edge, and a partner block that is off by one names another
// assembly set. At verbosity 5 the bins hold every pair once per finding side, so they give the
// expected counts; the quiet search, which stores each pair once, counts the same.
TEST(HashCorrelationFinder3, PairCountsPerAssemblySetFollowThePartnersBlocks) {
    Lcg rng{41};
    const std::vector<std::vector<std::string> > layouts = {
        {"hg18", "mm8", "panTro", "rn4", "canFam"},
        {"hg18", "canFam", "rn4", "mm8"},
        {"hg18", "mm8", "panTro", "bosTau", "rn4", "canFam"},
    };
    const std::vector<TestBlock> blocks =
        patternBlocks(rng, {"hg18", "mm8", "panTro", "bosTau", "rn4", "canFam"}, layouts, 60,
                      [](int b) { return 1 + b % 4; }, 1000000, false);
    Search quiet, both;
    for (Search* s : {&quiet, &both}) {
        buildTestAlignment(s->maf, blocks);
        s->init(testAssemblies(blocks), 1);
    }
    quiet.run();
    both.runCaptured(5);
    std::map<std::string, unsigned long> expected;
    unsigned long pairs = 0;
    Vec<int> bin;
    for (int c = 0; c < both.maf.getTotalLength(); ++c) {
        both.bins.partners(static_cast<size_t>(c), bin);
        for (int p : bin) {
            ++expected[both.maf.getAlignmentAssembliesHash(both.maf.getAlignmentId(c))];
            ++expected[both.maf.getAlignmentAssembliesHash(both.maf.getAlignmentId(p))];
            ++pairs;
        }
    }
    EXPECT_GT(pairs, 100u);
    EXPECT_EQ(expected.size(), 3u);
    EXPECT_EQ(both.finder->getHashMatchCounts(), expected);
    EXPECT_EQ(quiet.finder->getHashMatchCounts(), expected);
}
