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

// A phase started again adds to its time, a new start ends the running phase, a nested phase's
// seconds move out of the phase around it, and the output keeps the order in which the phases
// first appeared and leaves the stream's format as it was.
TEST(PhaseClock, AddsRepeatedPhasesInFirstStartOrder) {
    PhaseClock clock;
    clock.startAt("search", at(0.0));
    clock.startAt("filter", at(2.5));
    clock.stopAt(at(3.0));
    clock.stopAt(at(9.0));  // nothing runs: no phase gains
    clock.startAt("search", at(10.0));
    clock.stopAt(at(10.25));
    clock.move("search", "nested", 0.25);  // a phase that ran inside search
    EXPECT_DOUBLE_EQ(2.5, clock.seconds("search"));
    EXPECT_DOUBLE_EQ(0.25, clock.seconds("nested"));
    EXPECT_DOUBLE_EQ(0.5, clock.seconds("filter"));
    EXPECT_DOUBLE_EQ(0.0, clock.seconds("clustering"));
    std::ostringstream os;
    os.precision(2);
    clock.write(os);
    os << " " << 3.14159;
    EXPECT_EQ("search 2.500 filter 0.500 nested 0.250 3.1", os.str());
}
