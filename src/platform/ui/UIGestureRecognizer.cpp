/*
 * Holds what gesture recognizers share: their state, the touches they follow and the actions they
 * send. State changes pass through setState, which tells the touch dispatcher when a gesture is
 * decided and then runs the actions; resetToPossible prepares for the next gesture. Actions may
 * delete the recognizer, so code that goes on after them checks a QPointer first.
 */
#include "platform/ui/UIGestureRecognizer.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/UIView.h"
#include "platform/ui/internal/TouchDispatcher.h"

#include <algorithm>

namespace vorla {

UIGestureRecognizer::UIGestureRecognizer(Action action) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (action)
        actions_.push_back(std::move(action));
}

UIGestureRecognizer::~UIGestureRecognizer() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // The dispatcher and the view both refer to recognizers by pointer, so both have to let go of
    // this one before it is destroyed.
    internal::TouchDispatcher::shared().recognizerWillBeDeleted(*this);
    if (view_ != nullptr) {
        auto& list = view_->gestureRecognizers_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

UIView* UIGestureRecognizer::view() const {
    return view_;
}

void UIGestureRecognizer::addTarget(Action action) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (action)
        actions_.push_back(std::move(action));
}

void UIGestureRecognizer::setEnabled(bool enabled) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (enabled)
        return;
    // Only a gesture already under way reports its cancellation; one still undecided is reset
    // without running any action.
    if (state_ == UIGestureRecognizerState::began || state_ == UIGestureRecognizerState::changed) {
        state_ = UIGestureRecognizerState::cancelled;
        QPointer<UIGestureRecognizer> self(this);
        sendActions();
        if (self == nullptr)
            return;
    }
    // The touches it had stay unseen; only new ones count after enabling.
    resetToPossible();
}

int UIGestureRecognizer::numberOfTouches() const {
    return int(touches_.size());
}

// The mean of the touches in viewport coordinates: (10, 20) and (30, 40) give (20, 30). Without
// touches it is the last value resetToPossible saved, which also avoids dividing by zero.
QPointF UIGestureRecognizer::centroid() const {
    if (touches_.empty())
        return lastCentroid_;
    QPointF sum(0, 0);
    for (const UITouch* touch : touches_)
        sum += touch->locationInView(nullptr);
    return sum / double(touches_.size());
}

QPointF UIGestureRecognizer::viewportPointInView(const QPointF& point, const UIView* view) {
    if (view == nullptr)
        return point;
    return view->convertPointFromView(point, nullptr);
}

QPointF UIGestureRecognizer::locationInView(const UIView* view) const {
    return viewportPointInView(centroid(), view);
}

void UIGestureRecognizer::touchesBegan(const UITouchSet&, UIEvent*) {}
void UIGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*) {}
void UIGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*) {}
void UIGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*) {}

bool UIGestureRecognizer::nativeGesture(const QNativeGestureEvent&, const QPointF&) {
    return false;
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // Repeating a state does nothing, except for changed, which is sent again for each further
    // step of a gesture.
    if (state == state_ && state != UIGestureRecognizerState::changed)
        return;
    // A gesture is decided when it leaves possible for began or, if it has no duration, straight
    // for ended. The dispatcher hears of it before the actions run; going from began to ended does
    // not count again.
    bool decided =
        state_ == UIGestureRecognizerState::possible &&
        (state == UIGestureRecognizerState::began || state == UIGestureRecognizerState::ended);
    state_ = state;
    QPointer<UIGestureRecognizer> self(this);
    if (decided)
        internal::TouchDispatcher::shared().recognizerDidBegin(*this);
    if (self == nullptr)
        return;
    if (state == UIGestureRecognizerState::began || state == UIGestureRecognizerState::changed ||
        state == UIGestureRecognizerState::ended || state == UIGestureRecognizerState::cancelled)
        sendActions();
}

void UIGestureRecognizer::resetToPossible() {
    // Saved before the touches are cleared, as centroid() needs them. reset() comes last and finds
    // the state and both touch lists already cleared.
    if (!touches_.empty())
        lastCentroid_ = centroid();
    state_ = UIGestureRecognizerState::possible;
    touches_.clear();
    seenTouches_.clear();
    reset();
}

void UIGestureRecognizer::sendActions() {
    QPointer<UIGestureRecognizer> self(this);
    // A copy, so that an action may add others without disturbing the loop; those run from the
    // next call on.
    std::vector<Action> actions = actions_;
    for (const Action& action : actions) {
        action(this);
        if (self == nullptr)
            return;
    }
}

}  // namespace vorla
