#pragma once
#include <functional>
#include <iosfwd>
#include <string>

// A live progress line for a long phase (the search, the P values, the clustering): a bar, the
// share done, the count, elapsed time, rate and time left, redrawn in place on a terminal. It
// writes only to the stream it is given (standard error), and only when that is a terminal, so
// logs, files and standard output never see it.
class ProgressBar {
public:
    // Seconds since some fixed moment; a test passes its own.
    typedef std::function<double()> Clock;

    // On standard error when it is a terminal; otherwise update() and finish() do nothing.
    ProgressBar(const std::string& label, const std::string& unit, unsigned long total);
    ProgressBar(std::ostream& os, bool enabled, const std::string& label, const std::string& unit,
                unsigned long total, Clock clock);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // done of total are finished. Cheap enough for every column of a search: the clock is read
    // once in a while, and the line is redrawn at most every quarter second.
    void update(unsigned long done) {
        if (!enabled || ++calls < nextClockCall) return;
        nextClockCall = calls + CALLS_PER_CLOCK_READ;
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
    static const unsigned long CALLS_PER_CLOCK_READ = 256;
    std::ostream& os;
    bool enabled;
    std::string label;
    std::string unit;
    unsigned long total;
    Clock clock;
    double startTime;
    double lastDraw;
    unsigned long calls = 0;
    unsigned long nextClockCall = 0;
    size_t lastWidth = 0;

    void redrawIfDue(unsigned long done);
    void draw(unsigned long done, double now);
};
