/*
 * Runs blocks on serial, main and global queues and checks their order, their thread and what
 * cancelling does to a work item. The blocks write into locals of the test captured by reference,
 * so a test has to see them finish before it returns. On a serial queue a later sync gives that
 * certainty; elsewhere waitUntil polls a flag or a count. Blocks for the main queue run while
 * waitUntil waits on the main thread, so a plain join or semaphore there would leave them unrun.
 */
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/dispatch/DispatchWorkItem.h"

#include "TestSupport.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace vorla {
namespace {

using test::waitUntil;

TEST(SerialQueue, RunsBlocksInOrderOneAtATime) {
    // Blocks come from several threads at once; each thread's blocks must keep
    // their order and no two blocks may overlap.
    auto queue = DispatchQueue::makeSerial("org.vorla.test.serial");
    EXPECT_EQ(queue->label(), "org.vorla.test.serial");
    constexpr int producers = 4;
    constexpr int perProducer = 250;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::vector<int>> seen(producers);  // touched only by the queue's blocks
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < perProducer; ++i) {
                // p and i are copied because the loops move on before the block runs. The rest may
                // go by reference: the sync below returns after the last block.
                queue->async([&, p, i] {
                    // fetch_add returns the value before the addition, so anything but 0 means
                    // another block is still between its add and its subtract.
                    if (inside.fetch_add(1) != 0)
                        overlapped = true;
                    seen[p].push_back(i);
                    std::this_thread::yield();
                    inside.fetch_sub(1);
                });
            }
        });
    }
    // The producers must have queued all 4 x 250 = 1000 blocks before the sync is queued, or it
    // could come ahead of some of them.
    for (auto& t : threads)
        t.join();
    // sync comes after every block queued before it.
    int total = queue->syncResult([&] {
        int n = 0;
        for (const auto& s : seen)
            n += static_cast<int>(s.size());
        return n;
    });
    EXPECT_EQ(total, producers * perProducer);
    EXPECT_FALSE(overlapped);
    // How the four producers interleave is left open, so each one's list is checked on its own.
    for (const auto& s : seen) {
        ASSERT_EQ(s.size(), static_cast<size_t>(perProducer));
        for (int i = 0; i < perProducer; ++i)
            ASSERT_EQ(s[i], i);
    }
}

TEST(SerialQueue, KeepsRunningAfterTheLastReferenceGoes) {
    std::atomic<int> ran{0};
    {
        auto queue = DispatchQueue::makeSerial("org.vorla.test.dropped");
        for (int i = 0; i < 100; ++i)
            queue->async([&] { ran++; });
    }
    EXPECT_TRUE(waitUntil([&] { return ran == 100; }));
}

TEST(SerialQueue, SyncFromItsOwnBlockDoesNotDeadlock) {
    auto queue = DispatchQueue::makeSerial("org.vorla.test.reentrant");
    std::vector<int> order;
    // The inner sync has to run inline, between 1 and 3. Queued behind the outer block, it would
    // wait for a block that is itself waiting.
    queue->sync([&] {
        order.push_back(1);
        queue->sync([&] { order.push_back(2); });
        order.push_back(3);
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(MainQueue, SyncFromAWorkerReturnsTheResultOfABlockOnTheMainThread) {
    std::atomic<bool> done{false};
    int result = 0;
    std::thread::id blockThread;
    DispatchQueue::global(DispatchQoS::userInitiated).async([&] {
        result = DispatchQueue::main().syncResult([&] {
            blockThread = std::this_thread::get_id();
            return DispatchQueue::isMainThread() ? 42 : -1;
        });
        // Stored last: result and blockThread are plain variables, and the test reads them after
        // it has seen done as true.
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(blockThread, std::this_thread::get_id());
}

TEST(MainQueue, SyncOnTheMainThreadRunsInline) {
    ASSERT_TRUE(DispatchQueue::isMainThread());
    bool ran = false;
    // Were the block posted, nothing would run it until this test returned.
    DispatchQueue::main().sync([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(DispatchQueue::main().syncResult([] { return 7; }), 7);
}

TEST(MainQueue, AsyncRunsOnTheMainThreadInOrder) {
    std::vector<int> order;
    std::atomic<bool> offMain{false};
    std::thread producer([&] {
        for (int i = 0; i < 200; ++i) {
            DispatchQueue::main().async([&, i] {
                if (!DispatchQueue::isMainThread())
                    offMain = true;
                order.push_back(i);
            });
        }
    });
    producer.join();
    ASSERT_TRUE(waitUntil([&] { return order.size() == 200; }));
    EXPECT_FALSE(offMain);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(order[i], i);
}

TEST(GlobalQueue, RunsOffTheMainThreadAndSyncRunsInline) {
    // Starts as true so that the check below fails unless the block stored its own answer.
    std::atomic<bool> onMain{true};
    std::atomic<bool> done{false};
    DispatchQueue::global(DispatchQoS::background).async([&] {
        onMain = DispatchQueue::isMainThread();
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    EXPECT_FALSE(onMain);
    std::thread::id ranOn;
    DispatchQueue::global().sync([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(WorkItem, CancelledBeforeItStartsNeverRuns) {
    auto queue = DispatchQueue::makeSerial("org.vorla.test.items");
    DispatchSemaphore gate(0);
    queue->async([&] { gate.wait(); });  // holds the queue until the items are queued
    std::atomic<int> ranFirst{0};
    std::atomic<int> ranSecond{0};
    auto first = std::make_shared<DispatchWorkItem>([&] { ranFirst++; });
    auto second = std::make_shared<DispatchWorkItem>([&] { ranSecond++; });
    queue->async(first);
    queue->async(second);
    // The gate block still holds the queue, so the item cannot have started when it is cancelled.
    first->cancel();
    gate.signal();
    queue->sync([] {});
    EXPECT_EQ(ranFirst, 0);
    EXPECT_EQ(ranSecond, 1);
    EXPECT_TRUE(first->isCancelled());
    EXPECT_FALSE(second->isCancelled());
}

TEST(WorkItem, TheRunningBlockSeesItsCancellation) {
    DispatchSemaphore started(0);
    DispatchSemaphore cancelled(0);
    std::atomic<int> sawCancel{-1};
    std::shared_ptr<DispatchWorkItem> item;
    // The block holds item by reference, so the work item does not own itself; it is first read
    // once the item is queued, after the assignment.
    item = std::make_shared<DispatchWorkItem>([&] {
        sawCancel = item->isCancelled() ? 1 : 0;
        started.signal();
        cancelled.wait();
        sawCancel = item->isCancelled() ? 1 : 0;
    });
    DispatchQueue::global().async(item);
    ASSERT_TRUE(started.wait(10.0));
    EXPECT_EQ(sawCancel, 0);
    item->cancel();
    cancelled.signal();
    EXPECT_TRUE(waitUntil([&] { return sawCancel == 1; }));
}

}  // namespace
}  // namespace vorla
