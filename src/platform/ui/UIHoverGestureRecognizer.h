#pragma once
// Follows the pointer while it is over the view without a button pressed:
// began when it comes over the view, changed as it moves, ended when it
// leaves the view. Its location is the pointer's.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIGestureRecognizer.h"

namespace vorla {

class UIHoverGestureRecognizer : public UIGestureRecognizer {
  public:
    using UIGestureRecognizer::UIGestureRecognizer;

    int numberOfTouches() const override { return 0; }
    QPointF locationInView(const UIView* view) const override;

  private:
    friend class internal::TouchDispatcher;
    // The pointer at `point` (viewport) over the view, or gone.
    void pointerMoved(const QPointF& point);
    void pointerLeft();

    QPointF pointer_;
};

}  // namespace vorla
