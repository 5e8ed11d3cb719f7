#pragma once
// The threads on which a feature pass computes several records at once: up
// to a fixed number of workers, started as computations come, each taking
// one record's computation from its start to its end (decode, network,
// descriptor), so that the photos of one pass use every core. The pass hands
// over one computation at a time and waits while every worker is busy, so no
// more photos are decoded at once than there are workers. With one worker
// nothing is handed over: each computation runs on the pass's own thread, as
// when records are computed one at a time.
//
// Threads: made, fed (run, finish) and destroyed on the pass's thread; a
// handed-over computation runs on one of the workers and must only touch
// what is safe from any thread. The destructor waits for the computations
// handed over and stops the workers.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vorla {

class FeatureWorkers {
  public:
    explicit FeatureWorkers(std::size_t count);
    ~FeatureWorkers();
    FeatureWorkers(const FeatureWorkers&) = delete;
    FeatureWorkers& operator=(const FeatureWorkers&) = delete;

    // Runs `computation` on a worker once one is free (with one worker, on
    // the calling thread before returning).
    void run(std::function<void()> computation);
    // Waits until every computation handed over so far has ended.
    void finish();

  private:
    void work();

    const std::size_t count_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> waiting_;  // guarded by mutex_
    std::size_t busy_ = 0;                       // guarded by mutex_
    bool stopping_ = false;                      // guarded by mutex_
    std::vector<std::thread> workers_;           // started and joined on the pass's thread
};

}  // namespace vorla
