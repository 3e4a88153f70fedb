// tests/stems/BedpeWriterTest.cpp
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "stems/BedpeWriter.h"

namespace {

// Each region is 4 bases long, and the one stem pairs start1 with start2 + 3, the last base of the
// second region, so that it fills both regions exactly. With start1 20 and start2 900 the stem is
// 20,903,4, which the writer prints 1-based as 21,904,4.
BedpeWriter::Cluster cluster(const std::string& chrom1, long start1, const std::string& chrom2,
                             long start2, const std::string& name) {
    BedpeWriter::Cluster c;
    c.chrom1 = chrom1;
    c.start1 = start1;
    c.end1 = start1 + 4;
    c.chrom2 = chrom2;
    c.start2 = start2;
    c.end2 = start2 + 4;
    c.name = name;
    c.site = "local";
    c.columnPairs = 4;
    c.longestStem = 4;
    c.independentChanges = 2;
    c.stems = {{static_cast<int>(start1), static_cast<int>(start2) + 3, 4}};
    return c;
}

}  // namespace

TEST(BedpeWriter, WritesTabSeparatedLinesSortedByBothRegions) {
    BedpeWriter writer('+', '-');
    // The clusters go in against the expected order. Two of them share chrom1 and start1, so only
    // start2 puts b (200) before c (300).
    writer.add(cluster("chr2", 5, "chr2", 50, "d"));
    writer.add(cluster("chr1", 100, "chr1", 300, "c"));
    writer.add(cluster("chr1", 100, "chr1", 200, "b"));
    writer.add(cluster("chr1", 20, "chr1", 900, "a"));  // numbers, not text: 20 before 100
    // The E-values depend on the whole set of clusters, so this comes after the last add and
    // before write.
    writer.finish(1);  // one score: E-values 0.75 ... 3.54 in the seeded order of the four
    std::ostringstream os;
    writer.write(os);
    EXPECT_EQ(os.str(),
              "#chrom1\tstart1\tend1\tchrom2\tstart2\tend2\tname\tscore\tstrand1\tstrand2\tsite"
              "\tcolumn_pairs\tlongest_stem\tstems\tindependent_changes\tevalue\tstem_list\n"
              "chr1\t20\t24\tchr1\t900\t904\ta\t4\t+\t-\tlocal\t4\t4\t1\t2\t0.75\t21,904,4\n"
              "chr1\t100\t104\tchr1\t200\t204\tb\t4\t+\t-\tlocal\t4\t4\t1\t2\t3.54\t101,204,4\n"
              "chr1\t100\t104\tchr1\t300\t304\tc\t4\t+\t-\tlocal\t4\t4\t1\t2\t2.61\t101,304,4\n"
              "chr2\t5\t9\tchr2\t50\t54\td\t4\t+\t-\tlocal\t4\t4\t1\t2\t1.68\t6,54,4\n");
}

TEST(BedpeWriter, StrandModesBecomeBedStrands) {
    // A strand mode of 0 stands for no fixed strand and becomes the dot of BED.
    EXPECT_EQ(BedpeWriter::strandChar(1), '+');
    EXPECT_EQ(BedpeWriter::strandChar(-1), '-');
    EXPECT_EQ(BedpeWriter::strandChar(0), '.');
}
