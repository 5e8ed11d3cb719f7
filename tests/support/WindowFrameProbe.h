#pragma once
// What a window showed when it drew a frame: the probe runs at the first
// paint of one of the window's widgets and its result is kept until taken,
// so that the next frame's first paint is noted again. A frame is the
// window's first paint since the last take (Qt paints a window's widgets
// within one turn of the event loop). Main thread only.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace vorla::test {

template <class State>
class WindowFrameProbe : public QObject {
  public:
    WindowFrameProbe(QWidget* window, std::function<State()> probe)
        : window_(window), probe_(std::move(probe)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~WindowFrameProbe() override { QCoreApplication::instance()->removeEventFilter(this); }
    WindowFrameProbe(const WindowFrameProbe&) = delete;
    WindowFrameProbe& operator=(const WindowFrameProbe&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !frame_) {
            const auto* widget = qobject_cast<QWidget*>(watched);
            if (widget != nullptr && widget->window() == window_)
                frame_ = probe_();
        }
        return false;
    }
    // The frame noted and not yet taken.
    const std::optional<State>& frame() const { return frame_; }
    std::optional<State> takeFrame() { return std::exchange(frame_, std::nullopt); }

  private:
    QWidget* window_;
    std::function<State()> probe_;
    std::optional<State> frame_;
};

}  // namespace vorla::test
