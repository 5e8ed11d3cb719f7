#pragma once
// The thread pool behind the global and serial queues.
//
// The pool aims at `targetThreads` running threads (one per core for the shared
// pool). A thread that is about to block in a wait the pool knows of (a
// `DispatchSemaphore`, a `sync` on another queue) says so with a
// `BlockingScope`; while it is blocked it does not count as running, so the
// pool wakes or starts another thread for the queued tasks. Threads never
// exceed `maxThreads`; a thread idle for `idleTimeout` seconds ends.
//
// Tasks of a higher quality of service start before those of a lower one;
// tasks of one level start in the order submitted.
//
// Threading contract: every method may be called from any thread; one mutex
// guards the task lists and the counters, and no task runs under it.

#include "DispatchQueue.h"

#include <array>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace vorla {

class DispatchPool {
  public:
    using Task = std::function<void()>;

    struct Statistics {
        int threads = 0;  // started and not yet ended
        int running = 0;  // neither idle nor blocked
        int idle = 0;
        int blocked = 0;
        std::size_t queued = 0;
    };

    // The pool of the global and serial queues: about one running thread per
    // core, at most 64 threads. It is never destroyed.
    static DispatchPool& shared();

    DispatchPool(int targetThreads, int maxThreads, double idleTimeoutSeconds = 5.0);
    // Waits until every queued task has run and every thread has ended.
    ~DispatchPool();
    DispatchPool(const DispatchPool&) = delete;
    DispatchPool& operator=(const DispatchPool&) = delete;

    void submit(DispatchQoS qos, Task task);

    Statistics statistics() const;
    int targetThreads() const { return targetThreads_; }
    int maxThreads() const { return maxThreads_; }

    // Marks the calling thread as blocked for the scope's life when it is a
    // pool thread; does nothing elsewhere. Nested scopes count once.
    class BlockingScope {
      public:
        BlockingScope();
        ~BlockingScope();
        BlockingScope(const BlockingScope&) = delete;
        BlockingScope& operator=(const BlockingScope&) = delete;

      private:
        DispatchPool* pool_;
    };

  private:
    struct Worker;
    static constexpr int levelCount = 5;

    void workerMain();
    bool takeTask(Task& task);
    void wakeOrStartThread();
    void enterBlocking();
    void leaveBlocking();

    const int targetThreads_;
    const int maxThreads_;

    mutable std::mutex mutex_;
    std::condition_variable allEnded_;
    std::array<std::deque<Task>, levelCount> tasks_;
    std::size_t queued_ = 0;
    std::vector<Worker*> idleWorkers_;
    int threads_ = 0;
    int running_ = 0;
    int blocked_ = 0;
    double idleTimeout_;
    bool stopping_ = false;
};

}  // namespace vorla
