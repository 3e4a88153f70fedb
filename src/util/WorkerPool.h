// src/util/WorkerPool.h
#pragma once
#include <mutex>
#include <utility>

#include "util/Vec.h"

// Hands the workers of a threaded step (a finder each, say) to the threads that work, one worker
// each at a time.
template <typename Worker>
class WorkerPool {
public:
    explicit WorkerPool(Vec<Worker*> idle) : idle(std::move(idle)) {}
    Worker* take() {
        std::lock_guard<std::mutex> lock(mutex);
        Worker* worker = idle.back();
        idle.pop_back();
        return worker;
    }
    void give(Worker* worker) {
        std::lock_guard<std::mutex> lock(mutex);
        idle.push_back(worker);
    }

private:
    std::mutex mutex;
    Vec<Worker*> idle;
};
