#pragma once
// Frames of a widget as the program's event loop makes them: each change is
// painted and flushed once, by the paint the change asked for. A frame that
// calls repaint() after a change and then lets the events run paints twice,
// once at once and once more for the update the change had already asked
// for, which no frame of the program does. Main thread.
//
//   bench::FramePainter frames(*viewport->viewport());
//   change();
//   frames.paint();   // exactly one paint of the widget

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace vorla::bench {

class FramePainter : public QObject {
  public:
    // `widget` and the widgets within it when the frame starts: a window's
    // paints arrive at the views inside it.
    explicit FramePainter(QWidget& widget) : widget_(widget) {}

    // The pending changes painted as the event loop paints them, or, when
    // nothing asked for a paint, the widget painted as it is.
    void paint() {
        const QList<QPointer<QWidget>> watched = watch();
        paints_ = 0;
        QCoreApplication::processEvents();
        for (const QPointer<QWidget>& widget : watched) {
            if (widget)
                widget->removeEventFilter(this);
        }
        if (paints_ == 0)
            widget_.repaint();
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints_;
        return false;
    }

  private:
    QList<QPointer<QWidget>> watch() {
        QList<QPointer<QWidget>> watched{&widget_};
        for (QWidget* widget : widget_.findChildren<QWidget*>())
            watched.append(widget);
        for (const QPointer<QWidget>& widget : watched)
            widget->installEventFilter(this);
        return watched;
    }

    QWidget& widget_;
    int paints_ = 0;
};

}  // namespace vorla::bench
