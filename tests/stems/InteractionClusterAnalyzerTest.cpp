// tests/stems/InteractionClusterAnalyzerTest.cpp
#include <gtest/gtest.h>

#include <iomanip>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "align/MAFAlignment.h"
#include "stems/InteractionClusterAnalyzer.h"
#include "stems/clusterAlgorithms.h"
#include "StemListText.h"

namespace {

// Clusters are compared as nested lists, so the order of the clusters and of the members within
// them is part of each expectation.
typedef std::vector<std::vector<unsigned int> > Clusters;

// The standard vectors can be compared with the expected lists and printed by the test library
// when they differ.
Clusters plain(const Vec<Vec<unsigned int> >& clusters) {
    return Clusters(clusters.begin(), clusters.end());
}

// A one-block alignment whose reference row lies on chrom.
void readAlignment(MAFAlignment& maf, const std::string& chrom) {
    // The tests need only the chromosome name from this block. The stems lie far beyond its 8
    // columns, and the table gives their positions as they are.
    std::istringstream in("##maf version=1\n\na score=1\ns hg18." + chrom +
                          " 100 8 + 5000000 ACGTACGT\ns mm8.chr1 200 8 + 9000000 ACGTACGT\n\n");
    maf.setVerbose(0);
    maf.setRefAssembly("hg18");
    maf.read(in);
}

// The run's call with the defaults of the command line, the settings of a case on top.
struct Analysis {
    Vec<Stem> stems;
    double cutoff = 40.0;
    bool sameChrom = true;
    // A value of 0 or below sets no E-value limit.
    double eMax = -1.0;
    // A limit of 1 lets any probability pass.
    double stemPMax = 1.0;
    // Stems are cut into pieces of this length before the pieces of a cluster are counted against
    // clusterMin.
    int stemLengthMin = 1;
    unsigned long clusterMin = 2;
    // True pairs strands that run against each other, so the stop falls as the start rises; false
    // lets both rise.
    bool reverse = true;
    // At 0 no table is written at all, not even its header.
    int multi = 2;
    std::string chrom2;  // a second alignment on this chromosome when not empty
    bool showPoint = false;  // the table stream writes doubles with 3 digits and a point
    int threadCount = 1;

    std::string table;
    std::string log;
    InteractionClusterAnalyzer::ClusterCounts counts;
    std::string visits;  // what the visitor saw, a line per cluster
    // Only ever turned to false, so it stays false if a single visit ran on another thread.
    bool visitsOnCaller = true;

    // May be called again after a change of settings: table, log, counts and visits are those of
    // the last call. Without chrom2 the second alignment stays empty.
    void go() {
        MAFAlignment maf1, maf2;
        readAlignment(maf1, "chr7");
        if (!chrom2.empty()) readAlignment(maf2, chrom2);
        std::ostringstream logStream, tableStream;
        if (showPoint) tableStream << std::showpoint << std::setprecision(3);
        const std::map<std::string, unsigned long> none;
        // The visitor appends to this text, and a copied Analysis brings the visits of the
        // original with it.
        visits.clear();
        const std::thread::id caller = std::this_thread::get_id();
        // The visitor holds references to locals of this call, so it must not be kept after the
        // analysis returns.
        const InteractionClusterAnalyzer::ClusterVisitor visitor =
            [&](const InteractionClusterAnalyzer::TableCluster& c) {
                visitsOnCaller = visitsOnCaller && std::this_thread::get_id() == caller;
                visits += c.name + " " + c.site + " " + std::to_string(c.members.size()) + " " +
                          std::to_string(c.pieces.size()) + " " +
                          std::to_string(c.region1.getLower()) + "\n";
            };
        counts = InteractionClusterAnalyzer::analyzeClustersFast(
            logStream, tableStream, stems, cutoff, 1000.0, 0.0, sameChrom, 0.0, eMax, stemPMax,
            stemLengthMin, clusterMin, 30, true, reverse, maf1, maf2, none, none, none, false,
            multi, std::map<std::string, double>(), &visitor, threadCount);
        table = tableStream.str();
        log = logStream.str();
    }
};

// TABLE_HEADER has no line end of its own.
const std::string HEADER = std::string(InteractionClusterAnalyzer::TABLE_HEADER) + "\n";

// The two stems of a medium-range cluster on chr7.
Vec<Stem> exampleStems() { return {Stem(1000, 2049, 10), Stem(1020, 2029, 8)}; }

}  // namespace

