/*
 * Turns mouse, touch-screen and touchpad input into touches that live from a press to the end of
 * their sequence. Input methods translate events into keyed changes for dispatch, which updates or
 * creates the touches, rebuilds the shared event, and delivers to recognisers before views. That
 * order matters: a recogniser that begins can fail its rivals and cancel the touch in its view
 * before the view hears of the change. Finished touches stay allocated until the whole sequence is
 * done, since recognisers and the event hold plain pointers to them. Hovering runs beside this,
 * with its own list and no touches.
 */
#include "platform/ui/internal/TouchDispatcher.h"

#include "platform/ui/MediaTime.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIHoverGestureRecognizer.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewport.h"

#include <QGuiApplication>
#include <QNativeGestureEvent>
#include <QStyleHints>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>
#include <set>

namespace vorla::internal {

namespace {

// Negative keys keep the mouse and the two pinch touches apart from touch-screen points, which use
// their point ids as keys. The cancel branch of touchEvent relies on that sign.
constexpr int mouseKey = -1;
constexpr int pinchKeyA = -2;
constexpr int pinchKeyB = -3;
// A touchpad pinch's two touches start this far apart.
constexpr double pinchStartSpread = 100;

bool finished(const UITouch& touch) {
    return touch.phase() == UITouchPhase::ended || touch.phase() == UITouchPhase::cancelled;
}

template <class T>
bool contains(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

TouchDispatcher& TouchDispatcher::shared() {
    // Never destroyed: touches may still refer to it while the program ends.
    static TouchDispatcher* dispatcher = new TouchDispatcher;
    return *dispatcher;
}

// Gives the count a press at this point would have. Time runs from the release of the last tap to
// this press, and both limits are inclusive. With an interval of 400 ms, a press 0.3 s after a
// first tap and close to it counts 2, the next such press 3; a press after 0.5 s counts 1 again.
int TouchDispatcher::tapCountFor(const QPointF& point, double now) const {
    const QStyleHints* hints = QGuiApplication::styleHints();
    double interval = hints->mouseDoubleClickInterval() / 1000.0;
    double distance = hints->mouseDoubleClickDistance();
    QPointF d = point - lastTapPoint_;
    if (lastTapCount_ > 0 && now - lastTapTime_ <= interval && std::hypot(d.x(), d.y()) <= distance)
        return lastTapCount_ + 1;
    return 1;
}

// Only a touch that ended near where it started counts as a tap. A drag or a cancelled touch sets
// the count to 0, so the next press starts at 1 however soon it comes.
void TouchDispatcher::noteTapEnded(const UITouch& touch, double now) {
    double distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    QPointF moved = touch.location_ - touch.startLocation_;
    if (touch.phase() == UITouchPhase::ended && std::hypot(moved.x(), moved.y()) <= distance) {
        lastTapTime_ = now;
        lastTapPoint_ = touch.location_;
        lastTapCount_ = touch.tapCount_;
    } else {
        lastTapCount_ = 0;
    }
}

// Creates a touch and settles whom it concerns: the hit view, and the recognisers of that view and
// its superviews. Later changes go to these even when the point moves outside the view.
void TouchDispatcher::beginTouch(UIViewport& viewport, const Change& change, double now) {
    auto touch = std::unique_ptr<UITouch>(new UITouch);
    touch->viewport_ = &viewport;
    touch->location_ = change.point;
    touch->previousLocation_ = change.point;
    touch->startLocation_ = change.point;
    touch->timestamp_ = now;
    touch->phase_ = UITouchPhase::began;
    touch->tapCount_ = tapCountFor(change.point, now);
    UIView* root = viewport.rootView();
    UIView* hit = root != nullptr ? root->hitTest(change.point, &event_) : nullptr;
    touch->view_ = hit;
    // Without `multipleTouchEnabled` a view gets only the first touch of a
    // sequence.
    if (hit != nullptr && !hit->isMultipleTouchEnabled()) {
        // Touches that already ended are still in this list until the sequence is over. So while
        // another finger is down elsewhere, a new touch on this view is withheld even if the
        // view's first one has lifted.
        for (const auto& other : touches_)
            if (other->view_ == hit && other->deliveredToView_)
                touch->deliveredToView_ = false;
    }
    // A control takes its own single taps: a one-finger single-tap
    // recogniser of a view around it does not see them, so that a click on a
    // button over a view with a tap recogniser presses the button.
    bool inControl = false;
    for (UIView* view = hit; view != nullptr; view = view->superview()) {
        for (UIGestureRecognizer* recognizer : view->gestureRecognizers()) {
            if (!recognizer->isEnabled())
                continue;
            // Hover recognisers are driven by pointerHovered and take no part in touches.
            if (dynamic_cast<UIHoverGestureRecognizer*>(recognizer) != nullptr)
                continue;
            if (inControl) {
                auto* tap = dynamic_cast<UITapGestureRecognizer*>(recognizer);
                if (tap != nullptr && tap->numberOfTapsRequired() == 1 &&
                    tap->numberOfTouchesRequired() == 1)
                    continue;
            }
            // A recogniser left failed, cancelled or ended would be passed over by
            // deliverToRecognizers. With no touches of its own left it starts afresh here, before
            // it gets this one.
            if (recognizer->state() != UIGestureRecognizerState::possible &&
                recognizer->touches_.empty())
                recognizer->resetToPossible();
            touch->recognizers_.emplace_back(recognizer);
            // The two lists differ in how long they keep a touch: touches_ loses it when it
            // finishes, seenTouches_ when the sequence ends. A recogniser that begins late can
            // thus still find the rivals and views of touches that have lifted.
            recognizer->touches_.push_back(touch.get());
            recognizer->seenTouches_.push_back(touch.get());
        }
        // Set only after the control's own recognisers were handled, so a tap recogniser on the
        // control itself still gets the touch; only those further up are skipped.
        inControl = inControl || dynamic_cast<UIControl*>(view) != nullptr;
    }
    // The map borrows the pointer while touches_ owns the touch. Moving the unique_ptr leaves the
    // touch at the same address, so the entry stays valid.
    byKey_[change.key] = touch.get();
    touches_.push_back(std::move(touch));
}

void TouchDispatcher::dispatch(UIViewport& viewport, const std::vector<Change>& changes) {
    // One sequence belongs to one viewport. Input from another is ignored until the running
    // touches are done.
    if (viewport_ != nullptr && viewport_ != &viewport && !touches_.empty())
        return;
    viewport_ = &viewport;
    double now = mediaTime();
    std::vector<UITouch*> changed;
    for (const Change& change : changes) {
        if (change.phase == UITouchPhase::began) {
            // A second press for a key that is still down is ignored, so a key never stands for
            // two running touches.
            if (byKey_.count(change.key) != 0)
                continue;
            beginTouch(viewport, change, now);
            changed.push_back(byKey_[change.key]);
            continue;
        }
        auto found = byKey_.find(change.key);
        // Moves and releases without a press before them end here, such as mouse moves with no
        // button down.
        if (found == byKey_.end())
            continue;
        UITouch* touch = found->second;
        touch->previousLocation_ = touch->location_;
        touch->location_ = change.point;
        touch->phase_ = change.phase;
        touch->timestamp_ = now;
        if (finished(*touch)) {
            noteTapEnded(*touch, now);
            // The key is free at once, so the same key can start a new touch while other fingers
            // are still down. The touch itself lives on in touches_.
            byKey_.erase(found);
        }
        changed.push_back(touch);
    }
    if (changed.empty())
        return;
    // The event holds the running touches, those that ended just now
    // included; the others of the sequence stay still in it.
    event_.touches_.clear();
    for (const auto& touch : touches_) {
        if (finished(*touch) && !contains(changed, touch.get()))
            continue;
        // Without this, a touch that moved in an earlier change would still say moved in an event
        // that does not concern it.
        if (!contains(changed, touch.get()))
            touch->phase_ = UITouchPhase::stationary;
        event_.touches_.push_back(touch.get());
    }
    event_.timestamp_ = now;
    deliverToRecognizers(changed);
    deliverToViews(changed);
    // Finished touches leave their recognisers; a recogniser whose touches
    // are all gone returns to possible (a possible one that did not decide
    // fails first).
    std::set<UIGestureRecognizer*> involved;
    // This comes after both deliveries, because deliverToRecognizers hands over only touches still
    // in the recogniser's own list.
    for (UITouch* touch : changed) {
        if (!finished(*touch))
            continue;
        for (const auto& recognizer : touch->recognizers_) {
            if (recognizer == nullptr)
                continue;
            auto& own = recognizer->touches_;
            own.erase(std::remove(own.begin(), own.end(), touch), own.end());
            involved.insert(recognizer.data());
        }
    }
    for (UIGestureRecognizer* recognizer : involved) {
        // A recogniser with another finger down, or one that waits for more touches, keeps its
        // state across this change.
        if (!recognizer->touches_.empty() || recognizer->waitsForMoreTouches())
            continue;
        if (recognizer->state() == UIGestureRecognizerState::began ||
            recognizer->state() == UIGestureRecognizerState::changed)
            continue;  // a touchpad pinch without touches
        recognizer->resetToPossible();
    }
    endSequenceIfDone();
}

void TouchDispatcher::deliverToRecognizers(const std::vector<UITouch*>& changed) {
    // Each recogniser once per phase, with its own touches of that phase, in
    // the order the touches list them.
    std::vector<QPointer<UIGestureRecognizer>> order;
    // Weak pointers, because a recogniser may be deleted by a handler that runs earlier in the
    // loop below; the null check there skips it.
    for (UITouch* touch : changed)
        for (const auto& recognizer : touch->recognizers_)
            if (recognizer != nullptr && !contains(order, recognizer))
                order.push_back(recognizer);
    // The phases go one after the other, so a recogniser can get several calls for one change. If
    // finger 1 moves while finger 2 lands, it gets touchesBegan with finger 2 first, then
    // touchesMoved with finger 1.
    for (UITouchPhase phase :
         {UITouchPhase::began, UITouchPhase::moved, UITouchPhase::ended, UITouchPhase::cancelled}) {
        for (const QPointer<UIGestureRecognizer>& recognizer : order) {
            if (recognizer == nullptr || !recognizer->isEnabled())
                continue;
            // The state is read anew for each phase, since a recogniser that begins in this loop
            // can make the later ones fail through recognizerDidBegin.
            UIGestureRecognizerState state = recognizer->state();
            if (state == UIGestureRecognizerState::failed ||
                state == UIGestureRecognizerState::cancelled ||
                (state == UIGestureRecognizerState::ended && phase != UITouchPhase::ended &&
                 phase != UITouchPhase::cancelled))
                continue;
            UITouchSet touches;
            for (UITouch* touch : changed)
                if (touch->phase_ == phase && contains(recognizer->touches_, touch))
                    touches.push_back(touch);
            if (touches.empty())
                continue;
            switch (phase) {
                case UITouchPhase::began:
                    recognizer->touchesBegan(touches, &event_);
                    break;
                case UITouchPhase::moved:
                    recognizer->touchesMoved(touches, &event_);
                    break;
                case UITouchPhase::ended:
                    // The check above lets an ended recogniser through for this phase, so the
                    // state is tested again: once ended, it gets no further touchesEnded, though
                    // touchesCancelled still reaches it.
                    if (recognizer->state() != UIGestureRecognizerState::ended)
                        recognizer->touchesEnded(touches, &event_);
                    break;
                case UITouchPhase::cancelled:
                    recognizer->touchesCancelled(touches, &event_);
                    break;
                default:
                    break;
            }
        }
    }
}

// Same phase order as for recognisers, but each touch has a single view. A touch whose
// deliveredToView_ was cleared, by a recogniser that began or by the multiple-touch rule, is left
// out.
void TouchDispatcher::deliverToViews(const std::vector<UITouch*>& changed) {
    for (UITouchPhase phase :
         {UITouchPhase::began, UITouchPhase::moved, UITouchPhase::ended, UITouchPhase::cancelled}) {
        std::vector<QPointer<UIView>> views;
        for (UITouch* touch : changed)
            if (touch->phase_ == phase && touch->deliveredToView_ && touch->view_ != nullptr &&
                !contains(views, touch->view_))
                views.push_back(touch->view_);
        for (const QPointer<UIView>& view : views) {
            if (view == nullptr)
                continue;
            UITouchSet touches;
            // The flag is checked again for each view, as a handler that ran just before may have
            // led to the touch being cancelled there.
            for (UITouch* touch : changed)
                if (touch->phase_ == phase && touch->deliveredToView_ && touch->view_ == view)
                    touches.push_back(touch);
            if (touches.empty())
                continue;
            switch (phase) {
                case UITouchPhase::began:
                    view->touchesBegan(touches, &event_);
                    break;
                case UITouchPhase::moved:
                    view->touchesMoved(touches, &event_);
                    break;
                case UITouchPhase::ended:
                    view->touchesEnded(touches, &event_);
                    break;
                case UITouchPhase::cancelled:
                    view->touchesCancelled(touches, &event_);
                    break;
                default:
                    break;
            }
        }
    }
}

// Frees the touches only when all have finished. With two fingers down, lifting the first changes
// nothing here; lifting the second clears both.
void TouchDispatcher::endSequenceIfDone() {
    for (const auto& touch : touches_)
        if (!finished(*touch))
            return;
    // The sequence is over: recognisers let go of its touches.
    for (const auto& touch : touches_) {
        for (const auto& recognizer : touch->recognizers_) {
            if (recognizer == nullptr)
                continue;
            // Both lists hold plain pointers, so the touch must leave them, and the event below,
            // before touches_ is cleared and frees it.
            auto& seen = recognizer->seenTouches_;
            seen.erase(std::remove(seen.begin(), seen.end(), touch.get()), seen.end());
            auto& own = recognizer->touches_;
            own.erase(std::remove(own.begin(), own.end(), touch.get()), own.end());
        }
    }
    event_.touches_.clear();
    byKey_.clear();
    touches_.clear();
    viewport_ = nullptr;
}

void TouchDispatcher::recognizerDidBegin(UIGestureRecognizer& winner) {
    // Exclusive: the others that share a touch with the winner and have not
    // decided fail.
    std::vector<QPointer<UIGestureRecognizer>> rivals;
    // Goes by the touches seen in the whole sequence, so a recogniser that shared only a finger
    // that has already lifted is a rival too.
    for (UITouch* touch : winner.seenTouches_)
        for (const auto& other : touch->recognizers_)
            if (other != nullptr && other != &winner && !contains(rivals, other))
                rivals.push_back(other);
    for (const auto& rival : rivals) {
        if (rival == nullptr)
            continue;
        // Rivals that have already begun or ended are left as they are.
        if (rival->state() == UIGestureRecognizerState::possible) {
            rival->state_ = UIGestureRecognizerState::failed;
            // With no touches left, the rival would not be among those dispatch resets when a
            // touch finishes, so it returns to possible here.
            if (rival->touches_.empty() && !rival->waitsForMoreTouches())
                rival->resetToPossible();
        }
    }
    if (!winner.cancelsTouchesInView())
        return;
    std::vector<QPointer<UIView>> views;
    for (UITouch* touch : winner.seenTouches_)
        if (touch->deliveredToView_ && touch->view_ != nullptr && !contains(views, touch->view_))
            views.push_back(touch->view_);
    for (const QPointer<UIView>& view : views) {
        if (view == nullptr)
            continue;
        UITouchSet touches;
        std::vector<UITouchPhase> phases;
        for (UITouch* touch : winner.seenTouches_) {
            if (!touch->deliveredToView_ || touch->view_ != view)
                continue;
            // Stays cleared for the rest of the touch's life, so deliverToViews passes it over
            // from now on.
            touch->deliveredToView_ = false;
            // Touches that already ended in their view are not cancelled
            // there again.
            if (touch->phase_ == UITouchPhase::ended && !contains(event_.touches_, touch))
                continue;
            phases.push_back(touch->phase_);
            // The phase is cancelled only while the view is told, and is put back below.
            // deliverToRecognizers picks touches by phase: a moved touch left as cancelled would
            // miss the recognisers that still wait for the move.
            touch->phase_ = UITouchPhase::cancelled;
            touches.push_back(touch);
        }
        if (!touches.empty())
            view->touchesCancelled(touches, &event_);
        for (std::size_t i = 0; i < touches.size(); ++i)
            touches[i]->phase_ = phases[i];
    }
}

void TouchDispatcher::recognizerWillBeDeleted(UIGestureRecognizer& recognizer) {
    for (const auto& touch : touches_) {
        auto& list = touch->recognizers_;
        list.erase(std::remove(list.begin(), list.end(), &recognizer), list.end());
    }
    hovering_.erase(std::remove(hovering_.begin(), hovering_.end(), &recognizer), hovering_.end());
}

void TouchDispatcher::mousePressed(UIViewport& viewport, const QPointF& point) {
    // With the button down the pointer is a touch, so hovering ends before the touch begins.
    pointerLeft(viewport);
    dispatch(viewport, {{mouseKey, point, UITouchPhase::began}});
}

void TouchDispatcher::mouseMoved(UIViewport& viewport, const QPointF& point) {
    dispatch(viewport, {{mouseKey, point, UITouchPhase::moved}});
}

void TouchDispatcher::mouseReleased(UIViewport& viewport, const QPointF& point) {
    dispatch(viewport, {{mouseKey, point, UITouchPhase::ended}});
}

void TouchDispatcher::touchEvent(UIViewport& viewport, const QTouchEvent& event) {
    std::vector<Change> changes;
    for (const QEventPoint& point : event.points()) {
        UITouchPhase phase = UITouchPhase::moved;
        switch (point.state()) {
            case QEventPoint::Pressed:
                phase = UITouchPhase::began;
                break;
            case QEventPoint::Released:
                phase = UITouchPhase::ended;
                break;
            // Points that did not move need no change: dispatch marks them stationary when another
            // one changes.
            case QEventPoint::Stationary:
                continue;
            default:
                break;
        }
        if (event.type() == QEvent::TouchCancel)
            phase = UITouchPhase::cancelled;
        changes.push_back({point.id(), point.position(), phase});
    }
    if (event.type() == QEvent::TouchCancel) {
        // A cancel reaches the running touch-screen touches that the event does not list as well;
        // mouse and pinch touches, with negative keys, go on. A point added twice does no harm,
        // because dispatch removes its key at the first and ignores the second.
        for (const auto& [key, touch] : byKey_)
            if (key >= 0)
                changes.push_back({key, touch->location_, UITouchPhase::cancelled});
    }
    dispatch(viewport, changes);
}

bool TouchDispatcher::nativeGesture(UIViewport& viewport, const QNativeGestureEvent& event,
                                    const QPointF& point) {
    UIView* root = viewport.rootView();
    if (root == nullptr)
        return false;
    // The pinch recognisers along the chain of the view under the pointer.
    UIView* hit = root->hitTest(point, nullptr);
    bool taken = false;
    // Once the pinch has become two touches, recognisers are no longer offered the gesture itself,
    // so it does not change hands halfway. Before that they are asked from the hit view outwards,
    // and the first to accept ends the search.
    if (!pinchTouches_) {
        for (UIView* view = hit; view != nullptr && !taken; view = view->superview()) {
            // Walks a copy, so that a handler may change the view's recognisers meanwhile.
            for (UIGestureRecognizer* recognizer : std::vector(view->gestureRecognizers())) {
                if (!recognizer->isEnabled())
                    continue;
                if (recognizer->nativeGesture(event, point)) {
                    taken = true;
                    break;
                }
            }
        }
    }
    if (taken)
        return true;
    // No recogniser: two touches about the pointer, spread by the scale.
    switch (event.gestureType()) {
        // The start alone makes no touches; they appear with the first zoom step.
        case Qt::BeginNativeGesture:
            return false;
        case Qt::ZoomNativeGesture: {
            if (!pinchTouches_) {
                // Touches already running keep the sequence to themselves, and the pinch is not
                // taken.
                if (!touches_.empty())
                    return false;
                pinchTouches_ = true;
                pinchCentre_ = point;
                pinchSpread_ = pinchStartSpread;
                QPointF half(pinchSpread_ / 2, 0);
                dispatch(viewport, {{pinchKeyA, pinchCentre_ - half, UITouchPhase::began},
                                    {pinchKeyB, pinchCentre_ + half, UITouchPhase::began}});
            }
            // Each value is a relative step. From a spread of 100 a value of 0.1 gives 110, so the
            // touches lie 55 to either side of the centre; another 0.1 gives 121. The first step
            // sends both the start at 50 to either side and this move, so the receiver has a
            // distance to compare with.
            pinchSpread_ *= 1 + event.value();
            QPointF half(pinchSpread_ / 2, 0);
            dispatch(viewport, {{pinchKeyA, pinchCentre_ - half, UITouchPhase::moved},
                                {pinchKeyB, pinchCentre_ + half, UITouchPhase::moved}});
            return true;
        }
        case Qt::EndNativeGesture: {
            if (!pinchTouches_)
                return false;
            // The touches end at their last positions, and the next pinch may again go to a
            // recogniser.
            pinchTouches_ = false;
            QPointF half(pinchSpread_ / 2, 0);
            dispatch(viewport, {{pinchKeyA, pinchCentre_ - half, UITouchPhase::ended},
                                {pinchKeyB, pinchCentre_ + half, UITouchPhase::ended}});
            return true;
        }
        default:
            return false;
    }
}

// Collects the enabled hover recognisers from the hit view up to the root. Moving from a view to
// its superview therefore keeps the superview's recogniser hovering, while the inner one is told
// that the pointer left.
void TouchDispatcher::pointerHovered(UIViewport& viewport, const QPointF& point) {
    UIView* root = viewport.rootView();
    std::vector<QPointer<UIHoverGestureRecognizer>> now;
    if (root != nullptr) {
        for (UIView* view = root->hitTest(point, nullptr); view != nullptr;
             view = view->superview())
            for (UIGestureRecognizer* recognizer : view->gestureRecognizers())
                if (auto* hover = dynamic_cast<UIHoverGestureRecognizer*>(recognizer))
                    if (hover->isEnabled())
                        now.emplace_back(hover);
    }
    // Works on a copy, because deleting a recogniser in a handler erases it from hovering_. Those
    // left behind hear of it before the current ones get the new point.
    for (const auto& previous : std::vector(hovering_))
        if (previous != nullptr && !contains(now, previous))
            previous->pointerLeft();
    hovering_ = now;
    for (const auto& hover : now)
        if (hover != nullptr)
            hover->pointerMoved(point);
}

void TouchDispatcher::pointerLeft(UIViewport&) {
    std::vector<QPointer<UIHoverGestureRecognizer>> left;
    // The list is emptied before any handler runs, so a second call tells nobody twice.
    left.swap(hovering_);
    for (const auto& hover : left)
        if (hover != nullptr)
            hover->pointerLeft();
}

void TouchDispatcher::cancelAll() {
    if (viewport_ == nullptr || touches_.empty())
        return;
    std::vector<Change> changes;
    // byKey_ holds just the touches that have not finished. Cancelling them finishes the sequence,
    // so dispatch also clears the touches and lets go of the viewport.
    for (const auto& [key, touch] : byKey_)
        changes.push_back({key, touch->location_, UITouchPhase::cancelled});
    // The pinch's touches are cancelled with the rest; without this reset the next zoom step would
    // move touches that no longer exist.
    pinchTouches_ = false;
    dispatch(*viewport_, changes);
}

void TouchDispatcher::viewportWillBeDeleted(UIViewport& viewport) {
    // A sequence running in another viewport is not disturbed.
    if (viewport_ == &viewport)
        cancelAll();
    hovering_.clear();
}

}  // namespace vorla::internal
