#pragma once
// A tap: `numberOfTouchesRequired` fingers go down and lift without moving more
// than 10 points, `numberOfTapsRequired` times in a row (each next tap within
// the desktop's double-click interval). Recognised (ended) when the last tap
// lifts; it fails when the touches move too far, when too many fingers come
// down, when the next tap is late, or when another recogniser (such as a long
// press) begins first.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIGestureRecognizer.h"

#include <QTimer>

namespace vorla {

class UITapGestureRecognizer : public UIGestureRecognizer {
  public:
    explicit UITapGestureRecognizer(Action action = {});

    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int taps) { tapsRequired_ = std::max(1, taps); }
    int numberOfTouchesRequired() const { return touchesRequired_; }

    QPointF locationInView(const UIView* view) const override;

    static constexpr double allowableMovement = 10;

  protected:
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    bool waitsForMoreTouches() const override;
    void reset() override;

  private:
    int tapsRequired_ = 1;
    int touchesRequired_ = 1;
    int taps_ = 0;
    int touchesThisTap_ = 0;
    QPointF start_;
    QPointF lastLocation_;
    QTimer nextTapTimer_;
};

}  // namespace vorla
