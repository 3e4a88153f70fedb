// src/stems/Correlation.cpp
#include "stems/Correlation.h"

#include "util/StringTools.h"

Correlation::Correlation() : score(0.0), start(0), stop(0) {}

Correlation::Correlation(int start, int stop) : score(0.0), start(start), stop(stop) {}

Correlation::Correlation(const Correlation& other) : score(other.score), start(other.start),
                                                     stop(other.stop) {}

// Copying goes through the virtual copy(), so a subclass that overrides it also changes what this
// assignment does.
Correlation& Correlation::operator=(const Correlation& other) {
    if (this != &other) copy(other);
    return *this;
}

Correlation::~Correlation() {}

void Correlation::copy(const Correlation& other) {
    score = other.score;
    start = other.start;
    stop = other.stop;
}

std::string Correlation::hash(int a, int b) {
    // Swaps at most once, as equal indices fall through. The underscore keeps (1, 23) and (12, 3)
    // apart.
    if (b < a) return hash(b, a);
    return itos(a) + "_" + itos(b);
}
