// tests/stems/CorrelationToolsTest.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "stems/CorrelationTools.h"
#include "StemListText.h"

namespace {

// Start and stop may come in either order; the tests use this to show that the conversion does not
// depend on it.
struct Pair {
    int start, stop;
    double score;
};

// Keeps the order and the repeats of the input, since some cases are about just these.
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
    // The expected text lists start, stop and length of each stem. The pairs 10,50 then 11,49 then
    // 12,48 form one stem 10,50,3: the start goes up while the stop goes down, and the outermost
    // pair names the stem. Runs shorter than lengthMin are dropped whole.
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
    // In a forward stem both indices rise, so 10,50 is followed by 11,51 and the lowest pair names
    // the stem.
    const Vec<Correlation> run = correlations({{11, 51, 0}, {10, 50, 0}, {12, 52, 0}});
    EXPECT_EQ(describe(CorrelationTools::convertCorrelationsToForwardStems(run, 3, 1)),
              "10,50,3;");
    // A reverse run is no forward run.
    const Vec<Correlation> reverse = correlations({{10, 50, 0}, {11, 49, 0}});
    // The pair before 11,49 in forward direction would be 10,48, which is absent, so both pairs
    // start a stem of length 1.
    EXPECT_EQ(describe(CorrelationTools::convertCorrelationsToForwardStems(reverse, 3, 1)),
              "10,50,1;11,49,1;");
}

TEST(CorrelationTools, EnergyIsTheLargestScoreAlongTheStem) {
    const Vec<Correlation> run = correlations({{10, 50, 0.0}, {11, 49, 2.0}, {12, 48, 1.0}});
    const Vec<Stem> stems = CorrelationTools::convertCorrelationsToStems(run, 3, 1);
    ASSERT_EQ(stems.size(), 1u);
    // The largest score, 2.0, belongs to the middle pair, so taking the score of the first or last
    // pair would fail here.
    EXPECT_EQ(stems[0].getEnergy(), 2.0);
    EXPECT_TRUE(stems[0].getSequence1().empty());
    // With negative scores only, the result must be -1.0. A maximum that began at 0 would give 0.
    const Vec<Correlation> forward = correlations({{10, 50, -1.0}, {11, 51, -3.0}});
    EXPECT_EQ(CorrelationTools::convertCorrelationsToForwardStems(forward, 3, 1)[0].getEnergy(),
              -1.0);
}

namespace {
// The conversion as the rules state it: a map from pair key text to the first score.
Vec<Stem> modelStems(const Vec<Correlation>& correlations, int distanceMin, int lengthMin,
                     int stopStep) {
    // Insert leaves an existing key alone, so a repeated pair keeps its first score. The key
    // ignores the order of the indices, so 10,50 and 50,10 share an entry.
    std::map<std::string, double> scores;
    for (const Correlation& c : correlations)
        scores.insert(std::make_pair(Correlation::hash(c.getStart(), c.getStop()), c.getScore()));
    Vec<Stem> stems;
    for (const Correlation& c : correlations) {
        // The distance keeps a pair from starting a stem, not from extending one, so it is tested
        // here and not in the loop below. It is signed: a pair given with the larger index first
        // has a negative distance and starts nothing unless distanceMin is below 1.
        if (distanceMin >= 1 && c.getStop() - c.getStart() < distanceMin) continue;
        // If the pair before this one exists, this pair lies inside a longer run and must not
        // start a stem of its own. For stopStep -1 the pair before 10,50 is 9,51, for +1 it is
        // 9,49.
        if (scores.count(Correlation::hash(c.getStart() - 1, c.getStop() - stopStep))) continue;
        // A repeated pair starts a stem for each copy with that copy's own score, while the pairs
        // that follow take theirs from the map.
        double energy = c.getScore();
        int k = 1;
        for (;; ++k) {
            // Since the key ignores index order, a reverse run can pass its own middle. With 10,12
            // and 11,11 present, the next step 12,10 finds the key of 10,12 again and the stem
            // gets length 3. The loop still ends, because the start climbs past the largest index.
            auto it = scores.find(Correlation::hash(c.getStart() + k, c.getStop() + stopStep * k));
            if (it == scores.end()) break;
            energy = std::max(energy, it->second);
        }
        if (k >= lengthMin) stems.push_back(Stem(c.getStart(), c.getStop(), k, energy));
    }
    return stems;
}
}  // namespace

