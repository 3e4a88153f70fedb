// src/util/Random.cpp
#include "util/Random.h"

#include <unistd.h>

#include <cstring>
#include <ctime>

#include "util/Error.h"

Random* Random::msInstance = nullptr;

Random::Random() {
    // Adding the process id gives runs started in the same second different seeds.
    seed(static_cast<unsigned int>(getpid()) + static_cast<unsigned int>(std::time(nullptr)));
}

void Random::seed(unsigned int seed) {
    currentSeed = seed;
#if defined(__GLIBC__)
    std::memset(&state, 0, sizeof state);  // initstate_r reads it before setting it up
    // The state keeps pointers into stateBuffer, so the two must stay together in one object that
    // is not copied.
    initstate_r(seed, stateBuffer, sizeof stateBuffer, &state);
#else
    std::srand(seed);
#endif
}

Random& Random::getInstance() {
    // Never deleted: the generator's state lives as long as the process anyway.
    if (msInstance == nullptr) msInstance = new Random();
    return *msInstance;
}

Vec<unsigned int> generateRandomIndexSubset(unsigned int count, unsigned int maximum,
                                            unsigned int minimum) {
    // The order of the tests matters: the unsigned difference would wrap if maximum were below
    // minimum.
    ERROR_IF(maximum < minimum || count > maximum - minimum,
             "Internal error in generateRandomIndexSubset: cannot choose " << count
                 << " indices from " << minimum << " ... " << maximum << "!");
    Vec<unsigned int> indices(maximum - minimum);
    for (unsigned int i = 0; i < indices.size(); ++i) indices[i] = minimum + i;
    // The whole range is shuffled whatever count is: 10 ... 15 with count 2 shuffles five numbers
    // using four draws.
    Random::getInstance().shuffle(indices.begin(), indices.end());
    indices.resize(count);
    return indices;
}
