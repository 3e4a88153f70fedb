// tests/stems/CorrelationToolsTest.cpp
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stems/CorrelationTools.h"
#include "StemListText.h"

namespace {

struct Pair {
    int start, stop;
    double score;
};

Vec<Correlation> correlations(const std::vector<Pair>& pairs) {
    Vec<Correlation> result;
    for (const Pair& p : pairs) {
        Correlation c(p.start, p.stop);
        c.setScore(p.score);
        result.push_back(c);
    }
    return result;
}

}  // namespace

TEST(CorrelationTools, RegularStemsFromRunsOfPairs) {
    struct Case {
        std::vector<Pair> pairs;
        int distanceMin, lengthMin;
        std::string stems;
    } cases[] = {
        {{}, 3, 1, ""},
        {{{10, 50, 0}, {11, 49, 0}, {12, 48, 0}}, 3, 1, "10,50,3;"},
        {{{10, 50, 0}, {11, 49, 0}, {12, 48, 0}}, 3, 3, "10,50,3;"},
        {{{10, 50, 0}, {11, 49, 0}, {12, 48, 0}}, 3, 4, ""},
        {{{12, 48, 0}, {11, 49, 0}, {10, 50, 0}}, 3, 1, "10,50,3;"},  // input order irrelevant
        {{{49, 11, 0}, {10, 50, 0}, {48, 12, 0}}, 3, 1, "10,50,3;"},  // so is index order
        {{{10, 50, 0}, {12, 48, 0}}, 3, 1, "10,50,1;12,48,1;"},       // a hole splits the run
        {{{10, 50, 0}, {10, 50, 0}}, 3, 1, "10,50,1;10,50,1;"},       // duplicates start twice
        // (10, 12) is too close to start a stem but still extends the one from (9, 13)
        {{{10, 12, 0}, {9, 13, 0}}, 3, 1, "9,13,2;"},
        {{{10, 12, 0}}, 3, 1, ""},
        {{{10, 12, 0}}, 0, 1, "10,12,1;"},  // no distance test in two-alignment mode
    };
    for (const Case& c : cases) {
        const Vec<Stem> stems =
            CorrelationTools::convertCorrelationsToStems(correlations(c.pairs), c.distanceMin,
                                                         c.lengthMin);
        EXPECT_EQ(describe(stems), c.stems)
            << "pairs " << c.pairs.size() << " d " << c.distanceMin << " l " << c.lengthMin;
    }
}

TEST(CorrelationTools, ForwardStemsWalkBothIndicesUp) {
    const Vec<Correlation> run = correlations({{11, 51, 0}, {10, 50, 0}, {12, 52, 0}});
    EXPECT_EQ(describe(CorrelationTools::convertCorrelationsToForwardStems(run, 3, 1)),
              "10,50,3;");
    // A reverse run is no forward run.
    const Vec<Correlation> reverse = correlations({{10, 50, 0}, {11, 49, 0}});
    EXPECT_EQ(describe(CorrelationTools::convertCorrelationsToForwardStems(reverse, 3, 1)),
              "10,50,1;11,49,1;");
}

TEST(CorrelationTools, EnergyIsTheLargestScoreAlongTheStem) {
    const Vec<Correlation> run = correlations({{10, 50, 0.0}, {11, 49, 2.0}, {12, 48, 1.0}});
    const Vec<Stem> stems = CorrelationTools::convertCorrelationsToStems(run, 3, 1);
    ASSERT_EQ(stems.size(), 1u);
    EXPECT_EQ(stems[0].getEnergy(), 2.0);
    EXPECT_TRUE(stems[0].getSequence1().empty());
    const Vec<Correlation> forward = correlations({{10, 50, -1.0}, {11, 51, -3.0}});
    EXPECT_EQ(CorrelationTools::convertCorrelationsToForwardStems(forward, 3, 1)[0].getEnergy(),
              -1.0);
}
