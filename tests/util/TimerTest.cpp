// tests/util/TimerTest.cpp
#include <gtest/gtest.h>

#include <sstream>

#include "util/Timer.h"

namespace {

// The printed form depends only on the duration, so a fixed one stands in for the clock.
class FixedTimer : public Timer {
public:
    explicit FixedTimer(int64_t seconds) : seconds(seconds) {}
    int64_t getSeconds() const override { return seconds; }
private:
    int64_t seconds;
};

std::string printed(const Timer& timer) {
    std::ostringstream os;
    os << timer;
    return os.str();
}

}  // namespace

TEST(Timer, PrintsHoursMinutesSecondsWithoutLeadingZeros) {
    struct Case { int64_t seconds; const char* text; } cases[] = {
        {0, "0:0:0 total seconds: 0"},
        {59, "0:0:59 total seconds: 59"},
        {60, "0:1:0 total seconds: 60"},
        {3725, "1:2:5 total seconds: 3725"},
        {90061, "25:1:1 total seconds: 90061"},
    };
    for (const Case& c : cases) EXPECT_EQ(printed(FixedTimer(c.seconds)), c.text);
}

TEST(Timer, MeasuresWholeSecondsBetweenStartAndStop) {
    Timer fresh;
    EXPECT_EQ(printed(fresh), "0:0:0 total seconds: 0");
    Timer timer;
    // Start and stop may straddle a second boundary; a few tries find a pair within one second.
    for (int attempt = 0; attempt < 5; ++attempt) {
        timer.start();
        timer.stop();
        if (timer.getSeconds() == 0) break;
    }
    EXPECT_EQ(printed(timer), "0:0:0 total seconds: 0");
    Timer neverStopped;
    neverStopped.start();
    EXPECT_LT(neverStopped.getSeconds(), 0);  // stop time still 0: the duration is not checked
}
