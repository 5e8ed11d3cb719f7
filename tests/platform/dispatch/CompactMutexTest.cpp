// The one-word mutex of the records: turns taken by many threads, none lost
// and none left asleep, and try_lock while it is held.

#include "platform/dispatch/CompactMutex.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace vorla {
namespace {

TEST(CompactMutex, ManyThreadsTakeTurnsAndNoTurnIsLost) {
    CompactMutex mutex;
    long long total = 0;  // guarded by mutex
    constexpr int threads = 8;
    constexpr int rounds = 20000;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                std::lock_guard lock(mutex);
                ++total;
            }
        });
    // Every thread ends: a sleeper is woken by the unlock that follows it.
    for (std::thread& thread : pool)
        thread.join();
    std::lock_guard lock(mutex);
    EXPECT_EQ(total, static_cast<long long>(threads) * rounds);
}

TEST(CompactMutex, TryLockFailsWhileItIsHeldAndSucceedsOnceLetGo) {
    CompactMutex mutex;
    mutex.lock();
    EXPECT_FALSE(mutex.try_lock());
    bool tookIt = true;
    std::thread other([&] { tookIt = mutex.try_lock(); });
    other.join();
    EXPECT_FALSE(tookIt);
    mutex.unlock();
    std::thread later([&] {
        std::unique_lock lock(mutex);
        tookIt = lock.owns_lock();
    });
    later.join();
    EXPECT_TRUE(tookIt);
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
}

}  // namespace
}  // namespace vorla
