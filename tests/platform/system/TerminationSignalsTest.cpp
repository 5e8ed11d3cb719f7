/*
 * Raises real signals in the test process and checks how a TerminationSignals object takes over
 * their handlers, runs its callback and gives the handlers back. Both tests read the installed
 * handlers through handlerOf during and after the object's scope. Handlers are process-wide state,
 * so each test has to leave them as it found them.
 */
#include "platform/system/TerminationSignals.h"

#include "TestSupport.h"

#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace vorla {
namespace {

using HandlerFunction = void (*)(int);

// A null new action makes sigaction only report the current one, so looking changes nothing.
HandlerFunction handlerOf(int signal) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

TEST(TerminationSignals, EachSignalAsksOnTheMainThreadOnceThenHasItsDefault) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        int requests = 0;
        bool onMainThread = false;
        {
            TerminationSignals termination([&] {
                ++requests;
                onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            });
            // Both checks are fatal, because raising a signal that still has its default action
            // would kill the test process.
            ASSERT_TRUE(termination.isWatching());
            ASSERT_NE(handlerOf(signal), SIG_DFL);
            // Sent from another thread, as the kernel may deliver it there.
            std::thread sender([signal] { std::raise(signal); });
            sender.join();
            EXPECT_TRUE(test::waitUntil([&] { return requests > 0; }));
            EXPECT_TRUE(onMainThread);
            // A second signal of any of them would now end the process.
            for (int other : {SIGTERM, SIGINT, SIGHUP})
                EXPECT_EQ(handlerOf(other), SIG_DFL) << other;
        }
        // Counted again after the destructor has run, which must not ask a second time.
        EXPECT_EQ(requests, 1);
        EXPECT_EQ(handlerOf(signal), SIG_DFL);
    }
}

TEST(TerminationSignals, AnIgnoredSignalStaysIgnoredAndTheOldHandlersComeBack) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction saved {};
    sigaction(SIGHUP, &ignore, &saved);
    {
        TerminationSignals termination([] {});
        EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
        EXPECT_NE(handlerOf(SIGTERM), SIG_DFL);
        // Only one watcher at a time: a second leaves the signals alone.
        TerminationSignals second([] {});
        EXPECT_FALSE(second.isWatching());
    }
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    EXPECT_EQ(handlerOf(SIGTERM), SIG_DFL);
    // Without this, SIGHUP would stay ignored for later tests.
    sigaction(SIGHUP, &saved, nullptr);
}

}  // namespace
}  // namespace vorla
