#pragma once
// What the tests of the scrolling views share: an animation clock that moves
// only when the test says so, and a shown viewport driven by QTest mouse,
// wheel and key events.

#include "platform/ui/MediaTime.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewport.h"

#include <QAnimationDriver>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace vorla::test {

// Time moves only when the test says so; installed for its lifetime.
class SteppingDriver : public QAnimationDriver {
  public:
    SteppingDriver() { install(); }
    ~SteppingDriver() override { uninstall(); }
    qint64 elapsed() const override { return now_; }
    // Qt counts a restarted driver's time from its restart.
    void start() override {
        now_ = 0;
        QAnimationDriver::start();
    }
    void advanceBy(qint64 ms) {
        now_ += ms;
        advance();
    }

  private:
    qint64 now_ = 0;
};

// Lets queued work run (an animation timer's start, completions).
inline void turn() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A shown viewport of 400 x 400 points with a stepped clock for animations
// and touches (the media time follows the animation steps).
class ShownViewport : public ::testing::Test {
  protected:
    void SetUp() override {
        setMediaTimeSourceForTesting([this] { return clock_; });
        viewport.resize(400, 400);
        viewport.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewport));
    }
    void TearDown() override {
        QCoreApplication::processEvents();
        setMediaTimeSourceForTesting({});
    }
    UIView* root() { return viewport.rootView(); }
    QWidget* surface() { return viewport.viewport(); }
    void press(QPointF p) { QTest::mousePress(surface(), Qt::LeftButton, {}, p.toPoint()); }
    void move(QPointF p) { QTest::mouseMove(surface(), p.toPoint()); }
    void release(QPointF p) { QTest::mouseRelease(surface(), Qt::LeftButton, {}, p.toPoint()); }
    void click(QPointF p) {
        press(p);
        release(p);
    }
    // Whether the viewport took the wheel event.
    bool wheel(QPointF at, QPoint angle, QPoint pixels = {}, Qt::KeyboardModifiers mods = {}) {
        QPointF global = surface()->mapToGlobal(at);
        QWheelEvent event(at, global, pixels, angle, Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(surface(), &event);
        return event.isAccepted();
    }
    bool key(int key, Qt::KeyboardModifiers mods = {}) {
        QKeyEvent event(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(&viewport, &event);
        return event.isAccepted();
    }
    // Moves the animation clock and the media time by `ms` in frames of
    // 16 ms.
    void run(int ms) {
        for (int t = 0; t < ms; t += 16) {
            turn();
            clock_ += 0.016;
            driver.advanceBy(16);
        }
        turn();
    }
    // Moves only the media time (the touches' timestamps).
    void tick(double seconds) { clock_ += seconds; }

    SteppingDriver driver;
    UIViewport viewport{UIViewport::Kind::raster};
    double clock_ = 100;
};

}  // namespace vorla::test
