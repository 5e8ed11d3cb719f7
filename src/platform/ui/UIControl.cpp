#include "platform/ui/UIControl.h"

#include "platform/ui/MainThread.h"

namespace vorla {

UIControl::UIControl(const QRectF& frame) : UIView(frame) {}

void UIControl::setEnabled(bool enabled) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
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
    for (const Registration& registration : actions_)
        if (registration.events & events)
            due.push_back(registration.action);
    for (const Action& action : due)
        action(this);
}

UIView* UIControl::hitTest(const QPointF& point, UIEvent* event) {
    if (!enabled_)
        return nullptr;
    return UIView::hitTest(point, event);
}

}  // namespace vorla
