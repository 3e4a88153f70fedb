// tests/regions/IntervallIntSetTest.cpp
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "regions/IntervallIntSet.h"

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// Checks the interval sets behind the BED filters, from merging and padding of single intervals up
// to readFilterRegions, which reads filter files, widens their intervals and reports lengths. The
// helpers build a set or a BEDRegions from literals and turn it back into pairs or text, so a case
// compares whole contents. Intervals include both ends, and the order in which they are added can
// change the result. Expected text pins the messages on stdout, while failures that end the
// program are checked in death tests.
Pairs pairsOf(const IntervallIntSet& set) {
    Pairs result;
    for (const IntervallInt& i : set.getIntervalls()) result.emplace_back(i.getLower(), i.getUpper());
    return result;
}

// Adds the pairs in the order given, which matters because a merge happens at the moment of
// adding.
IntervallIntSet setOf(const Pairs& added) {
    IntervallIntSet set;
    for (const auto& p : added) set.add(p.first, p.second);
    return set;
}

// Strand mode 2 takes lines of either strand, so tests that do not concern strands can leave it
// out. Reading must report success, even when some lines were ignored.
BEDRegions readBed(const std::string& text, int strandMode = 2) {
    BEDRegions regions;
    std::istringstream in(text);
    EXPECT_TRUE(regions.read(in, strandMode));
    return regions;
}

std::string listing(const BEDRegions& regions) {
    std::ostringstream os;
    os << regions;
    return os.str();
}

std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "regions_" + std::to_string(::getpid()) + "_" + name;
}

// The unnamed stream closes at the end of its statement, so the file is complete when the path is
// returned. The caller removes it.
std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = tempPath(name);
    std::ofstream(path) << text;
    return path;
}

}  // namespace

// Intervals join when they share a position: 200 with 200 does, 200 with 201 does not. The result
// is sorted by start whatever the order of adding, but it may hold overlapping intervals, so code
// that walks a set must not take them for disjoint.
TEST(IntervallIntSet, MergesOverlappingAndTouchingIntervalsOnly) {
    struct Case {
        Pairs added;
        Pairs expected;
    } cases[] = {
        {{{100, 200}, {150, 300}}, {{100, 300}}},
        {{{100, 200}, {200, 300}}, {{100, 300}}},              // one shared position
        {{{100, 200}, {201, 300}}, {{100, 200}, {201, 300}}},  // abutting stays apart
        {{{300, 400}, {100, 200}}, {{100, 200}, {300, 400}}},
        {{{300, 400}, {250, 300}}, {{250, 400}}},              // widened at its start
        {{{100, 200}, {120, 130}}, {{100, 200}}},
        // The widened interval is not merged on with its other neighbour.
        {{{100, 200}, {300, 400}, {150, 350}}, {{100, 350}, {300, 400}}},
    };
    // The failure message reads the first added pair, so a case here needs at least one.
    for (const Case& c : cases) {
        EXPECT_EQ(pairsOf(setOf(c.added)), c.expected) << "first " << c.added[0].first;
    }
    // The same three intervals in another order: the span still runs from the lowest start to the
    // highest end.
    const IntervallIntSet set = setOf({{300, 400}, {100, 200}, {150, 350}});
    EXPECT_EQ(set.getSpanLower(), 100);
    EXPECT_EQ(set.getSpanUpper(), 400);
}

// A flank of 50 on [100, 200] would reach 250, but the next interval starts at 230, so it stops at
// 229; that neighbour then has no room left to grow downwards. Near the top of the int range the
// end must be held at the bound, since 2147483640 + 100 does not fit in an int.
TEST(IntervallIntSet, PaddingGrowsUpToNeighboursAndBounds) {
    struct Case {
        Pairs added;
        int flank;
        int maxPos;
        Pairs expected;
    } cases[] = {
        {{{100, 200}, {230, 300}}, 50, 2147483645, {{50, 229}, {230, 350}}},
        {{{10, 20}}, 50, 2147483645, {{0, 70}}},
        {{{2147483600, 2147483640}}, 100, 2147483645, {{2147483500, 2147483645}}},
        {{{100, 200}, {300, 400}}, 10, 405, {{90, 210}, {290, 405}}},
        // An interval reaching over its neighbour keeps all of its positions.
        {{{0, 10}, {20, 30}, {5, 1000}}, 10, 2147483645, {{0, 1000}, {20, 40}}},
        {{}, 10, 2147483645, {}},
    };
    for (const Case& c : cases) {
        IntervallIntSet set = setOf(c.added);
        set.addPadding(c.flank, 0, c.maxPos);
        EXPECT_EQ(pairsOf(set), c.expected) << c.added.size() << " intervals, flank " << c.flank;
    }
    IntervallIntSet set = setOf({{100, 200}});
    set.addPadding(50, 0, 1000);
    EXPECT_EQ(set.getSpanLower(), 100);  // the span records what was added
    EXPECT_EQ(set.getSpanUpper(), 200);
}

