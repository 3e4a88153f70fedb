/*
 * Checks the text of a progress line through the static format, which is handed the elapsed time,
 * and then the drawing of a live bar into a string stream. Two of the live tests pass a lambda
 * over a local variable as the clock, so the test alone moves time and can foresee each redraw;
 * the timer test passes a default Clock and really sleeps. Each live bar sits in an inner block,
 * so the last checks read the stream after the destructor has run too.
 */
#include "util/ProgressBar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

TEST(ProgressBar, LineShowsShareCountElapsedRateAndTimeLeft) {
    struct Case {
        unsigned long done, total;
        double elapsed;
        const char* line;
    } cases[] = {
        {0, 100, 0.0, "search [........................] 0% 0/100 columns, 0:00:00 elapsed"},
        {50, 100, 10.0,
         "search [############............] 50% 50/100 columns, 0:00:10 elapsed, "
         "5 columns/s, 0:00:10 left"},
        {2700000, 2700000, 3725.0,
         "search [########################] 100% 2,700,000/2,700,000 columns, 1:02:05 elapsed, "
         "725 columns/s, 0:00:00 left"},
        // more done than announced (a count that grew) stays at the end of the bar
        {120, 100, 1.0,
         "search [########################] 100% 100/100 columns, 0:00:01 elapsed, "
         "100 columns/s, 0:00:00 left"},
        {0, 0, 2.0, "search [########################] 100% 0/0 columns, 0:00:02 elapsed"},
    };
    // At 50 of 100 in 10 s, half of the 24 cells fill, the rate is 50 / 10 = 5 per second and the
    // other 50 need 10 s. With nothing done, rate and time left are missing.
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressBar::format("search", "columns", c.done, c.total, c.elapsed), c.line)
            << c.done << " of " << c.total;
    }
}

TEST(ProgressBar, RedrawsInPlaceAtMostFourTimesASecondAndEndsItsLine) {
    double now = 100.0;
    std::ostringstream os;
    {
        ProgressBar bar(os, true, "P values", "stems", 1000, [&now] { return now; });
        for (unsigned long i = 0; i < 5000; ++i) bar.update(i % 1000);
        EXPECT_EQ(os.str(), "") << "no time has passed";
        now += 0.3;
        for (unsigned long i = 0; i < 5000; ++i) bar.update(500);
        const std::string once = os.str();
        EXPECT_EQ(once.find('\r'), 0u);
        // A '\r' found at 0 from both ends is the only one, so the 5000 updates after the 0.3 s
        // step drew a single line.
        EXPECT_EQ(once.rfind('\r'), 0u) << "one redraw per quarter second";
        EXPECT_NE(once.find("50% 500/1,000 stems"), std::string::npos) << once;
        now += 1.0;
        bar.finish();
    }
    const std::string all = os.str();
    EXPECT_EQ(all.back(), '\n');
    EXPECT_NE(all.find("100% 1,000/1,000 stems, 0:00:01 elapsed"), std::string::npos) << all;
    EXPECT_EQ(all.find('\n'), all.size() - 1) << "finish ends the line once, the end adds none";
}

TEST(ProgressBar, OnATerminalTheTimerWakesARedrawWithinAQuarterSecond) {
    std::ostringstream os;
    {
        // The real clock and its timer thread, writing to a string instead of a terminal.
        ProgressBar bar(os, true, "shuffle", "columns", 10, ProgressBar::Clock());
        bar.update(1);
        EXPECT_EQ(os.str(), "") << "drawn before a quarter second passed";
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        bar.update(3);  // one slow step: the flag is already up
        EXPECT_NE(os.str().find("30% 3/10 columns"), std::string::npos) << os.str();
        bar.finish();
    }
    EXPECT_EQ(os.str().back(), '\n');
}

TEST(ProgressBar, WritesNothingWhereItIsOff) {
    std::ostringstream os;
    double now = 0.0;
    {
        ProgressBar bar(os, false, "search", "columns", 10, [&now] { return now; });
        // The clock moves a full second per update, enough for a redraw each time if the bar were
        // on.
        for (int i = 0; i < 1000; ++i) {
            now += 1.0;
            bar.update(i);
        }
        bar.finish();
    }
    EXPECT_EQ(os.str(), "");
}
