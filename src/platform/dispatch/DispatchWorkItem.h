#pragma once
// A block that can be cancelled. A cancelled item that has not started never
// runs; the running block can ask `isCancelled` to stop early. Cancelling and
// asking are safe from any thread.

#include <atomic>
#include <functional>

namespace vorla {

class DispatchWorkItem {
  public:
    explicit DispatchWorkItem(std::function<void()> block) : block_(std::move(block)) {}

    void cancel() { cancelled_.store(true, std::memory_order_release); }
    bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }

    // Runs the block now, on the calling thread, unless the item is cancelled.
    void perform() {
        if (!isCancelled() && block_)
            block_();
    }

  private:
    std::function<void()> block_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace vorla
