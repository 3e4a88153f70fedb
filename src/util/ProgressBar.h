#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>

// A live progress line for a long phase (the search, the P values, the clustering, a shuffle): a
// bar, the share done, the count, elapsed time, rate and time left, redrawn in place on a
// terminal. It writes only to the stream it is given (standard error), and only when that is a
// terminal, so logs, files and standard output never see it.
class ProgressBar {
public:
    // Seconds since some fixed moment; a test passes its own.
    typedef std::function<double()> Clock;

    // On standard error when it is a terminal; otherwise update() and finish() do nothing.
    ProgressBar(const std::string& label, const std::string& unit, unsigned long total);
    // With a clock of its own (a test's), the bar reads it on every update instead of being
    // woken by a timer.
    ProgressBar(std::ostream& os, bool enabled, const std::string& label, const std::string& unit,
                unsigned long total, Clock clock);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // done of total are finished. Cheap enough for every column of a search: between redraws it
    // costs one load of a flag that a timer thread raises four times a second, so steps of a
    // microsecond and steps of a minute are shown alike.
    void update(unsigned long done) {
        if (!enabled || !due.load(std::memory_order_relaxed)) return;
        redrawIfDue(done);
    }
    // Draws the line a last time with everything done and ends it.
    void finish();

    // The line for done of total after elapsed seconds, without the carriage return.
    static std::string format(const std::string& label, const std::string& unit,
                              unsigned long done, unsigned long total, double elapsed);
    // h:mm:ss
    static std::string formatDuration(double seconds);

private:
    std::ostream& os;
    bool enabled;
    std::string label;
    std::string unit;
    unsigned long total;
    Clock clock;
    double startTime;
    double lastDraw;
    size_t lastWidth = 0;
    std::atomic<bool> due;
    // The timer that raises due; only a bar on a terminal with the real clock has one.
    std::thread timer;
    std::mutex timerMutex;
    std::condition_variable timerStop;
    bool stopping = false;

    void startTimer();
    void stopTimer();
    void redrawIfDue(unsigned long done);
    void draw(unsigned long done, double now);
};
