// The change intake: changes queued while a pass runs and replayed in order,
// the race at the replay's last test, the full pass after a reset, the wait
// behind a map rebuild, and a busy main thread.

#include "LibraryTestSupport.h"

#include <QElapsedTimer>
#include <QFile>

namespace vorla {
namespace {

using Step = LibraryProcessor::PassStep;
using test::MediaFixtures;
using test::TemporaryLibrary;

class ChangeIntake : public test::LibraryFixture {
  protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        ASSERT_TRUE(MediaFixtures::writeJpeg(library.path("a.jpg")));
        library.open();
        observe();
        processor.setStepHook([this](Step step) {
            if (step == Step::started)
                ++passes;
            std::function<void(Step)> hook;
            {
                std::lock_guard lock(hookMutex);
                hook = onStep;
            }
            if (hook)
                hook(step);
        });
    }
    void setOnStep(std::function<void(Step)> hook) {
        std::lock_guard lock(hookMutex);
        onStep = std::move(hook);
    }
    void writeNew(const QString& name) { ASSERT_TRUE(writePhoto(name)); }
    // From the pass's thread: rescans and waits until the change was delivered.
    void deliverNow() {
        library.library->rescan();
        EXPECT_TRUE(library.library->waitUntilIdle());
    }

    std::mutex hookMutex;
    std::function<void(Step)> onStep;
    std::atomic<int> passes{0};
};

TEST_F(ChangeIntake, ChangesDuringThePassAreReplayedInOrderBeforeTheMap) {
    setOnStep([&](Step step) {
        if (step != Step::photosFetched)
            return;
        setOnStep({});
        // Added, then removed again: replayed the other way round, x would
        // keep a record.
        writeNew("x.jpg");
        deliverNow();
        ASSERT_TRUE(QFile::remove(library.path("x.jpg")));
        deliverNow();
        EXPECT_EQ(processor.queuedChangeCount(), 2u);
        EXPECT_EQ(screen.mapUpdateCount(), 0);
    });
    const int computedBefore = computedTotal();
    pass();
    EXPECT_EQ(processor.store()->imageInfos().size(), 1);
    EXPECT_EQ(computedTotal(), computedBefore + 2);  // a.jpg and, once, x.jpg
    EXPECT_EQ(screen.mapUpdateCount(), 1);           // the replay left the map to the pass
    EXPECT_EQ(processor.queuedChangeCount(), 0u);

    // After the pass a change is analysed at once and updates the map.
    addPhotos({{"y.jpg", std::nullopt}});
    EXPECT_EQ(computedCount("y.jpg"), 1);
    EXPECT_EQ(screen.mapUpdateCount(), 2);
}

TEST_F(ChangeIntake, AChangeAtTheLastTestOfTheReplayIsAnalysedExactlyOnce) {
    pass();
    // Three ways for the change to meet the last test: delivered before it
    // (replayed), or racing it from the notification thread, many times over.
    for (int i = 0; i < 24; ++i) {
        const QString name = QStringLiteral("race%1.jpg").arg(i);
        const bool before = i % 3 == 0;
        setOnStep([&, name, before](Step step) {
            if (step != Step::replayTest || processor.queuedChangeCount() != 0)
                return;
            setOnStep({});
            writeNew(name);
            if (before)
                deliverNow();
            else
                library.library->rescan();
        });
        pass();
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(recordOf(name));
        EXPECT_EQ(computedCount(name), 1);
        EXPECT_EQ(processor.queuedChangeCount(), 0u);
        EXPECT_FALSE(processor.enqueueChanges());
    }
}

TEST_F(ChangeIntake, AResetGivesExactlyOneFullPassAndNoRefresh) {
    test::FakeFilter filter;
    screen.stack = {&filter};
    pass();
    ASSERT_EQ(passes, 1);
    library.library->resetLibrary();
    settleProcessor();
    EXPECT_EQ(passes, 2);
    EXPECT_TRUE(filter.calls.empty());
}

TEST_F(ChangeIntake, TheAccessMessageGoesWithTheNextChange) {
    pass();
    processor.accessIsDenied = true;
    const int before = screen.box.dismissals;
    addPhotos({{"b.jpg", std::nullopt}});
    EXPECT_FALSE(processor.accessIsDenied);
    EXPECT_GT(screen.box.dismissals, before);
}

TEST_F(ChangeIntake, AChangeDuringAMapRebuildWaitsThenUpdatesTheMap) {
    pass();
    const int updates = screen.mapUpdateCount();
    test::SemaphoreHolder rebuild(processor.processLibrarySemaphore());
    writeNew("b.jpg");
    library.library->rescan();
    // The notification thread waits behind the rebuild.
    EXPECT_FALSE(test::waitUntil([&] { return library.library->waitUntilIdle(0); }, 500));
    EXPECT_EQ(computedCount("b.jpg"), 0);
    rebuild.release();
    settleProcessor();
    EXPECT_EQ(computedCount("b.jpg"), 1);
    EXPECT_EQ(screen.mapUpdateCount(), updates + 1);
}

TEST_F(ChangeIntake, ABusyMainThreadSlowsButNeverBlocksTheWork) {
    // The main queue keeps getting blocks that each hold it for 20 ms.
    std::atomic<bool> busy{true};
    std::atomic<bool> hogging{true};
    std::function<void()> hog = [&] {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20) {
        }
        if (busy)
            DispatchQueue::main().async(hog);
        else
            hogging = false;
    };
    DispatchQueue::main().async(hog);
    pass();
    for (int i = 0; i < 3; ++i)
        writeNew(QStringLiteral("busy%1.jpg").arg(i));
    library.library->rescan();
    settleProcessor();
    ASSERT_TRUE(QFile::remove(library.path("busy0.jpg")));
    library.library->rescan();
    settleProcessor();
    busy = false;
    ASSERT_TRUE(test::waitUntil([&] { return !hogging; }));
    EXPECT_EQ(processor.store()->imageInfos().size(), 3);
    EXPECT_EQ(computedCount("busy1.jpg"), 1);
}

}  // namespace
}  // namespace vorla
