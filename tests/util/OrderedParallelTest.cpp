// tests/util/OrderedParallelTest.cpp
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "util/Error.h"
#include "util/OrderedParallel.h"

namespace {

// Item i's result: i + 1 numbers, so that a result handed to the wrong item shows.
Vec<size_t> resultOf(size_t item) { return Vec<size_t>(item + 1, item * 7); }

// Later items finish first unless the order is restored: item i sleeps longer the smaller i is.
void jitter(size_t item, size_t count) {
    if (item % 3 == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(50 * ((count - item) % 7)));
}

}  // namespace

TEST(OrderedParallel, ResultsReachTheConsumerInItemOrder) {
    struct Case { size_t count; int threads; size_t window; } cases[] = {
        {0, 1, 4},   {0, 3, 4},     // no items: neither call happens
        {1, 8, 4},   {5, 1, 4},     // one item, one thread: inline
        {3, 8, 4},                  // more threads than items
        {200, 2, 1}, {200, 2, 4},   // a window of one result
        {200, 3, 5}, {200, 8, 16}, {200, 8, 0},  // a window of 0 is taken as 1
    };
    for (const Case& c : cases) {
        std::vector<size_t> seen;
        bool rightResults = true;
        orderedParallel<Vec<size_t> >(
            c.count, c.threads, c.window,
            [&c](size_t i) {
                jitter(i, c.count);
                return resultOf(i);
            },
            [&](size_t i, Vec<size_t>& result) {
                seen.push_back(i);
                rightResults = rightResults && result == resultOf(i);
            });
        std::vector<size_t> expected;
        for (size_t i = 0; i < c.count; ++i) expected.push_back(i);
        EXPECT_EQ(seen, expected) << c.count << " items, " << c.threads << " threads";
        EXPECT_TRUE(rightResults) << c.count << " items, " << c.threads << " threads";
    }
}

TEST(OrderedParallel, NoWorkerRunsMoreThanTheWindowAheadOfTheConsumer) {
    for (size_t window : {1, 3, 8}) {
        std::atomic<size_t> consumed(0);
        std::atomic<size_t> worstLead(0);
        orderedParallel<int>(
            300, 4, window,
            [&](size_t i) {
                // consumed only grows, so this lead is at least the one at claim time.
                const size_t lead = i + 1 - consumed.load();
                size_t worst = worstLead.load();
                while (lead > worst && !worstLead.compare_exchange_weak(worst, lead)) {}
                return static_cast<int>(i);
            },
            [&](size_t i, int&) {
                // A slow consumer: the workers would run far ahead if nothing held them.
                if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++consumed;
            });
        EXPECT_LE(worstLead.load(), window) << "window " << window;
        EXPECT_EQ(consumed.load(), 300u);
    }
}

TEST(OrderedParallel, WorkRunsOnThatManyThreadsBesideTheCaller) {
    const std::thread::id caller = std::this_thread::get_id();
    for (int threads : {1, 2, 3, 8}) {
        // The first min(threads, 8) items wait for each other: they finish only if that many
        // run at once. The wait is bounded so that a fault fails instead of hanging.
        const size_t together = static_cast<size_t>(threads);
        std::mutex mutex;
        std::condition_variable arrived;
        size_t waiting = 0;
        bool allMet = true;
        std::vector<std::thread::id> ids(20);
        orderedParallel<int>(
            20, threads, 20,
            [&](size_t i) {
                ids[i] = std::this_thread::get_id();
                if (i < together) {
                    std::unique_lock<std::mutex> lock(mutex);
                    ++waiting;
                    arrived.notify_all();
                    if (!arrived.wait_for(lock, std::chrono::seconds(10),
                                          [&] { return waiting >= together; }))
                        allMet = false;
                }
                return 0;
            },
            [](size_t, int&) {});
        EXPECT_TRUE(allMet) << threads << " threads";
        for (size_t i = 0; i < ids.size(); ++i) {
            if (threads == 1)
                EXPECT_EQ(ids[i], caller) << "item " << i;
            else
                EXPECT_NE(ids[i], caller) << "item " << i << ", " << threads << " threads";
        }
    }
}

TEST(OrderedParallelDeathTest, AnErrorInAWorkerEndsTheRun) {
    EXPECT_EXIT(orderedParallel<int>(
                    50, 3, 4,
                    [](size_t i) {
                        ERROR_IF(i == 17, "Item 17 is bad!");
                        return 0;
                    },
                    [](size_t, int&) {}),
                ::testing::ExitedWithCode(1), "Item 17 is bad!");
}
