// src/search/ThreadedPValues.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "util/Vec.h"

class PartnerCountTable;
class ProgressBar;
class Stem;
class StemPValues;

// The log P values of a list of stems on threads: each value, message and progress step is the
// one of a single thread. Stems share their columns a great deal, and workers each counting for
// themselves would count a column again wherever another one had, and fill their pattern caches
// again: so, where searches write nothing, the partner counts the stems ask for beyond run()'s
// are counted first, each once, a pattern's columns one after the other on one worker, into a
// table that the stems then only read.
class ThreadedPValues {
public:
    // first: the worker the others are forked from; countAhead: whether the counts are made
    // first (only where a search writes nothing).
    ThreadedPValues(std::unique_ptr<StemPValues> first, int threads, bool countAhead);
    ~ThreadedPValues();
    // stopStep as StemPValues::logPValue's; progress counts the stems done.
    Vec<double> logPValues(const Vec<Stem>& stems, int stopStep, ProgressBar& progress);

private:
    // The columns the stems ask counts for (see StemPValues::addAskedColumns), ascending and
    // distinct.
    Vec<uint64_t> askedColumns(const Vec<Stem>& stems, int stopStep);
    // Every count of the table, the keys of a pattern together.
    void countAll(PartnerCountTable& known);
    // The indices of the table's keys, those of a pattern next to each other.
    Vec<size_t> patternOrder(const PartnerCountTable& known);
    // The values, with the counts the workers know.
    Vec<double> stemValues(const Vec<Stem>& stems, int stopStep, ProgressBar& progress);
    // Forks of the first worker, which is among them, one per thread.
    void forkWorkers();
    Vec<StemPValues*> allWorkers();
    // Items per task where count items are shared out: many more tasks than threads, so that
    // the threads finish together.
    size_t taskLength(size_t count) const;

    std::unique_ptr<StemPValues> first;
    std::vector<std::unique_ptr<StemPValues> > workers;  // first's forks
    int threads;
    bool countAhead;
};
