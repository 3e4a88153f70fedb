// tests/app/BedpeCollectorTest.cpp
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "align/MAFAlignment.h"
#include "app/BedpeCollector.h"
#include "stems/CompensatoryChangeCounter.h"
#include "stems/PhyloTree.h"

namespace {

// Four blocks: the second starts where the first ends, the third's reference gap is read away
// (its columns shift), the fourth follows a hole in the reference (positions without a column).
const char* const MAF =
    "##maf version=1\n\n"
    "a score=1\n"
    "s hg18.chr1 100 4 + 5000 GACG\n"
    "s mm8.chr1 200 4 + 9000 AATA\n"
    "s rn4.chr1 300 4 + 9000 GACG\n\n"
    "a score=1\n"
    "s hg18.chr1 104 3 + 5000 CGT\n"
    "s mm8.chr1 204 3 + 9000 TAT\n"
    "s rn4.chr1 304 3 + 9000 CGC\n\n"
    "a score=1\n"
    "s hg18.chr1 107 4 + 5000 C-GTC\n"
    "s mm8.chr1 207 5 + 9000 TAATT\n"
    "s rn4.chr1 307 5 + 9000 CCGTC\n\n"
    "a score=1\n"
    "s hg18.chr1 120 3 + 5000 GCA\n"
    "s mm8.chr1 220 3 + 9000 ATA\n"
    "s rn4.chr1 320 3 + 9000 GCG\n\n";

PhyloTree tree() {
    PhyloTree parsed;
    EXPECT_EQ(PhyloTree::parseNewick("((hg18,rn4),mm8);", parsed), "");
    return parsed;
}

}  // namespace

// The collector finds a stem's columns by walking the blocks from the last position it found;
// every pair of reference positions must count as the alignment's own conversion does.
TEST(BedpeCollector, CountsTheColumnsTheAlignmentConvertsTo) {
    std::istringstream in(MAF);
    MAFAlignment maf;
    maf.setVerbose(0);
    maf.setSeqMin(2);
    maf.setRefAssembly("hg18");
    maf.read(in);
    const MAFAlignment::AssemblyRows reference = maf.getAssemblyRows("hg18");
    for (bool reverse : {false, true}) {
        // Every stem of 1 to 3 pairs within the blocks' span, in the order of starts.
        auto held = [](int p) { return p >= 100 && p <= 122; };
        Vec<Stem> stems;
        for (int start = 100; start <= 122; ++start)
            for (int stop = 100; stop <= 122; ++stop)
                for (int length = 1; length <= 3; ++length) {
                    bool all = true;
                    for (int k = 0; k < length; ++k)
                        all = all && held(start + k) && held(reverse ? stop - k : stop + k);
                    if (all) stems.push_back(Stem(start, stop, length));
                }
        BedpeCollector collector(tree(), false, maf, stems, ZentrikMain::StemGeometry(), reverse,
                                 '+', '+', "chr1", "chr1");
        CompensatoryChangeCounter expected(tree(), false);
        expected.setAlignment(maf);
        const std::string site = "local";
        const std::string name = "c";
        Vec<unsigned int> members(1, 0);
        const Vec<Stem> pieces;
        std::string wanted;
        for (unsigned int s = 0; s < stems.size(); ++s) {
            members[0] = s;
            // The cluster's number as its first region: the BEDPE keeps the order of adding.
            const IntervallInt region(static_cast<int>(s), static_cast<int>(s));
            collector({members, pieces, region, region, site, name});
            for (int k = 0; k < stems[s].getLength(); ++k) {
                const int partner = reverse ? stems[s].getStop() - k : stems[s].getStop() + k;
                const int i = maf.convertAssemblyPositionToColumnId(stems[s].getStart() + k,
                                                                     reference);
                const int j = maf.convertAssemblyPositionToColumnId(partner, reference);
                if (i >= 0 && j >= 0) expected.addColumnPair(i, j);
            }
            wanted += std::to_string(expected.finishCluster());
        }
        EXPECT_NE(wanted.find_first_not_of('0'), std::string::npos) << "some pairs change";
        BedpeWriter& writer = collector.getWriter();
        writer.finish(1);
        std::ostringstream os;
        writer.write(os);
        std::istringstream lines(os.str());
        std::string line, counts;
        std::getline(lines, line);  // header
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string field;
            for (int f = 0; f < 15; ++f) std::getline(fields, field, '\t');
            counts += field;  // independent_changes
        }
        EXPECT_EQ(counts, wanted) << "reverse " << reverse;
    }
}
