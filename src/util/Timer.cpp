// src/util/Timer.cpp
#include "util/Timer.h"

#include <ctime>
#include <ostream>

Timer::Timer() : startTime(0), stopTime(0) {}

Timer::~Timer() {}

void Timer::start() { startTime = static_cast<int64_t>(std::time(nullptr)); }

void Timer::stop() { stopTime = static_cast<int64_t>(std::time(nullptr)); }

// Meaningful only after start() and then stop(), since start() leaves the old stopTime in place.
int64_t Timer::getSeconds() const { return stopTime - startTime; }

std::ostream& operator<<(std::ostream& os, const Timer& timer) {
    int64_t d = timer.getSeconds();
    // Splits off hours, then minutes, then the rest: 3725 is written as 1:2:5 total seconds: 3725.
    int64_t h = d / 3600;
    int64_t m = (d - 3600 * h) / 60;
    int64_t s = d - 3600 * h - 60 * m;
    os << h << ":" << m << ":" << s << " total seconds: " << d;
    return os;
}
