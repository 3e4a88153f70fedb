// src/util/OrderedParallel.h
#pragma once
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>

#include "util/Vec.h"

// The bookkeeping of orderedParallel: which item a worker produces next, which results are
// ready, and a window of slots that bounds how many results wait for the consumer. Item i uses
// slot i % window; it is handed out only once item i - window has been consumed.
class OrderedWindow {
public:
    OrderedWindow(size_t count, size_t window);
    OrderedWindow(const OrderedWindow&) = delete;
    OrderedWindow& operator=(const OrderedWindow&) = delete;

    // A worker's next item; waits while the window is full. False once all items are handed
    // out or the run is stopped.
    bool claim(size_t& item);
    // The result of item is in its slot.
    void publish(size_t item);
    // The consumer's wait for the result of item, the next one in order.
    void awaitReady(size_t item);
    // The consumer is done with item's slot.
    void release(size_t item);
    // Hands out no more items; workers finish the one they hold.
    void stop();
    size_t slotOf(size_t item) const { return item % window; }

private:
    std::mutex mutex;
    std::condition_variable slotFreed;
    std::condition_variable itemReady;
    const size_t count;
    const size_t window;
    size_t nextItem = 0;
    size_t consumed = 0;
    bool stopped = false;
    Vec<char> ready;
};

// Runs produce(i) for the items i = 0 .. count - 1 on threadCount threads and hands each result
// to consume(i, result) on the calling thread in item order, so that whatever consume writes is
// the same for every thread count. At most window results (at least one) wait at any time,
// which keeps the memory bounded however many items there are; a worker that is window items
// ahead of the consumer waits. One thread (or a single item) runs inline, without threads.
// produce is called concurrently and must only read shared data; Result is default-constructible
// and movable. Errors end the process through ERROR; if consume leaves by other means, the
// workers are stopped and joined first.
template <typename Result, typename Produce, typename Consume>
void orderedParallel(size_t count, int threadCount, size_t window, Produce produce,
                     Consume consume) {
    if (threadCount <= 1 || count <= 1) {
        for (size_t i = 0; i < count; ++i) {
            Result result = produce(i);
            consume(i, result);
        }
        return;
    }
    window = std::max<size_t>(1, std::min(window, count));  // no slot that no item uses
    Vec<Result> slots(window);
    OrderedWindow order(count, window);
    // Stops and joins the workers on every way out of this function.
    struct Workers {
        OrderedWindow& order;
        Vec<std::thread> threads;
        ~Workers() {
            order.stop();
            for (std::thread& t : threads) t.join();
        }
    } workers{order, {}};
    const size_t used = std::min(count, static_cast<size_t>(threadCount));
    for (size_t t = 0; t < used; ++t) {
        workers.threads.emplace_back([&order, &slots, &produce] {
            size_t item = 0;
            while (order.claim(item)) {
                slots[order.slotOf(item)] = produce(item);
                order.publish(item);
            }
        });
    }
    for (size_t i = 0; i < count; ++i) {
        order.awaitReady(i);
        Result& result = slots[order.slotOf(i)];
        consume(i, result);
        result = Result();  // its memory goes now, not when the slot is used again
        order.release(i);
    }
}
