// src/search/ThreadedPValues.cpp
#include "search/ThreadedPValues.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>

#include "search/PartnerCountTable.h"
#include "search/StemPValues.h"
#include "stems/Stem.h"
#include "util/OrderedParallel.h"
#include "util/ProgressBar.h"
#include "util/WorkerPool.h"

// Computes log P values for a list of stems by cutting it into index ranges, which workers (the
// first one and its forks) take in turn from a pool. logPValues() drives the work: when counting
// ahead, askedColumns() gathers the columns needed, countAll() fills a table with their counts,
// and stemValues() then computes the values with every worker pointed at that table. Otherwise it
// forks the workers and goes straight to stemValues(). The table lives only for one logPValues()
// call, so the workers are detached from it before that call returns.
ThreadedPValues::ThreadedPValues(std::unique_ptr<StemPValues> first, int threads,
                                 bool countAhead)
    : first(std::move(first)), threads(threads), countAhead(countAhead) {}

ThreadedPValues::~ThreadedPValues() = default;

// Aims at 64 tasks per thread but at least 16 items each, which also keeps callers from dividing
// by zero. With 8 threads, 100000 items give 100000 / 512 = 195 per task; 1000 items would give 1,
// so 16 is used.
size_t ThreadedPValues::taskLength(size_t count) const {
    return std::max<size_t>(16, count / (64 * static_cast<size_t>(threads)));
}

// Makes threads - 1 forks, so one thread means first alone. Earlier forks are destroyed, and
// pointers from an earlier allWorkers() dangle: build a pool only after this call.
void ThreadedPValues::forkWorkers() {
    workers.clear();
    for (int t = 1; t < threads; ++t) workers.push_back(first->fork());
}

Vec<StemPValues*> ThreadedPValues::allWorkers() {
    Vec<StemPValues*> all(1, first.get());
    for (std::unique_ptr<StemPValues>& worker : workers) all.push_back(worker.get());
    return all;
}

Vec<uint64_t> ThreadedPValues::askedColumns(const Vec<Stem>& stems, int stopStep) {
    forkWorkers();  // forked again once the shared layouts are made
    WorkerPool<StemPValues> pool(allWorkers());
    const size_t length = taskLength(stems.size());
    Vec<uint64_t> asked;
    // The task count is rounded up: 100 stems at length 16 make 7 tasks, the last covering 96 to
    // 99. An empty list makes none.
    orderedParallel<Vec<uint64_t> >(
        (stems.size() + length - 1) / length, threads, static_cast<size_t>(8 * threads),
        [&](size_t i) {
            Vec<uint64_t> range;
            StemPValues* worker = pool.take();
            for (size_t k = i * length; k < std::min(stems.size(), (i + 1) * length); ++k)
                worker->addAskedColumns(stems[k], stopStep, range);
            pool.give(worker);
            // Removing repeats within a range keeps the merged list short; a column asked for in
            // several ranges remains until the final pass below.
            std::sort(range.begin(), range.end());
            range.erase(std::unique(range.begin(), range.end()), range.end());
            return range;
        },
        [&](size_t, Vec<uint64_t>& range) {
            asked.insert(asked.end(), range.begin(), range.end());
        });
    std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    return asked;
}

// Sorting pairs orders by pattern first and by table index within a pattern: patterns 7, 3, 7 give
// the order 1, 0, 2.
Vec<size_t> ThreadedPValues::patternOrder(const PartnerCountTable& known) {
    Vec<std::pair<uint64_t, size_t> > byPattern;
    byPattern.reserve(known.size());
    for (size_t i = 0; i < known.size(); ++i)
        byPattern.emplace_back(first->patternOf(known.keyAt(i)), i);
    std::sort(byPattern.begin(), byPattern.end());
    Vec<size_t> order;
    order.reserve(byPattern.size());
    for (const std::pair<uint64_t, size_t>& entry : byPattern) order.push_back(entry.second);
    return order;
}

// Tasks cover positions in the pattern order, not table indices. Each index occurs there once, so
// no two tasks set the same entry. The char result is a dummy.
void ThreadedPValues::countAll(PartnerCountTable& known) {
    const Vec<size_t> order = patternOrder(known);
    WorkerPool<StemPValues> pool(allWorkers());
    const size_t length = taskLength(order.size());
    orderedParallel<char>(
        (order.size() + length - 1) / length, threads, static_cast<size_t>(8 * threads),
        [&](size_t i) {
            StemPValues* worker = pool.take();
            for (size_t k = i * length; k < std::min(order.size(), (i + 1) * length); ++k)
                known.set(order[k], worker->countPartners(known.keyAt(order[k])));
            pool.give(worker);
            return char(0);
        },
        [](size_t, char) {});
}

Vec<double> ThreadedPValues::logPValues(const Vec<Stem>& stems, int stopStep,
                                        ProgressBar& progress) {
    PartnerCountTable known;
    if (countAhead) {
        // The shared layouts are made by the first worker alone, before the others are forked
        // from it: a key's layout id then means the same assemblies to every worker.
        known.assign(first->countKeys(askedColumns(stems, stopStep)));
        forkWorkers();
        countAll(known);
    } else {
        forkWorkers();
    }
    for (StemPValues* worker : allWorkers()) worker->setKnownCounts(countAhead ? &known : nullptr);
    Vec<double> values = stemValues(stems, stopStep, progress);
    for (StemPValues* worker : allWorkers()) worker->setKnownCounts(nullptr);  // known goes now
    return values;
}

Vec<double> ThreadedPValues::stemValues(const Vec<Stem>& stems, int stopStep,
                                        ProgressBar& progress) {
    WorkerPool<StemPValues> pool(allWorkers());
    // Ranges of stems, each P value written by index; a range's messages are written in order.
    Vec<double> values(stems.size(), 0.0);
    const size_t length = taskLength(stems.size());
    const std::streamsize precision = std::cout.precision();  // a stem's figures are written so
    orderedParallel<std::string>(
        (stems.size() + length - 1) / length, threads, static_cast<size_t>(8 * threads),
        [&](size_t i) {
            std::ostringstream messages;
            messages.precision(precision);
            StemPValues* worker = pool.take();
            // Set anew in every task, because the stream of the worker's previous task no longer
            // exists.
            worker->setLog(&messages);
            for (size_t k = i * length; k < std::min(stems.size(), (i + 1) * length); ++k)
                values[k] = worker->logPValue(stems[k], stopStep);
            pool.give(worker);
            return messages.str();
        },
        [&](size_t i, std::string& messages) {
            std::cout << messages;
            // The cap matters for the last range: with 100 stems at length 16 it reports 100, not
            // 112.
            progress.update(std::min(stems.size(), (i + 1) * length));
        });
    return values;
}
