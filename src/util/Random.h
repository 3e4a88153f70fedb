// src/util/Random.h
#pragma once
#include <cstdlib>
#include <utility>

#include "util/Vec.h"

// The process-wide random source of the shuffles. Creating the one instance seeds the system
// generator, once per process, from the process id and the clock; every draw is a plain rand(),
// so there is no fixed seed and shuffles differ from run to run.
class Random {
public:
    Random(const Random&) = delete;
    Random& operator=(const Random&) = delete;

    static Random& getInstance();

    // A number 0 ... n - 1 (n > 0).
    unsigned long draw(unsigned long n) const {
        return static_cast<unsigned long>(std::rand()) % n;
    }

    // The standard shuffle: element k (k = 1 ... n - 1) swaps with element rand() mod (k + 1).
    template <typename RandomIt>
    void shuffle(RandomIt first, RandomIt last) const {
        const unsigned long n = static_cast<unsigned long>(last - first);
        for (unsigned long k = 1; k < n; ++k) std::swap(first[k], first[draw(k + 1)]);
    }

private:
    Random();
    static Random* msInstance;
};

// The numbers minimum ... maximum - 1 in random order, of which the first count are returned;
// count must not exceed maximum - minimum.
Vec<unsigned int> generateRandomIndexSubset(unsigned int count, unsigned int maximum,
                                            unsigned int minimum);
