/*
 * Turns the touches a view receives into control events and runs the actions registered for them.
 * touchesBegan starts tracking; the moved, ended and cancelled handlers do nothing without it.
 * Each handler updates the highlight before it sends its events, so actions see the new state.
 * Where a handler needs a location, it takes the first touch of the set.
 */
#include "platform/ui/UIControl.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/UITouch.h"

#include <cmath>

namespace vorla {

UIControl::UIControl(const QRectF& frame) : UIView(frame) {}

void UIControl::setEnabled(bool enabled) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    // Cleared directly, not through setHighlighted, so that one stateDidChange covers both
    // changes.
    if (!enabled)
        highlighted_ = false;
    stateDidChange();
}

void UIControl::setHighlighted(bool highlighted) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (highlighted == highlighted_)
        return;
    highlighted_ = highlighted;
    stateDidChange();
}

void UIControl::setSelected(bool selected) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (selected == selected_)
        return;
    selected_ = selected;
    stateDidChange();
}

// The states are separate bits that combine: a control both disabled and selected gives 2 | 4 = 6.
unsigned UIControl::state() const {
    unsigned value = UIControlState::normal;
    if (highlighted_)
        value |= UIControlState::highlighted;
    if (!enabled_)
        value |= UIControlState::disabled;
    if (selected_)
        value |= UIControlState::selected;
    return value;
}

void UIControl::addAction(unsigned events, Action action) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (action)
        actions_.push_back({events, std::move(action)});
}

void UIControl::sendActions(unsigned events) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // A copy: an action may add or remove actions, or delete the control's
    // screen later on; the list of this event is taken as it stands.
    std::vector<Action> due;
    // An action is collected once per call, however many bits match: touchUpInside and
    // primaryActionTriggered sent together run an action registered for both a single time.
    for (const Registration& registration : actions_)
        if (registration.events & events)
            due.push_back(registration.action);
    for (const Action& action : due)
        action(this);
}

// The slop widens the bounds on each side: with bounds from 0 to 100, an x from -70 to 170 counts
// as inside. A location whose x is not finite counts as outside.
bool UIControl::isInside(const UITouch& touch) const {
    QPointF p = touch.locationInView(this);
    return std::isfinite(p.x()) &&
           bounds().adjusted(-touchSlop, -touchSlop, touchSlop, touchSlop).contains(p);
}

void UIControl::touchesBegan(const UITouchSet& touches, UIEvent*) {
    if (!enabled_ || touches.empty())
        return;
    tracking_ = true;
    wasInside_ = true;
    setHighlighted(true);
    sendActions(touches.front()->tapCount() > 1
                    ? UIControlEvents::touchDown | UIControlEvents::touchDownRepeat
                    : UIControlEvents::touchDown);
}

void UIControl::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (!tracking_ || touches.empty())
        return;
    bool inside = isInside(*touches.front());
    setHighlighted(inside);
    unsigned events = inside ? UIControlEvents::touchDragInside : UIControlEvents::touchDragOutside;
    // Crossing the edge adds one event to the drag event: the move that leaves sends
    // touchDragOutside | touchDragExit, 8 | 32 = 40, and the next one outside only
    // touchDragOutside.
    if (inside != wasInside_)
        events |= inside ? UIControlEvents::touchDragEnter : UIControlEvents::touchDragExit;
    wasInside_ = inside;
    sendActions(events);
}

void UIControl::touchesEnded(const UITouchSet& touches, UIEvent*) {
    if (!tracking_ || touches.empty())
        return;
    tracking_ = false;
    setHighlighted(false);
    bool inside = isInside(*touches.front());
    sendActions(inside ? UIControlEvents::touchUpInside | UIControlEvents::primaryActionTriggered
                       : UIControlEvents::touchUpOutside);
}

void UIControl::touchesCancelled(const UITouchSet&, UIEvent*) {
    if (!tracking_)
        return;
    tracking_ = false;
    setHighlighted(false);
    sendActions(UIControlEvents::touchCancel);
}

UIView* UIControl::hitTest(const QPointF& point, UIEvent* event) {
    if (!enabled_)
        return nullptr;
    return UIView::hitTest(point, event);
}

}  // namespace vorla
