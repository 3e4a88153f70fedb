// src/util/PhaseClock.h
#pragma once
#include <chrono>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

// Wall-clock seconds per named phase of a run, to the millisecond: the whole-second summary
// cannot show how a phase of a few seconds scales with the thread count. A phase that starts
// again adds to its time; the phases are written in the order they first appeared.
class PhaseClock {
public:
    typedef std::chrono::steady_clock Clock;

    // Ends the running phase, if any, and starts the named one.
    void start(const std::string& phase) { startAt(phase, Clock::now()); }
    void stop() { stopAt(Clock::now()); }
    // As start and stop, at a given time (for tests).
    void startAt(const std::string& phase, Clock::time_point now);
    void stopAt(Clock::time_point now);
    double seconds(const std::string& phase) const;
    // Counts seconds of phase from as phase to (a phase that ran inside another), adding it
    // where new.
    void move(const std::string& from, const std::string& to, double seconds);
    // "name s name s ...", seconds with three decimals; nothing without phases.
    void write(std::ostream& os) const;

private:
    size_t indexOf(const std::string& phase);  // added where new

    std::vector<std::pair<std::string, double> > phases;
    int running = -1;  // index in phases
    Clock::time_point since;
};
