#include "DispatchPool.h"

#include "UsableCores.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

namespace vorla {

namespace {

thread_local DispatchPool* currentPool = nullptr;
thread_local int blockingDepth = 0;

int levelOf(DispatchQoS qos) {
    return std::clamp(static_cast<int>(qos), 0, 4);
}

}  // namespace

struct DispatchPool::Worker {
    std::condition_variable wake;
    bool woken = false;
};

DispatchPool& DispatchPool::shared() {
    // Leaked on purpose: detached pool threads may still run blocks while the
    // program's statics are torn down at exit.
    static DispatchPool* pool = new DispatchPool(usableCores(), 64);
    return *pool;
}

DispatchPool::DispatchPool(int targetThreads, int maxThreads, double idleTimeoutSeconds)
    : targetThreads_(std::max(1, targetThreads)),
      maxThreads_(std::max(targetThreads_, maxThreads)),
      idleTimeout_(idleTimeoutSeconds) {}

DispatchPool::~DispatchPool() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    while (!idleWorkers_.empty())
        wakeOrStartThread();
    allEnded_.wait(lock, [this] { return threads_ == 0; });
}

void DispatchPool::submit(DispatchQoS qos, Task task) {
    if (!task)
        return;
    std::lock_guard lock(mutex_);
    tasks_[levelOf(qos)].push_back(std::move(task));
    ++queued_;
    if (running_ < targetThreads_)
        wakeOrStartThread();
}

DispatchPool::Statistics DispatchPool::statistics() const {
    std::lock_guard lock(mutex_);
    Statistics s;
    s.threads = threads_;
    s.running = running_;
    s.idle = static_cast<int>(idleWorkers_.size());
    s.blocked = blocked_;
    s.queued = queued_;
    return s;
}

// Called with the mutex held. The woken or new thread counts as running from
// here on, so that the next submit sees it and does not wake yet another.
void DispatchPool::wakeOrStartThread() {
    if (!idleWorkers_.empty()) {
        // The most recently idle thread first: the others stay idle and end.
        Worker* worker = idleWorkers_.back();
        idleWorkers_.pop_back();
        worker->woken = true;
        ++running_;
        worker->wake.notify_one();
        return;
    }
    if (stopping_ || threads_ >= maxThreads_)
        return;
    ++threads_;
    ++running_;
    try {
        std::thread([this] { workerMain(); }).detach();
    } catch (const std::system_error&) {
        // Out of threads: the task stays queued for the threads there are.
        --threads_;
        --running_;
    }
}

bool DispatchPool::takeTask(Task& task) {
    for (int level = levelCount - 1; level >= 0; --level) {
        auto& list = tasks_[level];
        if (list.empty())
            continue;
        task = std::move(list.front());
        list.pop_front();
        --queued_;
        return true;
    }
    return false;
}

void DispatchPool::workerMain() {
    pthread_setname_np(pthread_self(), "vorla-pool");
    currentPool = this;
    Worker self;
    std::unique_lock lock(mutex_);
    for (;;) {
        Task task;
        // A thread over the target (one that came back from a wait while
        // another took its place) goes idle instead of taking more work.
        if ((running_ <= targetThreads_ || stopping_) && takeTask(task)) {
            lock.unlock();
            task();
            // The block's captures may submit or take this mutex when they
            // go, so they go before the lock is taken again.
            task = nullptr;
            lock.lock();
            continue;
        }
        --running_;
        if (stopping_)
            break;
        idleWorkers_.push_back(&self);
        auto timeout = std::chrono::duration<double>(idleTimeout_);
        bool woken = self.wake.wait_for(lock, timeout, [&] { return self.woken; });
        if (!woken) {
            idleWorkers_.erase(std::find(idleWorkers_.begin(), idleWorkers_.end(), &self));
            break;
        }
        self.woken = false;
    }
    --threads_;
    if (threads_ == 0)
        allEnded_.notify_all();
}

void DispatchPool::enterBlocking() {
    std::lock_guard lock(mutex_);
    --running_;
    ++blocked_;
    if (queued_ > 0 && running_ < targetThreads_)
        wakeOrStartThread();
}

void DispatchPool::leaveBlocking() {
    std::lock_guard lock(mutex_);
    ++running_;
    --blocked_;
}

DispatchPool::BlockingScope::BlockingScope() : pool_(currentPool) {
    if (pool_ && blockingDepth++ == 0)
        pool_->enterBlocking();
}

DispatchPool::BlockingScope::~BlockingScope() {
    if (pool_ && --blockingDepth == 0)
        pool_->leaveBlocking();
}

}  // namespace vorla
