// Work held until a window's first frame: it runs once, after the window's
// first paint, and never for a window destroyed before it painted.
#include "platform/ui/FirstFrame.h"

#include "TestSupport.h"

#include <QEvent>
#include <QWidget>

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

TEST(FirstFrame, WorkForAWindowDestroyedFirstNeverRuns) {
    bool ran = false;
    {
        auto window = std::make_unique<CountingWindow>();
        runAfterFirstFrame(window.get(), [&] { ran = true; });
    }
    // A window destroyed after its paint but before the queued work.
    auto painted = std::make_unique<CountingWindow>();
    runAfterFirstFrame(painted.get(), [&] { ran = true; });
    painted->show();
    painted->repaint();
    painted.reset();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace vorla
