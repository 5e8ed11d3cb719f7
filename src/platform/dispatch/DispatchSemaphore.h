#pragma once
// A counting semaphore with an initial value. A thread that waits here lets the
// global pool start another thread meanwhile, so blocks waiting on each other
// through semaphores cannot starve the pool. Safe from any thread; a waiter
// may destroy the semaphore as soon as its wait has returned.

#include <condition_variable>
#include <mutex>

namespace vorla {

class DispatchSemaphore {
  public:
    explicit DispatchSemaphore(long value = 0) : value_(value) {}
    DispatchSemaphore(const DispatchSemaphore&) = delete;
    DispatchSemaphore& operator=(const DispatchSemaphore&) = delete;

    void signal();
    void wait();
    // Waits at most `seconds`; returns false when the time ran out first.
    bool wait(double seconds);

  private:
    std::mutex mutex_;
    std::condition_variable condition_;
    long value_;
};

}  // namespace vorla