TEST(InteractionClusterAnalyzer, HeaderIsExact) {
    EXPECT_EQ(HEADER,
              "# \"Id\"\"Chrom1\"\"Start1\"\"End1\"\"Strand1\"\"Chrom2\"\"Start2\"\"End2\"\"Site\""
              "\"Dist\"\"Name\"\"Covariations\"\"Edens\"\"Pstem\"\"Ecomb\"\"StemCount\"\"Stems\"\n");
}

TEST(InteractionClusterAnalyzer, ClustersByClosestEndPoints) {
    // Closest end points (496, 104) and (470, 130): about 36.8 apart, below 40.
    const Vec<Stem> near = {Stem(100, 500, 5), Stem(130, 470, 5)};
    EXPECT_EQ(plain(InteractionClusterAnalyzer::clusterStemsFast(near, 40.0, true)),
              (Clusters{{1, 0}}));
    // The starts are 30 apart, within the 36 + 20 of the split, so both stems share a start group.
    // There the stem with the lower stop, 470, comes first, which puts cluster 1 before cluster 0.
    EXPECT_EQ(plain(InteractionClusterAnalyzer::clusterStemsFast(near, 36.0, true)),
              (Clusters{{1}, {0}}));
    // The central stem leads; here the stop group is processed by ascending stop.
    EXPECT_EQ(plain(InteractionClusterAnalyzer::clusterStemsFast(exampleStems(), 40.0, true)),
              (Clusters{{1, 0}}));
}

TEST(InteractionClusterAnalyzer, StartsFurtherApartThanTheSplitNeverCluster) {
    // The inner end (451, 149) of the long stem lies about 12 from the end (452, 161) of the
    // short one, but the starts differ by 61 > cutoff + 20; at 60 they are clustered.
    const Vec<Stem> apart = {Stem(100, 500, 50), Stem(161, 452, 2)};
    EXPECT_EQ(plain(InteractionClusterAnalyzer::clusterStemsFast(apart, 40.0, true)),
              (Clusters{{0}, {1}}));
    // A start difference of exactly cutoff + 20 still belongs together, so the split must use a
    // strict comparison.
    const Vec<Stem> close = {Stem(100, 500, 50), Stem(160, 452, 2)};
    EXPECT_EQ(plain(InteractionClusterAnalyzer::clusterStemsFast(close, 40.0, true)),
              (Clusters{{1, 0}}));
}

TEST(InteractionClusterAnalyzer, LoneSingleBasePairsAreDropped) {
    const Vec<Stem> stems = {Stem(100, 500, 1), Stem(5000, 9000, 2), Stem(20000, 30000, 1),
                             Stem(20001, 29999, 1)};
    // Stems 2 and 3 are single pairs too, but they lie one base apart on each strand and form a
    // cluster of two, which is kept. Stem 0 is alone and goes. Stem 3 leads with the lower stop,
    // 29999.
    EXPECT_EQ(plain(InteractionClusterAnalyzer::clusterStemsFast(stems, 40.0, true)),
              (Clusters{{1}, {3, 2}}));
    // The last argument turns the dropping off, so stem 0 comes back as a cluster of its own.
    EXPECT_EQ(plain(InteractionClusterAnalyzer::clusterStemsFast(stems, 40.0, false)),
              (Clusters{{0}, {1}, {3, 2}}));
}

TEST(InteractionClusterAnalyzer, ExpandStemsCutsPiecesAlongTheStem) {
    // A remainder goes into the last piece: length 7 by 3 gives 3 and 4, not 3, 3 and 1, so no
    // piece is shorter than asked unless the stem itself is. The second piece begins 3 pairs in,
    // at start 13 and at stop 47 for reverse stems or 53 for forward ones.
    struct Case {
        Stem stem;
        int pieceLength;
        bool reverse;
        std::string pieces;
    } cases[] = {
        {Stem(10, 50, 7), 3, true, "10,50,3;13,47,4;"},
        {Stem(10, 50, 7), 3, false, "10,50,3;13,53,4;"},
        {Stem(10, 50, 6), 3, true, "10,50,3;13,47,3;"},
        {Stem(10, 50, 3), 1, true, "10,50,1;11,49,1;12,48,1;"},
        {Stem(10, 50, 2), 3, true, "10,50,2;"},  // shorter than a piece: kept whole
        {Stem(10, 50, 2), 0, true, "10,50,1;11,49,1;"},  // no positive length: single pairs
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(InteractionClusterAnalyzer::expandStems(Vec<Stem>{c.stem},
                                                                   c.pieceLength, c.reverse)),
                  c.pieces)
            << c.stem.getLength() << " by " << c.pieceLength;
    }
}

