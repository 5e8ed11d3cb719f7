/*
 * Finds a touch's window through its view, converts its stored viewport point into a view's
 * coordinates, and picks an event's touches by view, keeping their stored order; it changes no
 * touch.
 */
#include "platform/ui/UITouch.h"

#include "platform/ui/UIView.h"

namespace vorla {

UIView* UITouch::view() const {
    return view_;
}

UIWindow* UITouch::window() const {
    return view_ != nullptr ? view_->window() : nullptr;
}

QPointF UITouch::locationInView(const UIView* view) const {
    if (view == nullptr)
        return location_;
    return view->convertPointFromView(location_, nullptr);
}

std::vector<UITouch*> UIEvent::touchesForView(const UIView* view) const {
    std::vector<UITouch*> result;
    for (UITouch* touch : touches_)
        if (touch->view() == view)
            result.push_back(touch);
    return result;
}

}  // namespace vorla
