#pragma once
// A long press: a finger held for `minimumPressDuration` (0.5 s by default)
// without moving more than `allowableMovement` (10 points) begins it; moves
// then change it and lifting ends it. Lifting or moving too far before then
// fails it.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIGestureRecognizer.h"

#include <QTimer>

namespace vorla {

class UILongPressGestureRecognizer : public UIGestureRecognizer {
  public:
    explicit UILongPressGestureRecognizer(Action action = {});

    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds; }

  protected:
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

  private:
    double minimumPressDuration_ = 0.5;
    double allowableMovement_ = 10;
    int touchesRequired_ = 1;
    QPointF start_;
    QTimer timer_;
};

}  // namespace vorla
