#include "platform/ui/FirstFrame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace vorla {

namespace {

// Waits for the window's native window to be exposed: Qt paints a widget
// window and flushes it to the screen while it handles that event, so work
// queued then runs after the first frame. The native window exists once the
// widget is shown; until then the watch waits for the widget's show.
class FirstFrameWatch : public QObject {
  public:
    FirstFrameWatch(QWidget* window, std::function<void()> work)
        : QObject(window), window_(window), work_(std::move(work)) {
        if (QWindow* native = window->windowHandle()) {
            watchNative(native);
        } else {
            window->installEventFilter(this);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show) {
            window_->removeEventFilter(this);
            if (QWindow* native = window_->windowHandle())
                watchNative(native);
        } else if (watched == native_ && event->type() == QEvent::Expose && native_->isExposed()) {
            // The filter sees the event before the window paints; the
            // queued call runs after it has been handled.
            native_->removeEventFilter(this);
            runQueued();
        }
        return false;
    }

  private:
    void watchNative(QWindow* native) {
        if (native->isExposed()) {
            runQueued();
            return;
        }
        native_ = native;
        native->installEventFilter(this);
    }

    // With the window as its context, so it never runs once the window is
    // gone.
    void runQueued() {
        QTimer::singleShot(0, window_, std::move(work_));
        deleteLater();
    }

    QWidget* window_;
    QWindow* native_ = nullptr;
    std::function<void()> work_;
};

}  // namespace

void runAfterFirstFrame(QWidget* window, std::function<void()> work) {
    if (window == nullptr || !work)
        return;
    new FirstFrameWatch(window, std::move(work));
}

}  // namespace vorla
