// tests/util/RandomTest.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "util/Random.h"

TEST(Random, SeedsTheGeneratorOnlyOnce) {
    Random& first = Random::getInstance();
    first.seed(7);
    const unsigned long a = first.draw(1000000), b = first.draw(1000000);
    first.seed(7);
    // The instance is fetched between seeding and drawing: if that fetch seeded again, the draws
    // below would not repeat a and b.
    EXPECT_EQ(&Random::getInstance(), &first);  // no second seeding in between
    EXPECT_EQ(first.draw(1000000), a);
    EXPECT_EQ(first.draw(1000000), b);
}

TEST(Random, DrawsWhatRandDrawsAfterTheSameSeed) {
    // Seed 0 is the generator's seed 1; the others reach the state of the first and last word.
    Random& random = Random::getInstance();
    // The addition is done in unsigned long because RAND_MAX + 1 can overflow an int. A remainder
    // by this range leaves a rand() value whole, so the loop compares full values.
    const unsigned long range = static_cast<unsigned long>(RAND_MAX) + 1;
    for (unsigned int seed : {0u, 1u, 2u, 12345u, 4294967295u}) {
        random.seed(seed);
        std::srand(seed);
        for (int k = 0; k < 2000; ++k)
            ASSERT_EQ(random.draw(range), static_cast<unsigned long>(std::rand()))
                << "seed " << seed << ", draw " << k;
    }
    random.seed(99);
    std::srand(99);
    // Both generators step once per n, even for n = 1 where the result must be 0; a draw(1) that
    // took no number would put the later comparisons out of step.
    for (unsigned long n : {1ul, 2ul, 7ul, 1000ul})
        EXPECT_EQ(random.draw(n), static_cast<unsigned long>(std::rand()) % n);
}

TEST(Random, ShuffleReachesEveryOrder) {
    // A shuffle that swapped element k only with elements before it would never keep "abc".
    std::set<std::string> seen;
    // Each of the 6 orders is expected about 100 times, so a missing one points to the shuffle and
    // not to chance.
    for (int n = 0; n < 600; ++n) {
        std::string text = "abc";
        Random::getInstance().shuffle(text.begin(), text.end());
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 6u);
    std::string one = "x", none;
    Random::getInstance().shuffle(one.begin(), one.end());
    Random::getInstance().shuffle(none.begin(), none.end());
    EXPECT_EQ(one, "x");
}

TEST(Random, IndexSubsetsAreDistinctIndicesOfTheRange) {
    struct Case { unsigned int count, maximum, minimum; } cases[] = {
        {5, 5, 0},   // a permutation of 0 ... 4
        {3, 10, 4},  // 3 of 4 ... 9
        {0, 3, 3},   // an empty range
        {1, 1, 0},
    };
    for (const Case& c : cases) {
        const Vec<unsigned int> subset = generateRandomIndexSubset(c.count, c.maximum, c.minimum);
        ASSERT_EQ(subset.size(), c.count) << c.count << " of " << c.minimum << "..." << c.maximum;
        // The set drops repeats, so equal sizes mean that no index came twice.
        std::set<unsigned int> distinct(subset.begin(), subset.end());
        EXPECT_EQ(distinct.size(), c.count);
        for (unsigned int index : subset) {
            EXPECT_GE(index, c.minimum);
            EXPECT_LT(index, c.maximum);
        }
    }
}

TEST(RandomDeathTest, IndexSubsetLargerThanItsRange) {
    EXPECT_EXIT(generateRandomIndexSubset(6, 5, 0), ::testing::ExitedWithCode(1),
                "Internal error in generateRandomIndexSubset");
    // Asking for 0 indices is not enough to pass when the minimum lies above the maximum; as
    // unsigned numbers 2 - 3 would wrap to a huge range.
    EXPECT_EXIT(generateRandomIndexSubset(0, 2, 3), ::testing::ExitedWithCode(1),
                "Internal error in generateRandomIndexSubset");
}
