/*
 * Turns the pointer's moves over a view into began, changed and ended states, keeping the last
 * position because there are no touches to take a location from.
 */
#include "platform/ui/UIHoverGestureRecognizer.h"

namespace vorla {

QPointF UIHoverGestureRecognizer::locationInView(const UIView* view) const {
    return viewportPointInView(pointer_, view);
}

void UIHoverGestureRecognizer::pointerMoved(const QPointF& point) {
    if (!isEnabled())
        return;
    // Stored before the state changes, as the actions run inside `setState` and may ask for the
    // location.
    pointer_ = point;
    bool active =
        state() == UIGestureRecognizerState::began || state() == UIGestureRecognizerState::changed;
    setState(active ? UIGestureRecognizerState::changed : UIGestureRecognizerState::began);
}

void UIHoverGestureRecognizer::pointerLeft() {
    bool active =
        state() == UIGestureRecognizerState::began || state() == UIGestureRecognizerState::changed;
    if (!active)
        return;
    setState(UIGestureRecognizerState::ended);
    // With no touches whose end would reset it, the recogniser has to do so itself, or the next
    // visit could not begin.
    resetToPossible();
}

}  // namespace vorla
