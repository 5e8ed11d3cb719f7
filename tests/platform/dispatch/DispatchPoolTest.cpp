#include "platform/dispatch/DispatchPool.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSemaphore.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace vorla {
namespace {

using test::waitUntil;

enum class WaitKind { semaphore, serialSync, mainSync };

struct StarvationCase {
    const char* name;
    WaitKind kind;
};

class GlobalQueueStarvation : public ::testing::TestWithParam<StarvationCase> {};

// More blocks than the pool has running threads wait at once; the block that
// releases them is queued last, at the lowest quality of service, so it starts
// only after every waiter has taken a thread, and it must still get one.
TEST_P(GlobalQueueStarvation, WaitingBlocksDoNotStarveTheOneThatReleasesThem) {
    DispatchPool& pool = DispatchPool::shared();
    const WaitKind kind = GetParam().kind;
    const int waiters = 3 * pool.targetThreads() + 4;
    ASSERT_LT(waiters, pool.maxThreads());
    DispatchSemaphore release(0);
    DispatchSemaphore released(0);
    // For the sync kinds the queue waited on is held until the release: the
    // gate queue by its first block, the main queue by this thread waiting
    // below without running the event loop.
    auto gateQueue = DispatchQueue::makeSerial("org.vorla.test.gate");
    if (kind == WaitKind::serialSync)
        gateQueue->async([&] { release.wait(); });
    std::atomic<int> finished{0};
    for (int i = 0; i < waiters; ++i) {
        DispatchQueue::global().async([&, kind] {
            if (kind == WaitKind::semaphore)
                release.wait();
            if (kind == WaitKind::serialSync)
                gateQueue->sync([] {});
            if (kind == WaitKind::mainSync)
                DispatchQueue::main().sync([] {});
            finished++;
        });
    }
    DispatchQueue::global(DispatchQoS::background).async([&, kind] {
        int signalCount = kind == WaitKind::semaphore ? waiters : 1;
        for (int i = 0; i < signalCount; ++i)
            release.signal();
        released.signal();
    });
    EXPECT_TRUE(released.wait(20.0)) << "the releasing block never ran";
    EXPECT_TRUE(waitUntil([&] { return finished == waiters; }, 20000))
        << finished << " of " << waiters << " finished";
    EXPECT_LE(pool.statistics().threads, pool.maxThreads());
}

INSTANTIATE_TEST_SUITE_P(Kinds, GlobalQueueStarvation,
                         ::testing::Values(StarvationCase{"semaphore", WaitKind::semaphore},
                                           StarvationCase{"serialSync", WaitKind::serialSync},
                                           StarvationCase{"mainSync", WaitKind::mainSync}),
                         [](const auto& info) { return std::string(info.param.name); });

// A private pool with one running thread makes the order of starts visible.
TEST(DispatchPool, StartsHigherQualityOfServiceFirstAndKeepsOrderWithinALevel) {
    DispatchPool pool(1, 4);
    std::atomic<bool> hold{true};
    std::atomic<bool> holding{false};
    std::mutex mutex;
    std::vector<std::string> order;
    // Spins instead of waiting on a semaphore, so the pool does not see it as
    // blocked and start a second thread.
    pool.submit(DispatchQoS::defaultQoS, [&] {
        holding = true;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (hold && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    });
    ASSERT_TRUE(waitUntil([&] { return holding.load(); }));
    auto record = [&](std::string name) {
        return [&, name] {
            std::lock_guard lock(mutex);
            order.push_back(name);
        };
    };
    pool.submit(DispatchQoS::background, record("background"));
    pool.submit(DispatchQoS::utility, record("utility 1"));
    pool.submit(DispatchQoS::userInteractive, record("userInteractive"));
    pool.submit(DispatchQoS::utility, record("utility 2"));
    pool.submit(DispatchQoS::userInitiated, record("userInitiated"));
    EXPECT_EQ(pool.statistics().threads, 1);
    hold = false;
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return order.size() == 5;
    }));
    EXPECT_EQ(order, (std::vector<std::string>{"userInteractive", "userInitiated", "utility 1",
                                               "utility 2", "background"}));
}

TEST(DispatchPool, GrowsWhileBlocksWaitUpToItsBoundAndRetiresIdleThreads) {
    DispatchPool pool(2, 6, 0.05);
    DispatchSemaphore release(0);
    std::atomic<int> finished{0};
    constexpr int blocks = 10;
    for (int i = 0; i < blocks; ++i) {
        pool.submit(DispatchQoS::defaultQoS, [&] {
            release.wait();
            finished++;
        });
    }
    EXPECT_TRUE(waitUntil([&] { return pool.statistics().blocked == 6; }));
    auto full = pool.statistics();
    EXPECT_EQ(full.threads, 6);
    EXPECT_EQ(full.queued, static_cast<size_t>(blocks - 6));
    for (int i = 0; i < blocks; ++i)
        release.signal();
    ASSERT_TRUE(waitUntil([&] { return finished == blocks; }));
    EXPECT_TRUE(waitUntil([&] { return pool.statistics().threads == 0; }));
}

TEST(DispatchPool, RunsEveryQueuedTaskBeforeItIsDestroyed) {
    std::atomic<int> ran{0};
    {
        DispatchPool pool(2, 2);
        for (int i = 0; i < 500; ++i)
            pool.submit(DispatchQoS::utility, [&] { ran++; });
    }
    EXPECT_EQ(ran, 500);
}

}  // namespace
}  // namespace vorla
