/*
 * Tests how a notification posted to a center reaches its observers. An observer added with a null
 * queue runs inside the post call, on the posting thread, while one added with a queue has its
 * call handed to that queue and may run after post has returned. The tests record calls in local
 * variables that the observers capture by reference, so each test removes its observers or waits
 * for queued work before those variables go away. The last two tests change the observer list from
 * inside a running callback.
 */
#include "platform/system/NotificationCenter.h"

#include "platform/dispatch/DispatchQueue.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vorla {
namespace {

using test::waitUntil;

TEST(NotificationCenter, SyncObserversRunOnThePostingThreadBeforePostReturns) {
    NotificationCenter center;
    std::vector<QString> seen;
    std::thread::id ranOn;
    QVariantMap info;
    auto scroll = center.addObserver("AppEventScrollWheel", nullptr, [&](const Notification& n) {
        ranOn = std::this_thread::get_id();
        info = n.userInfo;
        seen.push_back("scroll:" + n.name);
    });
    auto all = center.addObserver("", nullptr,
                                  [&](const Notification& n) { seen.push_back("all:" + n.name); });
    // Posting from a second thread tells the poster's thread apart from the one that registered
    // the observers. The vector needs no lock, since it is read here only after the join.
    std::thread poster([&] {
        center.post("AppEventScrollWheel",
                    {{"flags", 1}, {"scrollingDeltaX", -10}, {"scrollingDeltaY", 2.5}});
        // Both observers have run once post returns, on this thread.
        EXPECT_EQ(seen.size(), 2u);
        EXPECT_EQ(ranOn, std::this_thread::get_id());
        center.post("AppEventFlagsChanged", {{"flags", 4}});
    });
    poster.join();
    EXPECT_EQ(seen, (std::vector<QString>{"scroll:AppEventScrollWheel", "all:AppEventScrollWheel",
                                          "all:AppEventFlagsChanged"}));
    // The scroll observer does not hear the second post, so info still holds the first one's
    // values, with flags 1 and not 4.
    EXPECT_EQ(info.value("flags").toInt(), 1);
    EXPECT_EQ(info.value("scrollingDeltaX").toInt(), -10);
    EXPECT_EQ(info.value("scrollingDeltaY").toDouble(), 2.5);
    center.removeObserver(scroll);
    center.removeObserver(all);
}

TEST(NotificationCenter, QueueObserversRunOnTheirQueue) {
    NotificationCenter center;
    auto serial = DispatchQueue::makeSerial("org.vorla.test.observer");
    std::atomic<int> onMain{0};
    std::atomic<int> onSerial{0};
    std::atomic<bool> wrongThread{false};
    auto mainObserver = center.addObserver(
        "AppEventFlagsChanged", &DispatchQueue::main(), [&](const Notification& n) {
            if (!DispatchQueue::isMainThread() || n.userInfo.value("flags").toInt() != 8)
                wrongThread = true;
            // The count goes up last, so once the wait below sees it, any wrongThread mark from
            // this call is already set.
            onMain++;
        });
    auto serialObserver =
        center.addObserver("AppEventFlagsChanged", serial.get(), [&](const Notification&) {
            if (DispatchQueue::isMainThread())
                wrongThread = true;
            onSerial++;
        });
    std::thread poster([&] { center.post("AppEventFlagsChanged", {{"flags", 8}}); });
    poster.join();
    EXPECT_TRUE(waitUntil([&] { return onMain == 1 && onSerial == 1; }));
    EXPECT_FALSE(wrongThread);
    center.removeObserver(mainObserver);
    center.removeObserver(serialObserver);
    // An empty block run synchronously on the serial queue returns only after the work queued
    // before it, so no observer call still uses the locals.
    serial->sync([] {});
}

TEST(NotificationCenter, AnObserverRemovedDuringAPostIsNotCalledAfterwards) {
    NotificationCenter center;
    int selfCalls = 0;
    int victimCalls = 0;
    int queuedCalls = 0;
    // The tokens are declared ahead of the observers because the second callback needs all three,
    // the last of which is assigned after that callback is registered.
    NotificationCenter::ObserverToken self;
    NotificationCenter::ObserverToken victim;
    NotificationCenter::ObserverToken queued;
    // The queued observer comes first, so its delivery is on the main queue
    // when the next observer removes it, itself and the victim after it.
    queued = center.addObserver("n", &DispatchQueue::main(),
                                [&](const Notification&) { ++queuedCalls; });
    self = center.addObserver("n", nullptr, [&](const Notification&) {
        ++selfCalls;
        center.removeObserver(self);
        center.removeObserver(victim);
        center.removeObserver(queued);
    });
    victim = center.addObserver("n", nullptr, [&](const Notification&) { ++victimCalls; });
    center.post("n");
    center.post("n");
    bool drained = false;
    // This block queues behind the delivery from the first post. Once it has run, that delivery
    // has had its turn, so a count of 0 means it was dropped and not merely late.
    DispatchQueue::main().async([&] { drained = true; });
    ASSERT_TRUE(waitUntil([&] { return drained; }));
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(victimCalls, 0);
    EXPECT_EQ(queuedCalls, 0);
}

TEST(NotificationCenter, AnObserverMayPostAndAddWithoutDeadlock) {
    NotificationCenter center;
    std::vector<QString> seen;
    std::vector<NotificationCenter::ObserverToken> tokens;
    tokens.push_back(center.addObserver("first", nullptr, [&](const Notification&) {
        seen.push_back("first");
        tokens.push_back(center.addObserver("second", nullptr,
                                            [&](const Notification&) { seen.push_back("late"); }));
        // The nested post runs to its end here, reaching the observer registered before the first
        // post and then the one just added, which gives first, second, late.
        center.post("second");
    }));
    tokens.push_back(center.addObserver("second", nullptr,
                                        [&](const Notification&) { seen.push_back("second"); }));
    center.post("first");
    EXPECT_EQ(seen, (std::vector<QString>{"first", "second", "late"}));
    for (const auto& token : tokens)
        center.removeObserver(token);
    seen.clear();
    center.post("first");
    center.post("second");
    EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace vorla
