/*
 * Keeps pending blocks in a map ordered by deadline, which callers fill through `schedule` and one
 * detached thread drains in `run`. The first `schedule` starts that thread; later ones wake it
 * only when their deadline becomes the earliest. Due entries move to a local list under the mutex
 * and go to their queues after it is released.
 */
#include "DispatchAfterTimer.h"

#include <pthread.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace vorla {

DispatchAfterTimer& DispatchAfterTimer::shared() {
    static auto* timer = new DispatchAfterTimer;
    return *timer;
}

void DispatchAfterTimer::schedule(double seconds, DispatchQueue* queue,
                                  std::shared_ptr<DispatchQueue> keep, DispatchQueue::Block block) {
    // Beyond about thirty years the deadline would overflow the clock; such a
    // block never runs in practice either way.
    constexpr double longest = 1e9;
    auto delay = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(std::min(seconds, longest)));
    std::lock_guard lock(mutex_);
    // The sequence number keeps keys unique: (t, 4) and (t, 5) both stay, where `emplace` on t
    // alone would drop the second block.
    auto key = std::make_pair(Clock::now() + delay, nextSequence_++);
    bool earliest = entries_.empty() || key < entries_.begin()->first;
    entries_.emplace(key, Entry{queue, std::move(keep), std::move(block)});
    if (!started_) {
        started_ = true;
        std::thread([this] { run(); }).detach();
    } else if (earliest) {
        changed_.notify_one();
    }
}

void DispatchAfterTimer::run() {
    pthread_setname_np(pthread_self(), "vorla-after");
    std::unique_lock lock(mutex_);
    std::vector<Entry> due;
    for (;;) {
        if (entries_.empty()) {
            changed_.wait(lock);
            continue;
        }
        auto now = Clock::now();
        auto first = entries_.begin()->first.first;
        if (first > now) {
            // May return early, for a new earliest entry or spuriously, so the loop reads the map
            // again.
            changed_.wait_until(lock, first);
            continue;
        }
        while (!entries_.empty() && entries_.begin()->first.first <= now) {
            due.push_back(std::move(entries_.begin()->second));
            entries_.erase(entries_.begin());
        }
        lock.unlock();
        for (Entry& entry : due)
            entry.queue->async(std::move(entry.block));
        // Releases the `keep` references before relocking, as one may be the last and destroy its
        // queue.
        due.clear();
        lock.lock();
    }
}

}  // namespace vorla
