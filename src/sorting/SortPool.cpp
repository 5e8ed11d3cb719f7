/*
 * Keeps helper threads asleep between tasks and wakes them for each run, with the caller working
 * alongside as worker 0. A run publishes the task under the mutex and raises generation_, which is
 * how a sleeping helper tells a new run from a stray wake-up. The last helper to finish wakes the
 * caller.
 */
#include "sorting/SortPool.h"

#include <algorithm>

namespace vorla {

SortPool::SortPool(int threads) {
    const int helpers = std::max(threads, 1) - 1;
    helpers_.reserve(helpers);
    for (int worker = 1; worker <= helpers; ++worker)
        helpers_.emplace_back([this, worker] { helperLoop(worker); });
}

SortPool::~SortPool() {
    {
        // Set under the lock so that a helper about to wait cannot miss it; joining before this
        // would block forever.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& helper : helpers_)
        helper.join();
}

void SortPool::run(const std::function<void(int worker)>& task) {
    run(task, threads());
}

void SortPool::run(const std::function<void(int worker)>& task, int workers) {
    workers = std::clamp(workers, 1, threads());
    if (workers == 1) {
        task(0);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        task_ = &task;
        workers_ = workers;
        // Counts helpers only, since the caller knows when its own share is done.
        running_ = workers - 1;
        ++generation_;
    }
    wake_.notify_all();
    task(0);
    std::unique_lock lock(mutex_);
    // The helpers use the caller's function object through a pointer, so run must not return while
    // one is still inside it.
    done_.wait(lock, [this] { return running_ == 0; });
    task_ = nullptr;
}

void SortPool::helperLoop(int worker) {
    uint64_t seen = 0;
    for (;;) {
        const std::function<void(int)>* task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_)
                return;
            // Recorded before the worker check, or a helper left out would find the same
            // generation again and spin.
            seen = generation_;
            // A helper the run does not ask for waits for the next one.
            if (worker >= workers_)
                continue;
            task = task_;
        }
        (*task)(worker);
        {
            std::lock_guard lock(mutex_);
            if (--running_ == 0)
                done_.notify_one();
        }
    }
}

void SortPool::forEach(int64_t count, int64_t chunk,
                       const std::function<void(int64_t index, int worker)>& body) {
    if (count <= 0)
        return;
    chunk = std::max<int64_t>(chunk, 1);
    std::atomic<int64_t> next{0};
    run([&](int worker) {
        for (;;) {
            // Relaxed order is enough: the counter only hands out disjoint ranges, and run's mutex
            // makes the results visible. With count 10 and chunk 4 the ranges are 0-3, 4-7 and
            // 8-9.
            const int64_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
            if (begin >= count)
                return;
            const int64_t end = std::min(begin + chunk, count);
            for (int64_t index = begin; index < end; ++index)
                body(index, worker);
        }
    });
}

void forEachIndex(SortPool* pool, int64_t count, int64_t chunk,
                  const std::function<void(int64_t index, int worker)>& body) {
    if (pool && pool->threads() > 1) {
        pool->forEach(count, chunk, body);
        return;
    }
    for (int64_t index = 0; index < count; ++index)
        body(index, 0);
}

}  // namespace vorla