TEST(InteractionClusterAnalyzer, DimensionsCoverBothStrandsOfAllPieces) {
    // Pieces of one pair each: 10 from the first stem and 8 from the second make 18.
    const Vec<Stem> pieces = InteractionClusterAnalyzer::expandStems(exampleStems(), 1, true);
    EXPECT_EQ(pieces.size(), 18u);
    const auto dims = InteractionClusterAnalyzer::computeClusterDimensions(pieces);
    // The bounds are inclusive. The first strands cover 1000-1009 and 1020-1027, the second ones
    // 2040-2049 and 2022-2029, so a region also spans the gap between its stems.
    EXPECT_EQ(dims.first.getLower(), 1000);
    EXPECT_EQ(dims.first.getUpper(), 1027);
    EXPECT_EQ(dims.second.getLower(), 2022);
    EXPECT_EQ(dims.second.getUpper(), 2049);
}

TEST(InteractionClusterAnalyzer, SiteClassFollowsTheGapBetweenTheRegions) {
    // The gap is the lower bound of the later region minus the upper bound of the earlier one, as
    // in 1100 - 1027 = 73. Below 200 is local, from 200 to below 6000 medium, and from 6000 far.
    // Regions that share even one position overlap, and different chromosomes are decided before
    // any gap is taken.
    struct Case {
        int lo1, hi1, lo2, hi2;
        bool sameChrom;
        const char* site;
    } cases[] = {
        {1000, 1027, 1100, 1130, true, "local"},     // gap 73
        {1000, 1027, 1226, 1300, true, "local"},     // gap 199
        {1000, 1027, 1227, 1300, true, "medium"},    // gap 200
        {1000, 1027, 7026, 7100, true, "medium"},    // gap 5999
        {1000, 1027, 7027, 7100, true, "far"},       // gap 6000
        {1000, 1050, 1040, 1100, true, "overlapping"},
        {1040, 1100, 1000, 1050, true, "overlapping"},
        {1000, 1027, 1027, 1100, true, "overlapping"},  // one shared position
        {1000, 1027, 1100, 1130, false, "interchrom"},
        // Region 2 before region 1: the real gap decides, not a negative difference.
        {5000, 5027, 1000, 1050, true, "medium"},    // gap 3950
        {1100, 1130, 1000, 1027, true, "local"},     // gap 73
        {8000, 8030, 1000, 1027, true, "far"},       // gap 6973
        {1227, 1300, 1000, 1027, true, "medium"},    // gap 200
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InteractionClusterAnalyzer::computeSiteClass(IntervallInt(c.lo1, c.hi1),
                                                               IntervallInt(c.lo2, c.hi2),
                                                               c.sameChrom),
                  c.site)
            << c.lo1 << "-" << c.hi1 << " " << c.lo2 << "-" << c.hi2;
    }
}

TEST(InteractionClusterAnalyzer, StemInvariantsNeedALengthInSomeGroup) {
    // An empty list has no stem with a length, and neither has the list with a single stem of
    // length 0 below.
    EXPECT_FALSE(InteractionClusterAnalyzer::stemInvariantsOk(Vec<Stem>(), true));
    EXPECT_TRUE(InteractionClusterAnalyzer::stemInvariantsOk(exampleStems(), true));
    EXPECT_FALSE(InteractionClusterAnalyzer::stemInvariantsOk(Vec<Stem>{Stem(1, 9, 0)}, false));
}

TEST(InteractionClusterAnalyzer, WritesTwoLinesPerCluster) {
    Analysis run;
    run.stems = exampleStems();
    run.go();
    // A cluster is written once from each side, with the regions exchanged and the name ending in
    // A or B. Region ends are exclusive, 1027 becoming 1028, while the name and the stem list
    // count from 1: start 1000 gives 1001 and stop 2049 gives 2050. The 28 in the name is the
    // length of the first region.
    EXPECT_EQ(run.table,
              HEADER +
                  "chr7 1000 1028 0 chr7 2022 2050 0 medium 1 chr7_1001_2050_28_A 0 0 1 1 -1 2 "
                  "1021,2030,8;1001,2050,10\n"
                  "chr7 2022 2050 0 chr7 1000 1028 0 medium 2 chr7_1001_2050_28_B 0 0 1 1 -1 2 "
                  "1021,2030,8;1001,2050,10\n");
    EXPECT_EQ(run.log, "");
}