TEST(BEDRegions, ReadsDataLinesAndReportsWeirdOnes) {
    testing::internal::CaptureStdout();
    const BEDRegions regions = readBed(
        "track name=x\n"          // line 1: a header, skipped silently
        "chr1 100 200\n"
        "\n"                      // empty lines are not counted
        "# chr9 1 2\n"
        "chr1\t150\t300\n"
        "chr2 1 1 extra columns are ignored\n"
        "track name=x\n"          // line 6
        "chr1 -5 100\n"           // line 7: a negative start is no data line
        "  \t \n"                 // line 8: blanks only
        "chr3 5\n");              // line 9
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "# Line 6 Weird line encountered in BED file, ignoring: track name=x\n"
              "# Line 7 Weird line encountered in BED file, ignoring: chr1 -5 100\n"
              "# Line 9 Weird line encountered in BED file, ignoring: chr3 5\n");
    // The two chr1 lines overlap and come out as one interval; [1, 1] is a valid interval of one
    // position.
    EXPECT_EQ(listing(regions), "chr1\t100\t300\nchr2\t1\t1\n");
    EXPECT_EQ(regions.getAssembly(), "");
    EXPECT_FALSE(regions.isDefined());  // no assembly yet

    std::ostringstream os;
    // Both ends count, so 100 to 200 is 101 positions, and chr2 adds one to give 102. The
    // chromosomes are listed in sorted order, not in the order read.
    EXPECT_EQ(readBed("chr2 1 1\nchr1 100 200\n").writeLengthCounts(os, "# "), 102);
    EXPECT_EQ(os.str(), "# chr1 : 101\n# chr2 : 1\n# Total: 102\n");
}

// A second read drops the regions of the first but leaves the assembly, whereas clear drops both.
// The copy is taken before the clear and must not change with it.
TEST(BEDRegions, ReadingReplacesRegionsAndKeepsTheAssembly) {
    BEDRegions regions;
    regions.setAssembly("hg18");
    std::istringstream first("chr1 1 2\n"), second("chr2 3 4\n");
    regions.read(first, 2);
    regions.read(second, 2);
    EXPECT_EQ(listing(regions), "chr2\t3\t4\n");
    EXPECT_TRUE(regions.isDefined());
    BEDRegions copy = regions;
    regions.clear();
    EXPECT_FALSE(regions.isDefined());
    EXPECT_EQ(regions.getAssembly(), "");
    EXPECT_EQ(copy.getAssembly(), "hg18");
}

