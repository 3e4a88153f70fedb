// src/util/OrderedParallel.cpp
#include "util/OrderedParallel.h"

// One mutex guards the counters, the stop flag and the ready flags; workers sleep on slotFreed
// until the window moves, the consumer on itemReady until its next slot is filled.
OrderedWindow::OrderedWindow(size_t count, size_t window)
    : count(count), window(window < 1 ? 1 : window), ready(this->window, 0) {}

bool OrderedWindow::claim(size_t& item) {
    std::unique_lock<std::mutex> lock(mutex);
    slotFreed.wait(lock, [this] {
        // With window 4 and consumed 2, items up to 5 may go out; item 6 would overwrite slot 2,
        // still held by item 2.
        return stopped || nextItem >= count || nextItem < consumed + window;
    });
    if (stopped || nextItem >= count) return false;
    item = nextItem++;
    return true;
}

void OrderedWindow::publish(size_t item) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        ready[slotOf(item)] = 1;
    }
    itemReady.notify_one();  // only the consumer waits for results
}

void OrderedWindow::awaitReady(size_t item) {
    std::unique_lock<std::mutex> lock(mutex);
    itemReady.wait(lock, [this, item] { return ready[slotOf(item)] != 0; });
}

void OrderedWindow::release(size_t item) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Left set, this flag would let awaitReady accept the slot for item + window before its
        // result is published.
        ready[slotOf(item)] = 0;
        consumed = item + 1;
    }
    slotFreed.notify_all();
}

void OrderedWindow::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopped = true;
    }
    // Wakes every waiting worker so that claim returns false and joining them cannot hang.
    slotFreed.notify_all();
}