TEST(InteractionClusterAnalyzer, ScoresFollowTheTableStreamsFormatForDoubles) {
    Analysis run;
    run.stems = exampleStems();
    // With a forced point and 3 digits, 1 is written as 1.00. Positions and counts are integers
    // and must stay unchanged.
    run.showPoint = true;
    run.go();
    EXPECT_EQ(run.table,
              HEADER +
                  "chr7 1000 1028 0 chr7 2022 2050 0 medium 1 chr7_1001_2050_28_A 0 0 1.00 1.00 "
                  "-1.00 2 1021,2030,8;1001,2050,10\n"
                  "chr7 2022 2050 0 chr7 1000 1028 0 medium 2 chr7_1001_2050_28_B 0 0 1.00 1.00 "
                  "-1.00 2 1021,2030,8;1001,2050,10\n");
}

TEST(InteractionClusterAnalyzer, ForwardStemsOnAReversedStrandGetTheRealGap) {
    // Forward stems whose second strand lies before the first: regions [5000, 5011] and
    // [1000, 1011], 3989 apart.
    Analysis run;
    run.reverse = false;
    // The strands cover 5000-5007 with 1000-1007 and 5004-5011 with 1004-1011. They overlap on
    // both sides, so the two stems make one cluster.
    run.stems = {Stem(5000, 1000, 8), Stem(5004, 1004, 8)};
    run.go();
    EXPECT_NE(run.table.find("chr7 5000 5012 0 chr7 1000 1012 0 medium 1 chr7_5001_1012_12_A"),
              std::string::npos)
        << run.table;
}

TEST(InteractionClusterAnalyzer, TwoAlignmentsNameBothChromosomes) {
    Analysis run;
    run.stems = exampleStems();
    run.chrom2 = "chr8";
    run.sameChrom = false;
    run.go();
    // With two alignments the name carries both chromosomes, the first alignment's first. The B
    // line exchanges the regions but keeps this order in the name.
    EXPECT_NE(run.table.find("chr7 1000 1028 0 chr8 2022 2050 0 interchrom 1 "
                             "chr7_chr8_1001_2050_28_A"),
              std::string::npos)
        << run.table;
    EXPECT_NE(run.table.find("chr8 2022 2050 0 chr7 1000 1028 0 interchrom 2 "
                             "chr7_chr8_1001_2050_28_B"),
              std::string::npos);
    // The gap is now 2022 - 1027 = 995, which makes the site medium although the chromosome names
    // differ.
    run.sameChrom = true;  // --same-chrom: the regions decide
    run.go();
    EXPECT_NE(run.table.find(" medium 1 chr7_chr8_1001_2050_28_A"), std::string::npos);
}

TEST(InteractionClusterAnalyzer, GatesDecideWhetherClustersAreWritten) {
    const std::string lineStart = "chr7 1000 1028";
    // The cluster has an E-value of 1 and a stem probability of 1. Limits equal to these let it
    // pass, 0.5 and 0.99 do not, and an eMax of -1 or 0 switches the first gate off. Both gates
    // must be passed, as the last case shows.
    struct Case {
        double eMax, stemPMax;
        bool written;
    } cases[] = {
        {-1.0, 1.0, true}, {0.0, 1.0, true}, {1.0, 1.0, true}, {10.0, 1.0, true},
        {0.5, 1.0, false}, {-1.0, 0.5, false}, {10.0, 0.99, false},
    };
    for (const Case& c : cases) {
        Analysis run;
        run.stems = exampleStems();
        run.eMax = c.eMax;
        run.stemPMax = c.stemPMax;
        run.go();
        EXPECT_EQ(run.table.find(lineStart) != std::string::npos, c.written)
            << "emax " << c.eMax << " stem-p " << c.stemPMax;
        // Clusters that all fail the gates still leave a table with its header, unlike a run
        // without stems.
        EXPECT_EQ(run.table.compare(0, HEADER.size(), HEADER), 0);  // the header always
    }
}

