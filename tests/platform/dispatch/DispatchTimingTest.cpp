/*
 * Checks delayed blocks, timers and semaphores against the steady clock. Main-queue blocks and
 * timer blocks run on the test's own thread while waitUntil waits, which is why their counters are
 * plain variables; blocks of other queues store into atomics. To show that a timer does not fire
 * again, a test schedules a later main-queue block and compares the count once that block has run.
 */
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/dispatch/DispatchTimer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace vorla {
namespace {

using test::waitUntil;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(AsyncAfter, FiresOnItsQueueNoEarlierThanAskedAndByDeadline) {
    std::vector<int> order;  // main thread only
    auto start = Clock::now();
    double firstAt = 0;
    // The later deadline is asked for first, so running the blocks in the order of asking would
    // give 2, 1.
    DispatchQueue::main().asyncAfter(0.15, [&] { order.push_back(2); });
    const double secondAskedAt = secondsSince(start);
    DispatchQueue::main().asyncAfter(0.05, [&] {
        firstAt = secondsSince(start);
        EXPECT_TRUE(DispatchQueue::isMainThread());
        order.push_back(1);
    });
    ASSERT_TRUE(waitUntil([&] { return order.size() == 2; }));
    // The deadlines decide the order: the second block's is the earlier one
    // unless asking for the first took longer than the 0.1 s between them
    // (a loaded machine under ThreadSanitizer starting the timer's thread).
    if (secondAskedAt < 0.1)
        EXPECT_EQ(order, (std::vector<int>{1, 2})) << "second asked at " << secondAskedAt << " s";
    EXPECT_GE(firstAt, 0.05);
}

TEST(AsyncAfter, KeepsASerialQueueAliveUntilTheBlockRan) {
    std::atomic<bool> ran{false};
    std::atomic<bool> onMain{true};
    {
        auto queue = DispatchQueue::makeSerial("org.vorla.test.later");
        // The handle goes at the end of this scope, so from then on the pending block has to keep
        // the queue.
        queue->asyncAfter(0.02, [&] {
            onMain = DispatchQueue::isMainThread();
            ran = true;
        });
    }
    ASSERT_TRUE(waitUntil([&] { return ran.load(); }));
    EXPECT_FALSE(onMain);
}

TEST(AsyncAfter, ACancelledWorkItemIsSkippedAndANonPositiveDelayRunsAtOnce) {
    std::atomic<int> cancelledRan{0};
    std::atomic<int> ran{0};
    auto cancelled = std::make_shared<DispatchWorkItem>([&] { cancelledRan++; });
    DispatchQueue::global().asyncAfter(0.01, cancelled);
    // Cancelled after asyncAfter took the item, so the cancellation has to be honoured later than
    // the asking.
    cancelled->cancel();
    DispatchQueue::global().asyncAfter(0.0, [&] { ran++; });
    DispatchQueue::global().asyncAfter(-1.0, [&] { ran++; });
    // A later block on the same clock shows the cancelled one's time has passed.
    DispatchQueue::global().asyncAfter(0.05, [&] { ran++; });
    // The blocks with delays 0.0, -1.0 and 0.05 make 3; the cancelled item has its own counter.
    ASSERT_TRUE(waitUntil([&] { return ran == 3; }));
    EXPECT_EQ(cancelledRan, 0);
}

TEST(DispatchTimer, RepeatsOnTheMainThreadUntilInvalidated) {
    int fired = 0;
    bool offMain = false;
    DispatchTimer timer(0.01, true, [&] {
        if (!DispatchQueue::isMainThread())
            offMain = true;
        ++fired;
    });
    EXPECT_TRUE(timer.isValid());
    ASSERT_TRUE(waitUntil([&] { return fired >= 3; }));
    timer.invalidate();
    EXPECT_FALSE(timer.isValid());
    // The count may already be above 3. This thread does not return to the event loop between
    // invalidate and here, so no firing slips in.
    int atInvalidate = fired;
    // Give it several intervals' chance to fire again.
    bool later = false;
    DispatchQueue::main().asyncAfter(0.1, [&] { later = true; });
    ASSERT_TRUE(waitUntil([&] { return later; }));
    EXPECT_EQ(fired, atInvalidate);
    EXPECT_FALSE(offMain);
}

TEST(DispatchTimer, OneShotFiresOnceAndIsThenInvalid) {
    int fired = 0;
    DispatchTimer timer(0.01, false, [&] { ++fired; });
    ASSERT_TRUE(waitUntil([&] { return fired == 1; }));
    EXPECT_FALSE(timer.isValid());
    bool later = false;
    // Ten times the interval, which leaves a timer that went on repeating time to fire again.
    DispatchQueue::main().asyncAfter(0.1, [&] { later = true; });
    ASSERT_TRUE(waitUntil([&] { return later; }));
    EXPECT_EQ(fired, 1);
}

TEST(DispatchTimer, ItsBlockMayInvalidateOrDestroyIt) {
    int destroyerFired = 0;
    std::unique_ptr<DispatchTimer> destroyer;
    // Both timers repeat, so the counts of 1 below show that the block's own reset or invalidate
    // stopped them.
    destroyer = std::make_unique<DispatchTimer>(0.01, true, [&] {
        ++destroyerFired;
        // The timer is destroyed here while its own block is still being called, so the block does
        // nothing after this.
        destroyer.reset();
    });
    int stopperFired = 0;
    std::unique_ptr<DispatchTimer> stopper;
    stopper = std::make_unique<DispatchTimer>(0.01, true, [&] {
        ++stopperFired;
        stopper->invalidate();
    });
    ASSERT_TRUE(waitUntil([&] { return !destroyer && stopperFired == 1; }));
    EXPECT_FALSE(stopper->isValid());
    bool later = false;
    DispatchQueue::main().asyncAfter(0.1, [&] { later = true; });
    ASSERT_TRUE(waitUntil([&] { return later; }));
    EXPECT_EQ(destroyerFired, 1);
    EXPECT_EQ(stopperFired, 1);
}

TEST(DispatchSemaphore, CountsItsValueAndTimesOut) {
    DispatchSemaphore two(2);
    EXPECT_TRUE(two.wait(0.0));
    EXPECT_TRUE(two.wait(1.0));
    EXPECT_FALSE(two.wait(0.0));
    auto start = Clock::now();
    // A wait that times out must not take from the value: after two such failures one signal has
    // to be enough for the wait without a time-out below, which would otherwise hang.
    EXPECT_FALSE(two.wait(0.05));
    EXPECT_GE(secondsSince(start), 0.05);
    two.signal();
    two.wait();  // returns at once: the value is 1
    EXPECT_FALSE(two.wait(0.0));
}

TEST(DispatchSemaphore, ASignalFromAnotherThreadWakesTheWaiter) {
    DispatchSemaphore semaphore(0);
    std::atomic<bool> ready{false};
    std::thread signaller([&] {
        // Set before the signal, so whoever gets past the wait finds it true.
        ready = true;
        semaphore.signal();
    });
    EXPECT_TRUE(semaphore.wait(20.0));
    signaller.join();
    EXPECT_TRUE(ready);
    // Waiting without a time-out, across a pool block.
    DispatchQueue::global().async([&] { semaphore.signal(); });
    semaphore.wait();
}

}  // namespace
}  // namespace vorla
