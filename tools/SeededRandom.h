// tools/SeededRandom.h
#pragma once
#include <cmath>
#include <cstdint>

// splitmix64: the same stream on every platform and library, unlike the standard distributions,
// so that a seed names the same synthetic alignment everywhere.
class SeededRandom {
public:
    explicit SeededRandom(uint64_t seed) : state(seed) {}
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n).
    long below(long n) { return n <= 1 ? 0 : static_cast<long>(next() % static_cast<uint64_t>(n)); }
    // Uniform in [lo, hi].
    long between(long lo, long hi) { return hi <= lo ? lo : lo + below(hi - lo + 1); }
    double unit() { return (next() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double p) { return unit() < p; }
    // Exponential with rate 1; 1 - unit() is never 0.
    double exponential() { return -std::log(1.0 - unit()); }

private:
    uint64_t state;
};
