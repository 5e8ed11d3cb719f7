#pragma once
// The threads of one sort: the calling thread and threads - 1 helpers of its own
// (std::thread), made when the pool is made and joined when it goes. Internal to
// the sorting engine.
//
// Threading contract: one thread (the one that made the pool) calls run and
// forEach, one call at a time. The task runs once on every thread of the pool,
// the caller being worker 0; run returns when every worker has returned from it,
// so whatever the workers wrote is visible to the caller afterwards and whatever
// the caller wrote before the call is visible to the workers.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vorla {

class SortPool {
  public:
    explicit SortPool(int threads);
    ~SortPool();
    SortPool(const SortPool&) = delete;
    SortPool& operator=(const SortPool&) = delete;

    int threads() const { return static_cast<int>(helpers_.size()) + 1; }

    // Runs task(worker) on every thread, worker 0 on the caller.
    void run(const std::function<void(int worker)>& task);
    // The same on workers 0 .. workers - 1 only; the others are not waited for.
    void run(const std::function<void(int worker)>& task, int workers);

    // Calls body(index, worker) once for each index in 0 .. count - 1, the indices
    // handed out in chunks of `chunk` to whichever worker is free.
    void forEach(int64_t count, int64_t chunk,
                 const std::function<void(int64_t index, int worker)>& body);

  private:
    void helperLoop(int worker);

    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    // Guarded by mutex_.
    const std::function<void(int)>* task_ = nullptr;
    uint64_t generation_ = 0;
    int workers_ = 0;
    int running_ = 0;
    bool stopping_ = false;
};

// Runs body(index, worker) for every index, on the pool when there is one and on the
// calling thread (worker 0) otherwise.
void forEachIndex(SortPool* pool, int64_t count, int64_t chunk,
                  const std::function<void(int64_t index, int worker)>& body);

}  // namespace vorla
