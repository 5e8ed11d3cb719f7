#pragma once
// Dispatch queues: the main queue (the Qt event loop of the main thread), the
// global concurrent queues by quality of service, and serial queues.
//
// Threading contract:
// - Every queue may be used from any thread.
// - The main queue runs its blocks on the main thread, in the order they were
//   queued; `sync` on the main queue called from the main thread runs the
//   block inline, so it never deadlocks there.
// - A serial queue runs its blocks one at a time, in the order queued, on a
//   pool thread, `sync` blocks included (they run after every block queued
//   before them). `sync` on a serial queue from one of its own blocks is a
//   programming error; rather than deadlock, it runs the block inline and
//   warns.
// - Global queues run blocks concurrently on a shared pool. The pool keeps
//   about one running thread per core and adds threads while blocks wait (on a
//   `DispatchSemaphore` or in `sync`), so many waiting blocks never starve the
//   others. The pool is `DispatchPool` (DispatchPool.h). `sync` on a global
//   queue runs the block on the calling thread.
// - `asyncAfter` keeps a serial queue alive until the block is on it.
// - A block on the main queue needs the application object; one queued before
//   it exists is dropped with a warning, and one still queued when the event
//   loop ends never runs (so a `sync` to main at that point never returns).

#include "DispatchWorkItem.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace vorla {

enum class DispatchQoS { background, utility, defaultQoS, userInitiated, userInteractive };

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
  public:
    using Block = std::function<void()>;

    virtual ~DispatchQueue() = default;

    static DispatchQueue& main();
    static DispatchQueue& global(DispatchQoS qos = DispatchQoS::defaultQoS);
    static std::shared_ptr<DispatchQueue> makeSerial(std::string label,
                                                     DispatchQoS qos = DispatchQoS::defaultQoS);

    // True when the calling thread is the main thread.
    static bool isMainThread();
    // On the main thread, runs the main-queue blocks queued so far; elsewhere
    // does nothing. For a main-thread caller that waits for a thread which
    // may itself be waiting in a `sync` to main.
    static void runQueuedMainBlocks();

    const std::string& label() const { return label_; }

    // An empty block is ignored.
    virtual void async(Block block) = 0;
    // Runs the item unless it has been cancelled before it starts.
    void async(const std::shared_ptr<DispatchWorkItem>& item);
    // Runs `block` after `seconds` (at once when not positive), on this queue.
    void asyncAfter(double seconds, Block block);
    void asyncAfter(double seconds, const std::shared_ptr<DispatchWorkItem>& item);
    // Runs `block` on this queue and returns when it has run.
    virtual void sync(const Block& block) = 0;

    // `sync` that hands back the block's result.
    template <class F>
    auto syncResult(F&& f) -> std::invoke_result_t<F> {
        using R = std::invoke_result_t<F>;
        if constexpr (std::is_void_v<R>) {
            sync([&] { f(); });
        } else {
            std::optional<R> result;
            sync([&] { result.emplace(f()); });
            return std::move(*result);
        }
    }

  protected:
    explicit DispatchQueue(std::string label) : label_(std::move(label)) {}

  private:
    std::string label_;
};

}  // namespace vorla
