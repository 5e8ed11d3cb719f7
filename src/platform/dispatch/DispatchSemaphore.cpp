#include "DispatchSemaphore.h"

#include "DispatchPool.h"

#include <algorithm>
#include <chrono>

namespace vorla {

void DispatchSemaphore::signal() {
    // Notifying under the lock lets a waiter destroy the semaphore as soon as
    // it returns from `wait`, which the sync hand-overs rely on.
    std::lock_guard lock(mutex_);
    ++value_;
    condition_.notify_one();
}

void DispatchSemaphore::wait() {
    std::unique_lock lock(mutex_);
    if (value_ <= 0) {
        DispatchPool::BlockingScope blocking;
        condition_.wait(lock, [this] { return value_ > 0; });
    }
    --value_;
}

bool DispatchSemaphore::wait(double seconds) {
    std::unique_lock lock(mutex_);
    if (value_ <= 0) {
        if (!(seconds > 0))
            return false;
        constexpr double longest = 1e9;
        auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(std::min(seconds, longest)));
        DispatchPool::BlockingScope blocking;
        if (!condition_.wait_until(lock, deadline, [this] { return value_ > 0; }))
            return false;
    }
    --value_;
    return true;
}

}  // namespace vorla
