// The desktop's events as life-cycle calls: focus, minimising and hiding the
// main window, showing it again, closing it and quitting.
#include "platform/ui/ApplicationLifecycle.h"
#include "platform/ui/ApplicationWindow.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorla {
namespace {

// Keeps the calls in order, so comparing the whole list also catches extra, missing and swapped
// calls.
struct RecordingDelegate : ApplicationDelegate {
    std::vector<std::string> calls;
    void applicationDidFinishLaunching() override { calls.push_back("launched"); }
    void applicationDidBecomeActive() override { calls.push_back("active"); }
    void applicationWillResignActive() override { calls.push_back("resign"); }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }
    void applicationWillTerminate() override { calls.push_back("terminate"); }
};

using Calls = std::vector<std::string>;

class Lifecycle : public ::testing::Test {
  protected:
    // The window is watched before it is first shown. Waiting for exposure and then clearing drops
    // the launch call and whatever showing caused, so each test starts with an empty list and a
    // visible window.
    void SetUp() override {
        lifecycle.finishLaunching();
        lifecycle.watchWindow(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        delegate.calls.clear();
    }

    RecordingDelegate delegate;
    // Declared after the delegate it is given, and therefore destroyed before it.
    ApplicationLifecycle lifecycle{delegate};
    QWidget window;
};

TEST_F(Lifecycle, LaunchIsReportedOnce) {
    // SetUp has already launched once, so this second call must add nothing.
    lifecycle.finishLaunching();
    EXPECT_TRUE(delegate.calls.empty());
}

TEST_F(Lifecycle, FocusMakesActiveAndInactiveOnceEach) {
    // Showing the window may already have made the application active.
    lifecycle.handleApplicationStateChanged(Qt::ApplicationInactive);
    // Forced inactive first and then cleared, so the start no longer depends on whether the window
    // got focus.
    delegate.calls.clear();
    lifecycle.handleApplicationStateChanged(Qt::ApplicationActive);
    lifecycle.handleApplicationStateChanged(Qt::ApplicationActive);
    lifecycle.handleApplicationStateChanged(Qt::ApplicationInactive);
    lifecycle.handleApplicationStateChanged(Qt::ApplicationHidden);
    // The repeated active state adds nothing, and neither does hidden after inactive, as the
    // application has already resigned.
    EXPECT_EQ(delegate.calls, (Calls{"active", "resign"}));
}

TEST_F(Lifecycle, HidingAndShowingTheWindowLeavesAndReturns) {
    window.hide();
    window.hide();
    window.show();
    // The second hide finds the window already in the background and is not reported.
    EXPECT_EQ(delegate.calls, (Calls{"background", "foreground"}));
    EXPECT_FALSE(lifecycle.isInBackground());
}

TEST_F(Lifecycle, MinimisingLeavesAndRestoringReturns) {
    window.setWindowState(Qt::WindowMinimized);
    window.hide();  // a window system may also hide a minimised window
    window.setWindowState(Qt::WindowNoState);
    window.show();
    // Minimising and hiding count as one departure, and the two restoring steps as one return.
    EXPECT_EQ(delegate.calls, (Calls{"background", "foreground"}));
}

TEST_F(Lifecycle, ClosingToQuitGoesStraightToTerminateOnce) {
    window.close();
    lifecycle.handleQuit();
    lifecycle.handleQuit();
    window.show();
    // Closing hides the window, yet no background call is recorded. The second quit and the later
    // show add nothing either, as termination is final.
    EXPECT_EQ(delegate.calls, (Calls{"terminate"}));
}

}  // namespace
}  // namespace vorla

namespace vorla {
namespace {

// The colour the delegate gives the window is what the window shows behind
// its screens.
TEST(ApplicationWindowTest, BackgroundColourFillsTheWindow) {
    ApplicationWindow window;
    window.resize(40, 30);
    window.setBackgroundColor(Qt::white);
    EXPECT_EQ(window.backgroundColor(), QColor(Qt::white));
    // grab() renders the widget into a pixmap, so the window need not be shown.
    const QImage shown = window.grab().toImage();
    EXPECT_EQ(shown.pixelColor(20, 15), QColor(Qt::white));
    window.setBackgroundColor(QColor(10, 20, 30));
    // A different point and a second colour show that the fill is not limited to the centre and
    // that a later call replaces the earlier colour.
    EXPECT_EQ(window.grab().toImage().pixelColor(5, 5), QColor(10, 20, 30));
}

}  // namespace
}  // namespace vorla
