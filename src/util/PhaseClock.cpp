// src/util/PhaseClock.cpp
#include "util/PhaseClock.h"

#include <iomanip>
#include <ostream>

size_t PhaseClock::indexOf(const std::string& phase) {
    size_t k = 0;
    while (k < phases.size() && phases[k].first != phase) ++k;
    if (k == phases.size()) phases.emplace_back(phase, 0.0);
    return k;
}

// Stopping first books the earlier phase up to now, so no time is lost or counted twice. Starting
// a at 0 s, b at 2 s, a at 5 s and stopping at 6 s gives a 3 s and b 3 s.
void PhaseClock::startAt(const std::string& phase, Clock::time_point now) {
    stopAt(now);
    running = static_cast<int>(indexOf(phase));
    since = now;
}

void PhaseClock::stopAt(Clock::time_point now) {
    // A second stop adds nothing.
    if (running < 0) return;
    phases[static_cast<size_t>(running)].second +=
        std::chrono::duration<double>(now - since).count();
    running = -1;
}

void PhaseClock::move(const std::string& from, const std::string& to, double seconds) {
    // The sum over the phases stays the same; from goes negative when less than seconds has been
    // booked on it, as a phase still running has not added its current stretch.
    phases[indexOf(from)].second -= seconds;
    phases[indexOf(to)].second += seconds;
}

double PhaseClock::seconds(const std::string& phase) const {
    for (const std::pair<std::string, double>& entry : phases)
        if (entry.first == phase) return entry.second;
    return 0.0;
}

void PhaseClock::write(std::ostream& os) const {
    const std::ios_base::fmtflags flags = os.flags();
    const std::streamsize precision = os.precision();
    os << std::fixed << std::setprecision(3);
    for (size_t k = 0; k < phases.size(); ++k)
        os << (k > 0 ? " " : "") << phases[k].first << " " << phases[k].second;
    os.flags(flags);
    os.precision(precision);
}
