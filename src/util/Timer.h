// src/util/Timer.h
#pragma once
#include <cstdint>
#include <iosfwd>

// Whole-second wall-clock stopwatch for the compute-time summary.
class Timer {
public:
    Timer();
    virtual ~Timer();
    virtual void start();
    virtual void stop();
    // Stop minus start in seconds; not checked for a stopped timer.
    virtual int64_t getSeconds() const;
private:
    int64_t startTime;
    int64_t stopTime;
};

// h:m:s total seconds: d, without leading zeros and without a line end.
std::ostream& operator<<(std::ostream& os, const Timer& timer);