TEST(InteractionClusterAnalyzer, ClusterMinimumCountsPieces) {
    // The lone stem of each case is its own cluster, so the number of its pieces alone decides.
    // Length 5 by 3 is one piece, since the remainder of 2 joins it, and one piece is below a
    // minimum of 2.
    struct Case {
        int length, stemLengthMin;
        unsigned long clusterMin;
        bool written;
    } cases[] = {
        {2, 1, 3, false},  // two pieces
        {3, 1, 3, true},
        {1, 1, 1, false},  // a lone single pair never reaches the table
        {6, 3, 2, true},   // two pieces of three
        {5, 3, 2, false},  // one piece of five
    };
    for (const Case& c : cases) {
        Analysis run;
        run.stems = {Stem(1000, 3000, c.length)};
        run.stemLengthMin = c.stemLengthMin;
        run.clusterMin = c.clusterMin;
        run.go();
        // Any text after the header means that the cluster was written.
        EXPECT_EQ(run.table.size() > HEADER.size(), c.written)
            << "length " << c.length << " --stem " << c.stemLengthMin << " --cluster-min "
            << c.clusterMin;
    }
}

TEST(InteractionClusterAnalyzer, MultiZeroAndMissingStemsWriteNoTable) {
    // This run has no stems either, yet its log stays empty: multi 0 ends the analysis before the
    // missing stems are noted.
    Analysis none;
    none.multi = 0;
    none.go();
    EXPECT_EQ(none.table, "");
    EXPECT_EQ(none.log, "");
    Analysis quiet;
    quiet.stems = exampleStems();
    quiet.multi = 0;
    quiet.go();
    EXPECT_EQ(quiet.table, "");
    Analysis empty;
    // With the default multi the lack of stems is logged, and the table does not even get a
    // header.
    empty.go();
    EXPECT_EQ(empty.table, "");
    EXPECT_EQ(empty.log, "# No stems found.\n");
}

TEST(InteractionClusterAnalyzer, FailedTableStreamGetsNothing) {
    MAFAlignment maf1, maf2;
    readAlignment(maf1, "chr7");
    std::ostringstream log, table;
    // The stream is set to failed before the call, so the header must be held back as well as the
    // clusters.
    table.setstate(std::ios::failbit);
    const std::map<std::string, unsigned long> counts;
    // Called without a visitor and a thread count, so their defaults are covered here.
    InteractionClusterAnalyzer::analyzeClustersFast(
        log, table, exampleStems(), 40.0, 1000.0, 0.0, true, 0.0, -1.0, 1.0, 1, 2, 30, true, true,
        maf1, maf2, counts, counts, counts, false, 2, std::map<std::string, double>());
    EXPECT_EQ(table.str(), "");
}

TEST(InteractionClusterAnalyzer, ReadsDensities) {
    // The leading 3 is the number of entries, and reading stops after them, so the trailing words
    // do no harm. Entries are separated by any white space, not by lines. The second value for
    // hg18_mm8 is ignored: the first, 0.25, stays.
    std::istringstream in("3\nhg18_mm8 0.25\nhg18_panTro2 1e-3 hg18_mm8 0.5\ntrailing words\n");
    const std::map<std::string, double> densities = InteractionClusterAnalyzer::readDensities(in);
    EXPECT_EQ(densities, (std::map<std::string, double>{{"hg18_mm8", 0.25},
                                                        {"hg18_panTro2", 0.001}}));
    // A count of 0 is a valid file with no densities, not an error.
    std::istringstream zero("0");
    EXPECT_TRUE(InteractionClusterAnalyzer::readDensities(zero).empty());
}

TEST(InteractionClusterAnalyzerDeathTest, RejectsBrokenDensityFiles) {
    const char* inputs[] = {
        "",                                 // no count
        "hg18_mm8\t0.25\t3\t12\n",          // a density output file: the count is a hash
        "2\nhg18_mm8 0.25\n",               // an entry missing
        "1\nhg18_mm8\n",                    // a density missing
    };
    for (const char* text : inputs) {
        // The statement runs in a child process, since readDensities ends the program on a broken
        // file. The exit code and the message on the error stream are both checked.
        EXPECT_EXIT(
            {
                std::istringstream in(text);
                InteractionClusterAnalyzer::readDensities(in);
            },
            ::testing::ExitedWithCode(1), "Error reading density input file!")
            << text;
    }
}