// Dense positions (one row per smaller index), scattered ones (a sorted key list), equal or
// differing scores, repeated pairs with other scores, indices in either order, negative ones.
TEST(CorrelationTools, RandomCorrelationsConvertAsTheRulesSay) {
    // A fixed seed gives the same rounds on every run, so the round number in a failure message is
    // enough to find the input again.
    std::mt19937 rng(5);
    for (int round = 0; round < 40; ++round) {
        // Scattered rounds are 3, 7, 11 and so on. These are odd and therefore also scored, so the
        // unscored pair conversions further down see dense positions only.
        const bool scattered = round % 4 == 3;
        const bool scored = round % 2 == 1;
        const int spread = round % 8 < 4 ? 60 : 400;
        Vec<Correlation> input;
        const int n = 50 + static_cast<int>(rng() % 400);
        for (int k = 0; k < n; ++k) {
            // Subtracting 2 brings in negative indices now and then.
            int a = static_cast<int>(rng() % spread) - 2;
            int b = a + static_cast<int>(rng() % 40);
            if (scattered && rng() % 3 == 0) {
                // Both indices move by the same amount, so the distance of the pair stays as it
                // was, and the sums still fit an int.
                a += 1000000000;
                b += 1000000000;
            }
            if (rng() % 2) std::swap(a, b);
            const int length = 1 + static_cast<int>(rng() % 4);
            // Adds a reverse run of up to 4 pairs. Both loops advance k, so n is an upper limit
            // for the pairs made here and not their exact number.
            for (int j = 0; j < length && k < n; ++j, ++k) {
                Correlation c(a + j, b - j);
                if (scored) c.setScore(static_cast<double>(rng() % 4) - 1.0);
                input.push_back(c);
            }
            // The repeat may stand far from its first copy. In scored rounds a later run may also
            // bring the same pair with another score.
            if (rng() % 5 == 0) input.push_back(input[rng() % input.size()]);
        }
        for (int distanceMin : {0, 3})
            for (int lengthMin : {1, 2}) {
                const Vec<Stem> regular =
                    CorrelationTools::convertCorrelationsToStems(input, distanceMin, lengthMin);
                const Vec<Stem> forward = CorrelationTools::convertCorrelationsToForwardStems(
                    input, distanceMin, lengthMin);
                // The text comparison includes the order of the stems, which follows the order in
                // which their starting pairs stand in the input.
                const Vec<Stem> wantRegular = modelStems(input, distanceMin, lengthMin, -1);
                const Vec<Stem> wantForward = modelStems(input, distanceMin, lengthMin, +1);
                EXPECT_EQ(describe(regular), describe(wantRegular)) << "round " << round;
                // The consuming forms give the same and leave the correlations empty.
                Vec<Correlation> copy = input;
                EXPECT_EQ(describe(CorrelationTools::convertCorrelationsToStems(
                              std::move(copy), distanceMin, lengthMin)),
                          describe(wantRegular));
                EXPECT_TRUE(copy.empty());
                // The first conversion consumed the copy, so it is filled again for the forward
                // one.
                copy = input;
                EXPECT_EQ(describe(CorrelationTools::convertCorrelationsToForwardStems(
                              std::move(copy), distanceMin, lengthMin)),
                          describe(wantForward));
                EXPECT_TRUE(copy.empty());
                if (!scored) {  // as the search gives them: 8-byte pairs, every score 0
                    ColumnPairs pairs;
                    for (const Correlation& c : input) pairs.emplace_back(c.getStart(), c.getStop());
                    // Taken before the first conversion, which empties pairs.
                    ColumnPairs again = pairs;
                    EXPECT_EQ(describe(CorrelationTools::convertPairsToStems(
                                  std::move(pairs), distanceMin, lengthMin)),
                              describe(wantRegular));
                    EXPECT_EQ(describe(CorrelationTools::convertPairsToForwardStems(
                                  std::move(again), distanceMin, lengthMin)),
                              describe(wantForward));
                    EXPECT_TRUE(pairs.empty() && again.empty());
                }
                EXPECT_EQ(describe(forward), describe(wantForward)) << "round " << round;
                // Equal sizes are asserted because the loop below indexes both lists. The energies
                // need this loop since the compared text holds only start, stop and length.
                ASSERT_EQ(regular.size(), wantRegular.size());
                for (size_t s = 0; s < regular.size(); ++s)
                    EXPECT_EQ(regular[s].getEnergy(), wantRegular[s].getEnergy()) << round;
                ASSERT_EQ(forward.size(), wantForward.size());
                for (size_t s = 0; s < forward.size(); ++s)
                    EXPECT_EQ(forward[s].getEnergy(), wantForward[s].getEnergy()) << round;
            }
    }
}
