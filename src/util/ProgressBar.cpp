/*
 * Draws a progress line that overwrites itself, at most about four times a second until the final
 * draw. The caller's thread does the drawing: a timer thread merely raises the flag due, and the
 * next update() that sees it checks the clock and redraws. When a clock is supplied there is no
 * thread and due stays raised, so the clock alone decides. finish() or the destructor joins the
 * thread and ends the line.
 */
#include "util/ProgressBar.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace {

const double REDRAW_SECONDS = 0.25;
const int BAR_WIDTH = 24;

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// 1234567 as 1,234,567: counts of columns run into the millions.
std::string withCommas(unsigned long n) {
    std::string digits = std::to_string(n);
    // Works from the right so that earlier insertions do not shift later ones: 1234567 gets a
    // comma at 4, then at 1.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ",");
    return digits;
}

}  // namespace

ProgressBar::ProgressBar(const std::string& label, const std::string& unit, unsigned long total)
    : ProgressBar(std::cerr, isatty(STDERR_FILENO) != 0, label, unit, total, Clock()) {}

ProgressBar::ProgressBar(std::ostream& os, bool enabled, const std::string& label,
                         const std::string& unit, unsigned long total, Clock clock)
    : os(os), enabled(enabled), label(label), unit(unit), total(total),
      clock(clock ? clock : Clock(steadySeconds)), startTime(enabled ? this->clock() : 0.0),
      lastDraw(startTime), due(static_cast<bool>(clock)) {
    // Here clock is the parameter, which may be empty; the member has already fallen back to
    // steadySeconds.
    if (enabled && !clock) startTimer();
}

ProgressBar::~ProgressBar() {
    // The thread uses this object's members, and destroying a std::thread that is still joinable
    // would terminate the process.
    stopTimer();
    // A phase left early still ends its line (an error ends the run through exit, not here).
    if (enabled && lastWidth > 0) os << std::endl;
}

void ProgressBar::startTimer() {
    timer = std::thread([this] {
        std::unique_lock<std::mutex> lock(timerMutex);
        const auto period = std::chrono::duration<double>(REDRAW_SECONDS);
        // wait_for returns false when a period runs out, which raises due, and true once stopping
        // is set, which ends the thread without waiting out the period.
        while (!timerStop.wait_for(lock, period, [this] { return stopping; }))
            due.store(true, std::memory_order_relaxed);
    });
}

void ProgressBar::stopTimer() {
    if (!timer.joinable()) return;
    {
        // Setting stopping under the mutex keeps the notification from falling between the
        // thread's test of it and its wait.
        std::lock_guard<std::mutex> lock(timerMutex);
        stopping = true;
    }
    timerStop.notify_one();
    timer.join();
}

void ProgressBar::finish() {
    if (!enabled) return;
    stopTimer();
    draw(total, clock());
    os << std::endl;
    // With no width and enabled off, the destructor adds no second line end and later calls do
    // nothing.
    lastWidth = 0;
    enabled = false;
}

void ProgressBar::redrawIfDue(unsigned long done) {
    const double now = clock();
    // A tick that comes too early leaves due raised, so the next update() tries again.
    if (now - lastDraw < REDRAW_SECONDS) return;
    // With the timer, the flag waits for its next tick; with a test's clock it stays raised.
    if (timer.joinable()) due.store(false, std::memory_order_relaxed);
    draw(done, now);
}

void ProgressBar::draw(unsigned long done, double now) {
    lastDraw = now;
    std::string line = format(label, unit, done, total, now - startTime);
    // A shorter line than the last must blank the rest of the old one.
    const size_t width = line.size();
    if (width < lastWidth) line.append(lastWidth - width, ' ');
    lastWidth = width;
    os << '\r' << line << std::flush;
}

std::string ProgressBar::formatDuration(double seconds) {
    // Rounds to the nearest second: 3661.6 becomes 3662, shown as 1:01:02.
    const long s = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

std::string ProgressBar::format(const std::string& label, const std::string& unit,
                                unsigned long done, unsigned long total, double elapsed) {
    // Keeps the bar within its width and total - done from wrapping below zero. For 50 of 200
    // after 10 s, 6 of 24 cells are filled, the rate is 5/s and 150 / 5 leaves 0:00:30.
    done = std::min(done, total);
    const double share = total == 0 ? 1.0 : static_cast<double>(done) / total;
    const int filled = static_cast<int>(share * BAR_WIDTH);
    std::ostringstream line;
    line << label << " [" << std::string(filled, '#') << std::string(BAR_WIDTH - filled, '.')
         << "] " << static_cast<int>(share * 100) << "% " << withCommas(done) << "/"
         << withCommas(total) << " " << unit << ", " << formatDuration(elapsed) << " elapsed";
    if (elapsed > 0 && done > 0) {
        const double rate = done / elapsed;
        line << ", " << withCommas(static_cast<unsigned long>(rate + 0.5)) << " " << unit
             << "/s, " << formatDuration((total - done) / rate) << " left";
    }
    return line.str();
}
