#include "library/FeatureWorkers.h"

namespace vorla {

FeatureWorkers::FeatureWorkers(std::size_t count) : count_(count) {}

FeatureWorkers::~FeatureWorkers() {
    finish();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void FeatureWorkers::run(std::function<void()> computation) {
    if (count_ <= 1) {
        computation();
        return;
    }
    std::unique_lock lock(mutex_);
    // Workers start as computations come: most passes find nothing to
    // compute, and a change analysis one photo or two.
    if (busy_ + waiting_.size() >= workers_.size() && workers_.size() < count_)
        workers_.emplace_back([this] { work(); });
    // A computation waits here, not in the queue: a photo is decoded only
    // once a worker is free for it, which bounds the memory of a pass.
    changed_.wait(lock, [&] { return busy_ + waiting_.size() < workers_.size(); });
    waiting_.push_back(std::move(computation));
    lock.unlock();
    changed_.notify_all();
}

void FeatureWorkers::finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return busy_ == 0 && waiting_.empty(); });
}

void FeatureWorkers::work() {
    for (;;) {
        std::function<void()> computation;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
            if (waiting_.empty())
                return;
            computation = std::move(waiting_.front());
            waiting_.pop_front();
            ++busy_;
        }
        computation();
        // Destroyed before the pass may learn that it has ended: it may hold
        // the last reference to a record or its image.
        computation = nullptr;
        {
            std::lock_guard lock(mutex_);
            --busy_;
        }
        changed_.notify_all();
    }
}

}  // namespace vorla
