// Work held until a window's first frame: it runs once, after the window's
// first paint, and never for a window destroyed before it painted.
#include "platform/ui/FirstFrame.h"

#include "TestSupport.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vorla {
namespace {

// Counts its own paints.
class CountingWindow : public QWidget {
  public:
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(FirstFrame, WorkRunsOnceAfterTheWindowsFirstPaint) {
    CountingWindow window;
    window.resize(200, 100);
    std::vector<int> paintsWhenRun;
    runAfterFirstFrame(&window, [&] { paintsWhenRun.push_back(window.paints); });
    // Nothing runs before the window is shown and painted.
    QCoreApplication::processEvents();
    EXPECT_TRUE(paintsWhenRun.empty());
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return !paintsWhenRun.empty(); }));
    ASSERT_EQ(paintsWhenRun.size(), 1u);
    EXPECT_GE(paintsWhenRun.front(), 1);
    // Later paints do not run it again.
    window.repaint();
    window.update();
    ASSERT_TRUE(test::waitUntil([&] { return window.paints >= 3; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(paintsWhenRun.size(), 1u);
}

TEST(FirstFrame, WorkForAWindowAlreadyOnScreenRunsWithoutAnotherPaint) {
    CountingWindow window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] {
        return window.paints >= 1 && window.windowHandle() != nullptr &&
               window.windowHandle()->isExposed();
    }));
    bool ran = false;
    runAfterFirstFrame(&window, [&] { ran = true; });
    EXPECT_TRUE(test::waitUntil([&] { return ran; }));
}

TEST(FirstFrame, WorkForAWindowDestroyedFirstNeverRuns) {
    bool ran = false;
    {
        auto window = std::make_unique<CountingWindow>();
        runAfterFirstFrame(window.get(), [&] { ran = true; });
    }
    // A window already on screen: the work is queued at once; a window
    // destroyed before that queue runs takes its work along.
    auto painted = std::make_unique<CountingWindow>();
    painted->show();
    ASSERT_TRUE(test::waitUntil([&] {
        return painted->paints >= 1 && painted->windowHandle() != nullptr &&
               painted->windowHandle()->isExposed();
    }));
    runAfterFirstFrame(painted.get(), [&] { ran = true; });
    painted.reset();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace vorla
