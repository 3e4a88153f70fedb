// tests/search/ThreadedPValuesTest.cpp
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SearchTestAlignments.h"
#include "align/MAFAlignment.h"
#include "index/MAFSearchTables3.h"
#include "search/HashCorrelationFinder3.h"
#include "search/StemPValues.h"
#include "search/ThreadedPValues.h"
#include "stems/Stem.h"
#include "util/ProgressBar.h"

namespace {

// A synthetic alignment whose blocks each lack another species, so that two blocks mostly
// share assemblies that neither holds alone: the P values make layouts of their own for them.
struct Alignment {
    MAFAlignment maf;
    MAFSearchTables3 tables;
    ResultBins bins;
    std::vector<PlantedHelix> helices;

    Alignment() {
        const SyntheticAlignment synthetic = smallSyntheticAlignment(5, 9, 3000, 8, 6);
        helices = synthetic.helices;
        std::set<std::string> names;
        std::vector<TestRows> rows = syntheticRows(synthetic, names);
        for (size_t b = 0; b < rows.size(); ++b) {
            const size_t dropped = 1 + b % 4;  // row 0 is the reference
            if (rows[b].first.size() <= dropped + 3) continue;
            rows[b].first.erase(rows[b].first.begin() + static_cast<long>(dropped));
            rows[b].second.erase(rows[b].second.begin() + static_cast<long>(dropped));
        }
        buildTestAlignmentFromRows(maf, rows, "hg38");
        tables.setMAF(&maf);
        tables.setVerbose(0);
        tables.createSearchHashTable(&maf, names, "hg38");
        bins.assign(maf.getTotalLength(), true);
    }
    std::unique_ptr<StemPValues> worker() {
        std::unique_ptr<HashCorrelationFinder3> f(new HashCorrelationFinder3(&maf, &tables, &bins));
        f->setVerbose(0);
        f->setClusterFilterActive(false);
        f->setNonGapMin(3);
        f->setOutIntervall(0);
        return std::unique_ptr<StemPValues>(new StemPValues(std::move(f)));
    }
};

}  // namespace

// Counted ahead, on any number of threads, the values and messages are those of one worker
// that counts as the stems come: over pairs within a block and across blocks of different
// assemblies, the planted helices, and columns without partners (which end a stem's sum).
TEST(ThreadedPValues, CountingAheadGivesWhatOneWorkerGives) {
    Alignment a;
    const int total = a.maf.getTotalLength();
    Vec<Stem> stems;
    Vec<int> paired;  // the helices' columns, which have partners
    for (const PlantedHelix& h : a.helices) {
        stems.push_back(Stem(static_cast<int>(h.leftStart),
                             static_cast<int>(h.rightStart) + h.length - 1, h.length));
        for (int k = 0; k < h.length; ++k) {
            paired.push_back(static_cast<int>(h.leftStart) + k);
            paired.push_back(static_cast<int>(h.rightStart) + k);
        }
    }
    for (size_t x = 0; x < paired.size(); x += 3)
        for (size_t y = x + 1; y < paired.size(); y += 4)
            stems.push_back(Stem(paired[x], paired[y], 1 + static_cast<int>(y % 3)));
    for (int c = 0; c + 40 < total; c += 37) stems.push_back(Stem(c, total - 1 - c / 3, 1 + c % 4));
    stems.push_back(Stem(total - 2, 5, 4));  // runs off the alignment's end
    for (int stopStep : {-1, 1}) {
        std::unique_ptr<StemPValues> one = a.worker();
        std::ostringstream oneLog;
        oneLog.precision(std::cout.precision());
        one->setLog(&oneLog);
        Vec<double> expected;
        for (const Stem& stem : stems) expected.push_back(one->logPValue(stem, stopStep));
        size_t nonZero = 0;
        for (double v : expected) nonZero += v != 0.0;
        ASSERT_GT(nonZero, 20u);
        ASSERT_NE(oneLog.str().find("Strange error"), std::string::npos);
        for (int threads : {1, 2, 3}) {
            ProgressBar progress("P values", "stems", stems.size());
            ThreadedPValues threaded(a.worker(), threads, true);
            testing::internal::CaptureStdout();
            const Vec<double> values = threaded.logPValues(stems, stopStep, progress);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), oneLog.str()) << threads;
            EXPECT_EQ(values, expected) << threads << " threads, stop step " << stopStep;
        }
    }
}
