// tests/search/StemPValuesTest.cpp
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

#include "SearchTestAlignments.h"
#include "align/MAFAlignment.h"
#include "index/MAFSearchTables3.h"
#include "search/HashCorrelationFinder3.h"
#include "search/StemPValues.h"
#include "stems/Stem.h"

namespace {

// 400 columns of 12 rows: column 50 pairs with the five columns 120, 140, ..., 200 (each with
// its helix neighbours); every other column is conserved and has no partner.
struct Alignment {
    // The tables keep a pointer to maf, so maf is declared first and destroyed last; a copied
    // Alignment would still refer to the original's maf.
    MAFAlignment maf;
    MAFSearchTables3 tables;
    ResultBins bins;

    Alignment() {
        const std::vector<std::string> names = {"hg18",   "mm8",    "panTro", "rn4",
                                                "canFam", "bosTau", "galGal", "monDom",
                                                "xenTro", "danRer", "fr2",    "oryLat"};
        TestBlock b{names, std::vector<std::string>(400, std::string(12, 'A'))};
        for (int k = 120; k <= 200; k += 20) {
            b.columns[k] = "TGCATGCATGCA";
            // The neighbours of the pair 50-120 are 51-119 and 49-121, each A over T in all rows.
            b.columns[k - 1] = b.columns[k + 1] = std::string(12, 'T');
        }
        // Complements the columns set above row by row: A-T, C-G, G-C, T-A.
        b.columns[50] = "ACGTACGTACGT";
        buildTestAlignment(maf, {b});
        tables.setMAF(&maf);
        tables.setVerbose(0);
        tables.createSearchHashTable(&maf, testAssemblies({b}), "hg18");
        bins.assign(maf.getTotalLength(), false);
    }
    // The finder holds pointers to this object's members, so the Alignment must outlive it and any
    // StemPValues that takes it over.
    std::unique_ptr<HashCorrelationFinder3> finder() {
        std::unique_ptr<HashCorrelationFinder3> f(new HashCorrelationFinder3(&maf, &tables, &bins));
        f->setVerbose(0);
        f->setClusterFilterActive(false);
        f->setOutIntervall(0);
        return f;
    }
};

}  // namespace

TEST(StemPValues, OneInstanceGivesWhatFreshOnesGive) {
    Alignment a;
    // Half the summed logs of the two partner counts (1 for column 120, 5 for column 50) minus the
    // log of the 400 columns: about 0.80 - 5.99 = -5.19.
    const double pair = 0.5 * (std::log(1.0) + std::log(5.0)) - std::log(400.0);
    struct Case {
        Stem stem;
        int stopStep;
        double logP;
    } cases[] = {
        {Stem(50, 120, 1), -1, pair},
        {Stem(50, 200, 1), -1, pair},   // the column's count is kept from the stem before
        {Stem(50, 160, 1), 1, pair},
        {Stem(-1, 120, 2), -1, 0.0},    // no column: nothing to count
    };
    // Lives through all cases, so counts kept from earlier stems would show here if they changed a
    // later value; the order of the cases matters.
    StemPValues reused(a.finder());
    for (const Case& c : cases) {
        StemPValues fresh(a.finder());
        EXPECT_NEAR(fresh.logPValue(c.stem, c.stopStep), c.logP, 1e-12) << c.stem;
        EXPECT_NEAR(reused.logPValue(c.stem, c.stopStep), c.logP, 1e-12) << c.stem;
    }
}

TEST(StemPValues, APairWithoutPartnersEndsTheSumOnItsLog) {
    Alignment a;
    StemPValues pValues(a.finder());
    std::ostringstream log;
    pValues.setLog(&log);
    // Capturing starts before the call, to show that the message goes to the set log and not to
    // stdout.
    testing::internal::CaptureStdout();
    const double logP = pValues.logPValue(Stem(50, 121, 2), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_DOUBLE_EQ(logP, 0.0);  // column 121 (all T) has no partner: the first term is 0
    // rfind from position 0 can match only at the start, so this is a prefix test; the message
    // gives columns 50 and 121 counted from 1.
    EXPECT_EQ(log.str().rfind("# Strange error in slice-2 of p-value computation: 51 122 2 ", 0),
              0u)
        << log.str();
}
