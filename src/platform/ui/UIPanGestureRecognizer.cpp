/*
 * Follows the centroid of the active touches against two points in viewport coordinates: start_,
 * which decides when the pan may begin, and anchor_, from which the translation is measured. The
 * first touch sets both and turns tracking_ on; until then, and after reset(), the translation
 * reads zero and moves are ignored. Moves feed the velocity samples and then the state. When a
 * finger joins or leaves a pan that goes on, both points shift with the centroid and the samples
 * start over.
 */
#include "platform/ui/UIPanGestureRecognizer.h"

#include "platform/system/PlaneGeometry.h"
#include "platform/ui/MediaTime.h"
#include "platform/ui/UIView.h"

#include <cmath>

namespace vorla {

QPointF UIPanGestureRecognizer::translationInView(const UIView* view) const {
    if (!tracking_)
        return {0, 0};
    QPointF now = viewportPointInView(centroid(), view);
    QPointF anchor = viewportPointInView(anchor_, view);
    return now - anchor;
}

// Places the anchor so that translationInView gives `translation` for the same view: with the
// centroid at (100, 50), no view and a translation of (30, 0), the anchor becomes (70, 50).
void UIPanGestureRecognizer::setTranslation(const QPointF& translation, const UIView* view) {
    if (!tracking_ || !isFinite(translation))
        return;
    QPointF now = viewportPointInView(centroid(), view);
    QPointF anchor =
        view != nullptr ? view->convertPointToView(now - translation, nullptr) : now - translation;
    // Where the way back through the view gives no finite point, the translation counts in
    // viewport coordinates instead.
    anchor_ = isFinite(anchor) ? anchor : centroid() - translation;
}

QPointF UIPanGestureRecognizer::velocityInView(const UIView* view) const {
    return samples_.velocity(
        [view](const QPointF& point) { return viewportPointInView(point, view); });
}

void UIPanGestureRecognizer::sample() {
    samples_.add(mediaTime(), centroid());
}

void UIPanGestureRecognizer::keepAnchorThroughTouchChange(const QPointF& centroidBefore) {
    // The centroid jumps when a finger comes or goes; the anchor jumps with
    // it so that the translation does not.
    QPointF shift = centroid() - centroidBefore;
    anchor_ += shift;
    // The start shifts too, or a landing finger alone could exceed the hysteresis and begin the
    // pan.
    start_ += shift;
    samples_.clear();
    sample();
}

void UIPanGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent*) {
    int count = numberOfTouches();
    // Too many fingers fail only a pan that has not begun; a running one goes on with them.
    if (count > maximumTouches_ && state() == UIGestureRecognizerState::possible) {
        setState(UIGestureRecognizerState::failed);
        return;
    }
    if (!tracking_) {
        tracking_ = true;
        start_ = centroid();
        anchor_ = start_;
        samples_.clear();
        sample();
        return;
    }
    // A finger more: the centroid before it came down.
    QPointF before{0, 0};
    int others = 0;
    // The new touches are already among the active ones, so leaving them out gives the old
    // centroid. A finger at x 100 joined by one at x 200 moves the centroid to 150, and both
    // points shift by 50.
    for (UITouch* touch : activeTouches()) {
        if (std::find(touches.begin(), touches.end(), touch) != touches.end())
            continue;
        before += touch->locationInView(nullptr);
        ++others;
    }
    if (others > 0)
        keepAnchorThroughTouchChange(before / others);
}

void UIPanGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*) {
    if (!tracking_)
        return;
    sample();
    int count = numberOfTouches();
    if (state() == UIGestureRecognizerState::possible) {
        QPointF moved = centroid() - start_;
        if (count >= minimumTouches_ && count <= maximumTouches_ &&
            std::hypot(moved.x(), moved.y()) > hysteresis && mayBeginAt(start_))
            setState(UIGestureRecognizerState::began);
        return;
    }
    if (state() == UIGestureRecognizerState::began || state() == UIGestureRecognizerState::changed)
        setState(UIGestureRecognizerState::changed);
}

void UIPanGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent*) {
    bool active =
        state() == UIGestureRecognizerState::began || state() == UIGestureRecognizerState::changed;
    // The touches that stay.
    QPointF remaining{0, 0};
    int stay = 0;
    for (UITouch* touch : activeTouches()) {
        if (std::find(touches.begin(), touches.end(), touch) != touches.end())
            continue;
        remaining += touch->locationInView(nullptr);
        ++stay;
    }
    if (stay == 0) {
        sample();
        if (active) {
            setState(UIGestureRecognizerState::ended);
        } else if (state() == UIGestureRecognizerState::possible) {
            setState(UIGestureRecognizerState::failed);
        }
        return;
    }
    if (active && stay < minimumTouches_) {
        setState(UIGestureRecognizerState::ended);
        return;
    }
    // Re-anchor on the fingers that stay.
    QPointF before = centroid();
    QPointF after = remaining / stay;
    anchor_ += after - before;
    start_ += after - before;
    samples_.clear();
    // The active touches still include the lifting ones here, so the new centroid is added
    // directly instead of through sample().
    samples_.add(mediaTime(), after);
}

void UIPanGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*) {
    if (state() == UIGestureRecognizerState::began ||
        state() == UIGestureRecognizerState::changed) {
        setState(UIGestureRecognizerState::cancelled);
    } else if (state() == UIGestureRecognizerState::possible) {
        setState(UIGestureRecognizerState::failed);
    }
}

// The start and the anchor keep their old values, which the next first touch overwrites.
void UIPanGestureRecognizer::reset() {
    tracking_ = false;
    samples_.clear();
}

bool UIPanGestureRecognizer::mayBeginAt(const QPointF&) const {
    return true;
}

// Measures from the left of the bounds: where they start at x 100, a touch at 115 is 15 points in
// and passes. A point left of the edge passes too.
bool UIScreenEdgePanGestureRecognizer::mayBeginAt(const QPointF& start) const {
    QPointF local = viewportPointInView(start, view());
    return std::isfinite(local.x()) && view() != nullptr &&
           local.x() - view()->bounds().left() <= edgeWidth;
}

}  // namespace vorla
