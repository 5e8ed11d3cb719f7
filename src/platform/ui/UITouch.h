#pragma once
// Raw touches. The viewport makes one touch per finger on a touch screen, one
// for the mouse while its left button is down, and two about the pointer for
// a touchpad pinch that no pinch recogniser takes (spread by the pinch's
// scale). A touch belongs to the view it first hit for its whole life.
//
// - phase: began, moved, stationary (another touch of the event moved),
//   ended, cancelled (a recogniser took the touch, or the sequence was
//   broken off).
// - tapCount: 1 for a touch that begins away from the last tap or after the
//   double-click interval; one more for each quick tap at the same place
//   (within the desktop's double-click interval and distance).
// - timestamp: media time (MediaTime.h) of the touch's last change.
// - locationInView: the touch's point converted into a view through every
//   layer transform (NaN when the view has no point there); a null view
//   means the viewport's coordinates.
//
// UIEvent: all touches of the current sequence, in the order they began.
//
// Main thread only (asserted in test builds).

#include <QPointF>
#include <QPointer>

#include <vector>

namespace vorla {

class UIView;
class UIViewport;
class UIGestureRecognizer;
class UIWindow;

namespace internal {
class TouchDispatcher;
}

enum class UITouchPhase { began = 0, moved = 1, stationary = 2, ended = 3, cancelled = 4 };

class UITouch {
  public:
    UITouch(const UITouch&) = delete;
    UITouch& operator=(const UITouch&) = delete;

    UITouchPhase phase() const { return phase_; }
    int tapCount() const { return tapCount_; }
    double timestamp() const { return timestamp_; }
    UIView* view() const;
    UIWindow* window() const;

    QPointF locationInView(const UIView* view) const;

  private:
    friend class internal::TouchDispatcher;
    UITouch() = default;

    UITouchPhase phase_ = UITouchPhase::began;
    int tapCount_ = 1;
    double timestamp_ = 0;
    QPointer<UIView> view_;
    QPointer<UIViewport> viewport_;
    QPointF location_;  // in the viewport's coordinates
    QPointF previousLocation_;
    QPointF startLocation_;
    bool deliveredToView_ = true;  // false once a recogniser cancelled it there
    std::vector<QPointer<UIGestureRecognizer>> recognizers_;
};

class UIEvent {
  public:
    // The touches whose view is `view`.
    std::vector<UITouch*> touchesForView(const UIView* view) const;
    double timestamp() const { return timestamp_; }

  private:
    friend class internal::TouchDispatcher;
    std::vector<UITouch*> touches_;
    double timestamp_ = 0;
};

}  // namespace vorla