// The sixth column holds the strand as a sign or as 1 and -1. Modes 2 and 0 take all five lines;
// modes 1 and -1 take their own strand and also the line without a strand column.
TEST(BEDRegions, StrandColumnSelectsLinesOnlyInStrandModes) {
    const std::string text = "c 1 1 a 0 +\nc 3 3 b 0 -\nc 5 5 c 0 1\nc 7 7 d 0 -1\nc 9 9\n";
    const std::pair<int, std::string> cases[] = {
        {2, "c\t1\t1\nc\t3\t3\nc\t5\t5\nc\t7\t7\nc\t9\t9\n"},
        {0, "c\t1\t1\nc\t3\t3\nc\t5\t5\nc\t7\t7\nc\t9\t9\n"},
        {1, "c\t1\t1\nc\t5\t5\nc\t9\t9\n"},
        {-1, "c\t3\t3\nc\t7\t7\nc\t9\t9\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(listing(readBed(text, c.first)), c.second) << c.first;
    // Without a strand column the mode is never looked at.
    EXPECT_EQ(listing(readBed("c 1 1\n", 5)), "c\t1\t1\n");
}

// On chr2 the interval [3, 1000] merges with [0, 5] into [0, 1000], which reaches over [20, 30].
// For the query 500 to 600 the interval with the nearest start is [20, 30], which ends too early,
// so a search that looks at that one alone would miss the overlap.
TEST(BEDRegions, OverlapNeedsASharedPositionOnTheChromosome) {
    BEDRegions regions =
        readBed("chr1 100 200\nchr1 300 400\nchr2 20 30\nchr2 0 5\nchr2 3 1000\n");
    regions.setAssembly("hg18");
    struct Case {
        const char* chrom;
        int a, b;
        bool expected;
    } cases[] = {
        {"chr1", 50, 99, false}, {"chr1", 50, 100, true},  {"chr1", 200, 200, true},
        {"chr1", 201, 299, false}, {"chr1", 401, 500, false}, {"chr1", 0, 1000, true},
        {"chr3", 100, 200, false},
        {"chr2", 500, 600, true},  // inside the wide interval that reaches over [20, 30]
    };
    for (const Case& c : cases) {
        EXPECT_EQ(regions.overlaps(c.chrom, c.a, c.b), c.expected)
            << c.chrom << " " << c.a << " " << c.b;
    }
    // Queries have already run on these regions, so search data kept from them would show up here
    // as a wrong answer. Padding gives [90, 210] and [290, 410], and the two queries touch the new
    // borders.
    regions.addPadding(10, 0, 2147483645);  // the query must see the widened intervals
    EXPECT_TRUE(regions.overlaps("chr1", 201, 210));
    EXPECT_FALSE(regions.overlaps("chr1", 211, 289));
}

// A number with a fraction or one beyond the int range ends the program, unlike a negative start,
// which is reported and skipped. The unknown strand mode needs a line with a strand column to be
// noticed.
TEST(BEDRegionsDeathTest, ReadRejectsBadNumbersAndStrandModes) {
    EXPECT_EXIT(readBed("chr1 1.5 20\n"), ::testing::ExitedWithCode(1),
                "line 1: start \"1.5\" and end \"20\" must be whole numbers");
    EXPECT_EXIT(readBed("chr1 10 3000000000\n"), ::testing::ExitedWithCode(1),
                "must be whole numbers up to 2147483647");
    EXPECT_EXIT(readBed("c 1 1 a 0 +\n", 3), ::testing::ExitedWithCode(1),
                "Internal error in BEDRegions.read: Unknown strand mode!");
}

// Both names are the same file, and the reading message appears once though both filters are
// filled. After padding, 50 to 229 is 180 positions and 230 to 350 is 121, which makes the 301
// reported for each.
TEST(BEDRegions, HookReadsFiltersAddsFlanksAndReportsLengths) {
    const std::string name = writeFile("hook.bed", "chr1 100 200\nchr1 230 300\n");
    BEDRegions filter1, filter2;
    testing::internal::CaptureStdout();
    readFilterRegions(filter1, filter2, name, name, "hg18", 50, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "# Reading BED Format data for filtering from " + name + "\n"
              "# Reading BED Format data finished.\n"
              "# Adding flanking regions of up to 50 nt to all filter intervals\n"
              "# Total lengths of filtered regions (1) (per chromosome):\n"
              "# chr1 : 301\n"
              "# Total: 301\n"
              "# Total lengths of filtered regions (2) (per chromosome):\n"
              "# chr1 : 301\n"
              "# Total: 301\n");
    EXPECT_EQ(listing(filter1), "chr1\t50\t229\nchr1\t230\t350\n");
    EXPECT_EQ(listing(filter2), listing(filter1));
    EXPECT_EQ(filter2.getAssembly(), "hg18");

    // A compressed second file, read on its own, listed at verbosity 2.
    const std::string gzName = tempPath("hook2.bed.gz");
    gzFile gz = gzopen(gzName.c_str(), "wb");
    gzputs(gz, "chr2 5 6\n");
    // Closing writes out the remaining compressed data, so it must come before the hook reads the
    // file.
    gzclose(gz);
    BEDRegions other1, other2;
    testing::internal::CaptureStdout();
    // An empty first name leaves the first filter undefined and unreported, and a flank of 0
    // prints no flanking message.
    readFilterRegions(other1, other2, "", gzName, "mm9", 0, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "# Reading BED Format data for filtering from " + gzName + "\n"
              "# Reading BED Format data finished.\n"
              "# \nchr2\t5\t6\n\n"
              "# Total lengths of filtered regions (2) (per chromosome):\n"
              "# chr2 : 2\n"
              "# Total: 2\n");
    EXPECT_FALSE(other1.isDefined());
    std::remove(name.c_str());
    std::remove(gzName.c_str());
}

// The checks run in child processes, so f1 and f2 stay untouched for the next one. The parentheses
// in the expected text are escaped because it is a regular expression.
TEST(BEDRegionsDeathTest, HookEndsOnUnusableFilters) {
    const std::string empty = writeFile("empty.bed", "");
    const std::string good = writeFile("good.bed", "chr1 1 2\n");
    BEDRegions f1, f2;
    EXPECT_EXIT(readFilterRegions(f1, f2, "/nonexistent/x.bed", "", "hg18", 0, 1),
                ::testing::ExitedWithCode(1), "Error opening BED format file: /nonexistent/x.bed");
    EXPECT_EXIT(readFilterRegions(f1, f2, good, "", "", 0, 1), ::testing::ExitedWithCode(1),
                "If BED filter is specified with -b, the reference assembly \\(example: hg18\\) "
                "has to be specified with option -a");
    EXPECT_EXIT(readFilterRegions(f1, f2, empty, "", "hg18", 0, 1), ::testing::ExitedWithCode(1),
                "no interval read");
    std::remove(empty.c_str());
    std::remove(good.c_str());
}
