#pragma once
// The clock behind `DispatchQueue::asyncAfter`: one thread that sleeps until
// the earliest deadline and then hands each due block to its queue with
// `async`. Blocks with the same deadline go in the order scheduled.
//
// Threading contract: `schedule` from any thread; one mutex guards the list;
// blocks are handed over without it held.

#include "DispatchQueue.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace vorla {

class DispatchAfterTimer {
  public:
    // Never destroyed, like the pool.
    static DispatchAfterTimer& shared();

    // `keep` holds the queue alive until the block is handed over; it may be
    // null for queues that live for the whole run.
    void schedule(double seconds, DispatchQueue* queue, std::shared_ptr<DispatchQueue> keep,
                  DispatchQueue::Block block);

  private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        DispatchQueue* queue;
        std::shared_ptr<DispatchQueue> keep;
        DispatchQueue::Block block;
    };

    DispatchAfterTimer() = default;
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::pair<Clock::time_point, std::uint64_t>, Entry> entries_;
    std::uint64_t nextSequence_ = 0;
    bool started_ = false;
};

}  // namespace vorla
