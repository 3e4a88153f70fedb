// tests/util/PhaseClockTest.cpp
#include "util/PhaseClock.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

PhaseClock::Clock::time_point at(double seconds) {
    return PhaseClock::Clock::time_point(std::chrono::duration_cast<PhaseClock::Clock::duration>(
        std::chrono::duration<double>(seconds)));
}

}  // namespace

// A phase started again adds to its time, a new start ends the running phase, and the output
// keeps the order of first starts and leaves the stream's format as it was.
TEST(PhaseClock, AddsRepeatedPhasesInFirstStartOrder) {
    PhaseClock clock;
    clock.startAt("search", at(0.0));
    clock.startAt("filter", at(2.5));
    clock.stopAt(at(3.0));
    clock.stopAt(at(9.0));  // nothing runs: no phase gains
    clock.startAt("search", at(10.0));
    clock.stopAt(at(10.25));
    EXPECT_DOUBLE_EQ(2.75, clock.seconds("search"));
    EXPECT_DOUBLE_EQ(0.5, clock.seconds("filter"));
    EXPECT_DOUBLE_EQ(0.0, clock.seconds("clustering"));
    std::ostringstream os;
    os.precision(2);
    clock.write(os);
    os << " " << 3.14159;
    EXPECT_EQ("search 2.750 filter 0.500 3.1", os.str());
}
