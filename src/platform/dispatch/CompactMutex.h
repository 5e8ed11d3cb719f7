#pragma once
// A mutex of one 32-bit word, for objects that exist by the hundred
// thousand (a record per photo): std::mutex takes 40 bytes. It locks and
// unlocks as std::mutex does (BasicLockable and Lockable, so lock_guard and
// unique_lock take it); a thread that finds it locked sleeps in the kernel
// until it is unlocked. Not recursive, not fair.
//
// Threading contract: any thread; unlock only on the thread that locked.

#include <atomic>
#include <cstdint>

namespace vorla {

class CompactMutex {
  public:
    CompactMutex() noexcept = default;
    CompactMutex(const CompactMutex&) = delete;
    CompactMutex& operator=(const CompactMutex&) = delete;

    void lock() noexcept {
        std::uint32_t expected = unlocked;
        if (state_.compare_exchange_strong(expected, locked, std::memory_order_acquire,
                                           std::memory_order_relaxed))
            return;
        // Marked as waited for before sleeping, so that the unlock wakes a
        // sleeper; a thread that takes it here keeps the mark, as another may
        // still sleep.
        while (state_.exchange(contended, std::memory_order_acquire) != unlocked)
            state_.wait(contended, std::memory_order_relaxed);
    }
    bool try_lock() noexcept {
        std::uint32_t expected = unlocked;
        return state_.compare_exchange_strong(expected, locked, std::memory_order_acquire,
                                              std::memory_order_relaxed);
    }
    void unlock() noexcept {
        if (state_.exchange(unlocked, std::memory_order_release) == contended)
            state_.notify_one();
    }

  private:
    static constexpr std::uint32_t unlocked = 0;
    static constexpr std::uint32_t locked = 1;     // and nobody waits
    static constexpr std::uint32_t contended = 2;  // and someone may wait
    std::atomic<std::uint32_t> state_{unlocked};
};

static_assert(sizeof(CompactMutex) == 4);

}  // namespace vorla