// A crowded chromosome puts hundreds of stems into one start and stop group, where the clusters
// are found through the grid: they must be those of the pre-splits and the matrix.
TEST(InteractionClusterAnalyzer, CrowdedGroupsClusterAsWithTheMatrix) {
    std::mt19937 random(5);
    Vec<Stem> stems;
    // With 600 starts on 3000 positions neighbours are about 5 apart on average, far below the
    // split distance of 60, so the stems gather in large groups.
    for (int i = 0; i < 600; ++i) {
        const int start = static_cast<int>(random() % 3000);
        const int length = 1 + static_cast<int>(random() % 4);
        stems.push_back(Stem(start, start + 10 + static_cast<int>(random() % 3000), length));
    }
    Clusters expected;
    Vec<double> x(stems.size());
    for (size_t i = 0; i < stems.size(); ++i) x[i] = stems[i].getStart();
    // The reference result is built step by step: first split by start, then by stop, each at 60 =
    // cutoff 40 + 20, and last linked by distance at the cutoff itself.
    for (const Vec<unsigned int>& a : singleLinkage1d(x, 60.0)) {
        Vec<double> y(a.size());
        for (size_t k = 0; k < a.size(); ++k) y[k] = stems[a[k]].getStop();
        for (const Vec<unsigned int>& b : singleLinkage1d(y, 60.0)) {
            // The distances are symmetric with a zero diagonal, so each pair is computed once and
            // stored twice.
            Vec<Vec<double> > d(b.size(), Vec<double>(b.size(), 0.0));
            for (size_t j = 0; j < b.size(); ++j)
                for (size_t k = j + 1; k < b.size(); ++k)
                    d[j][k] = d[k][j] = stemEndPointDistance(stems[a[b[j]]], stems[a[b[k]]]);
            for (const Vec<unsigned int>& c : singleLinkage(d, 40.0)) {
                std::vector<unsigned int> cluster;
                // Indices nest: m counts within b, b within a, and a holds the stem numbers.
                // Leaving out a step would name the wrong stems.
                for (unsigned int m : c) cluster.push_back(a[b[m]]);
                // Matches the true passed to clusterStemsFast below, which drops lone single base
                // pairs.
                if (cluster.size() == 1 && stems[cluster[0]].getLength() <= 1) continue;
                expected.push_back(cluster);
            }
        }
    }
    ASSERT_LT(expected.size(), 500u);  // the stems do crowd into shared clusters
    EXPECT_EQ(plain(InteractionClusterAnalyzer::clusterStemsFast(stems, 40.0, true)), expected);
}

// Thousands of stems in clumps along the chromosome make many groups, which threads cluster at
// the same time: the table, the visits (on the calling thread) and the counts stay those of one
// thread, the clusters with too few pieces included.
TEST(InteractionClusterAnalyzer, ThreadCountChangesNothing) {
    std::mt19937 random(11);
    Analysis one;
    for (int clump = 0; clump < 400; ++clump) {
        // Starts reach at most 399 into a clump and clumps are 5000 apart, so no cluster can join
        // two of them and each clump is a separate piece of work.
        const int base = clump * 5000;
        for (int i = 0; i < 60; ++i) {
            const int start = base + static_cast<int>(random() % 400);
            const int length = 1 + static_cast<int>(random() % 5);
            one.stems.push_back(
                Stem(start, start + 100 + static_cast<int>(random() % 3000), length));
        }
    }
    // Pieces of 2 pairs and a minimum of 3 pieces make some clusters fail, so the count of those
    // is compared as well.
    one.stemLengthMin = 2;
    one.clusterMin = 3;
    one.go();
    // Without these two checks the comparison could pass on a run that rejected nothing or wrote
    // next to nothing.
    ASSERT_GT(one.counts.tooFewPieces, 0u);
    ASSERT_GT(one.counts.written.size(), 1u);
    for (int threads : {2, 3, 8}) {
        // The copy shares the stems and settings. Its results are those of the first run until go
        // replaces them.
        Analysis many = one;
        many.threadCount = threads;
        many.go();
        EXPECT_EQ(many.table, one.table) << threads << " threads";
        EXPECT_EQ(many.log, one.log) << threads << " threads";
        // The visits are compared as one text, so their order must not depend on which thread
        // finishes first.
        EXPECT_EQ(many.visits, one.visits) << threads << " threads";
        EXPECT_TRUE(many.visitsOnCaller) << threads << " threads";
        EXPECT_EQ(many.counts.written, one.counts.written) << threads << " threads";
        EXPECT_EQ(many.counts.tooFewPieces, one.counts.tooFewPieces) << threads << " threads";
    }
}
