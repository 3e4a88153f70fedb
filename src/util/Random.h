// src/util/Random.h
#pragma once
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "util/Vec.h"

// The process-wide random source of the shuffles. Creating the one instance seeds the generator,
// once per process, from the process id and the clock, so that shuffles differ from run to run
// unless a seed is set; getSeed() tells the seed in force, so that any run can be repeated. The draws are those of rand() after srand() with that seed; with glibc
// they come from the same generator run on a state of this object's own, because rand() locks
// the process-wide state on every call, and a dinucleotide shuffle draws billions of times.
class Random {
public:
    Random(const Random&) = delete;
    Random& operator=(const Random&) = delete;

    static Random& getInstance();

    // Restarts the draws as std::srand(seed) restarts std::rand().
    void seed(unsigned int seed);
    // The seed of the last seed(), the drawn one until a seed is set.
    unsigned int getSeed() const { return currentSeed; }

    // A number 0 ... n - 1 (n > 0).
    unsigned long draw(unsigned long n) const { return static_cast<unsigned long>(next()) % n; }

    // The standard shuffle: element k (k = 1 ... n - 1) swaps with element rand() mod (k + 1).
    template <typename RandomIt>
    void shuffle(RandomIt first, RandomIt last) const {
        const unsigned long n = static_cast<unsigned long>(last - first);
        for (unsigned long k = 1; k < n; ++k) std::swap(first[k], first[draw(k + 1)]);
    }

private:
    Random();
    static Random* msInstance;
    unsigned int currentSeed = 0;
#if defined(__GLIBC__)
    int next() const {
        int32_t value;
        random_r(&state, &value);
        return value;
    }
    // The state of the generator behind glibc's rand(), of the size rand() uses.
    mutable random_data state;
    alignas(int32_t) mutable char stateBuffer[128];
#else
    int next() const { return std::rand(); }
#endif
};

// The numbers minimum ... maximum - 1 in random order, of which the first count are returned;
// count must not exceed maximum - minimum.
Vec<unsigned int> generateRandomIndexSubset(unsigned int count, unsigned int maximum,
                                            unsigned int minimum);
