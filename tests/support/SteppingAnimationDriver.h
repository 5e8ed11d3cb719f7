#pragma once
// An animation driver whose time moves only when the test says so, for the
// tests of every screen that animates. Installed for its lifetime: Qt's
// animations (and so UIView::animate) then read its clock.
//
// Qt starts a new animation's timer in two queued steps: call `turn()` after
// starting an animation and before the first `advanceBy`.

#include <QAnimationDriver>
#include <QCoreApplication>

namespace vorla::test {

class SteppingAnimationDriver : public QAnimationDriver {
  public:
    SteppingAnimationDriver() { install(); }
    ~SteppingAnimationDriver() override { uninstall(); }
    SteppingAnimationDriver(const SteppingAnimationDriver&) = delete;
    SteppingAnimationDriver& operator=(const SteppingAnimationDriver&) = delete;

    qint64 elapsed() const override { return now_; }
    // Qt counts a restarted driver's time from its restart.
    void start() override {
        now_ = 0;
        QAnimationDriver::start();
    }
    void advanceTo(qint64 ms) {
        now_ = ms;
        advance();
    }
    void advanceBy(qint64 ms) { advanceTo(now_ + ms); }

  private:
    qint64 now_ = 0;
};

// Lets queued work run: an animation timer's start, queued completions.
inline void turn() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

}  // namespace vorla::test
