/*
 * Computes one scale from either of two sources, with native_ telling which is in charge. Touches
 * give a reference scale multiplied by the current finger distance over a reference distance;
 * touchpad steps multiply nativeScale_ directly. While native_ is set the touch callbacks do
 * nothing, and a touchpad gesture is refused while touches are down. Both sources drive the same
 * states, and reset() returns both to a scale of 1.
 */
#include "platform/ui/UIPinchGestureRecognizer.h"

#include "platform/ui/MediaTime.h"

#include <QNativeGestureEvent>

#include <cmath>

namespace vorla {

double UIPinchGestureRecognizer::currentDistance() const {
    const auto& touches = activeTouches();
    if (touches.size() < 2)
        return 0;
    QPointF d = touches[0]->locationInView(nullptr) - touches[1]->locationInView(nullptr);
    return std::hypot(d.x(), d.y());
}

// With a reference scale of 2 and a reference distance of 100, fingers 150 apart give 3. Without
// two fingers, or when they started on the same point, the reference scale is returned and nothing
// is divided by zero.
double UIPinchGestureRecognizer::scale() const {
    if (native_)
        return nativeScale_;
    if (!twoTouches_ || referenceDistance_ <= 0)
        return referenceScale_;
    return referenceScale_ * currentDistance() / referenceDistance_;
}

void UIPinchGestureRecognizer::setScale(double scale) {
    if (!std::isfinite(scale))
        return;
    if (native_) {
        nativeScale_ = scale;
        return;
    }
    referenceScale_ = scale;
    // Measuring restarts at the present distance, so the scale reads exactly the value set.
    // startDistance_ stays, which leaves the threshold for beginning untouched.
    if (twoTouches_)
        referenceDistance_ = currentDistance();
}

int UIPinchGestureRecognizer::numberOfTouches() const {
    return native_ ? 2 : UIGestureRecognizer::numberOfTouches();
}

QPointF UIPinchGestureRecognizer::locationInView(const UIView* view) const {
    if (native_)
        return viewportPointInView(nativePoint_, view);
    return UIGestureRecognizer::locationInView(view);
}

// Expects the scale to be updated already and `before` to hold the old one: from 1.0 to 1.1 in
// 0.05 seconds gives 2 per second. The first change only records its time, and a second one at the
// same time leaves the velocity as it was.
void UIPinchGestureRecognizer::noteScaleChange(double before) {
    double now = mediaTime();
    double dt = now - lastChangeTime_;
    if (lastChangeTime_ > 0 && dt > 0)
        velocity_ = (scale() - before) / dt;
    lastChangeTime_ = now;
}

void UIPinchGestureRecognizer::touchesBegan(const UITouchSet&, UIEvent*) {
    if (native_)
        return;
    // A third finger does not measure anew, because twoTouches_ is already set.
    if (activeTouches().size() >= 2 && !twoTouches_) {
        // From now on the scale follows the first two fingers.
        double held = scale();
        twoTouches_ = true;
        referenceDistance_ = currentDistance();
        referenceScale_ = held;
        if (state() == UIGestureRecognizerState::possible)
            startDistance_ = referenceDistance_;
    }
}

void UIPinchGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*) {
    if (native_)
        return;
    if (state() == UIGestureRecognizerState::possible) {
        // Spreading and closing both count. The reference stays where the fingers landed, so a
        // pinch from 100 to 110 points begins with a scale of 1.1, not 1.
        if (twoTouches_ && std::abs(currentDistance() - startDistance_) > hysteresis) {
            noteScaleChange(scale());
            setState(UIGestureRecognizerState::began);
        }
        return;
    }
    if (state() == UIGestureRecognizerState::began ||
        state() == UIGestureRecognizerState::changed) {
        noteScaleChange(scale());
        setState(UIGestureRecognizerState::changed);
    }
}

void UIPinchGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent*) {
    if (native_)
        return;
    // The lifting touches are still among the active ones here and are subtracted.
    std::size_t stay = activeTouches().size() - touches.size();
    bool active =
        state() == UIGestureRecognizerState::began || state() == UIGestureRecognizerState::changed;
    if (stay < 2 && twoTouches_) {
        // Hold the scale while fewer than two fingers are down.
        referenceScale_ = scale();
        twoTouches_ = false;
    }
    if (stay == 0) {
        setState(active ? UIGestureRecognizerState::ended : UIGestureRecognizerState::failed);
    } else if (!active && stay < 2) {
        setState(UIGestureRecognizerState::failed);
    }
}

void UIPinchGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*) {
    if (native_)
        return;
    bool active =
        state() == UIGestureRecognizerState::began || state() == UIGestureRecognizerState::changed;
    setState(active ? UIGestureRecognizerState::cancelled : UIGestureRecognizerState::failed);
}

bool UIPinchGestureRecognizer::nativeGesture(const QNativeGestureEvent& event,
                                             const QPointF& viewportPoint) {
    bool active =
        state() == UIGestureRecognizerState::began || state() == UIGestureRecognizerState::changed;
    switch (event.gestureType()) {
        // Only prepares the gesture: the state changes with the first zoom step, so a begin and an
        // end without zoom report nothing.
        case Qt::BeginNativeGesture:
            if (!activeTouches().empty())
                return false;
            native_ = true;
            nativeScale_ = 1;
            nativePoint_ = viewportPoint;
            return true;
        case Qt::ZoomNativeGesture: {
            // A zoom step may arrive without a begin and then starts the gesture itself.
            if (!native_) {
                if (!activeTouches().empty())
                    return false;
                native_ = true;
                nativeScale_ = 1;
            }
            nativePoint_ = viewportPoint;
            double before = nativeScale_;
            // Steps compound: two of 0.1 give 1.21.
            nativeScale_ *= 1 + event.value();
            noteScaleChange(before);
            setState(active ? UIGestureRecognizerState::changed : UIGestureRecognizerState::began);
            return true;
        }
        case Qt::EndNativeGesture:
            if (!native_)
                return false;
            if (active)
                setState(UIGestureRecognizerState::ended);
            resetToPossible();
            return true;
        default:
            return false;
    }
}

void UIPinchGestureRecognizer::reset() {
    referenceScale_ = 1;
    referenceDistance_ = 0;
    startDistance_ = 0;
    twoTouches_ = false;
    native_ = false;
    nativeScale_ = 1;
    velocity_ = 0;
    // Zero marks that no change was seen yet, so a velocity never spans two gestures.
    lastChangeTime_ = 0;
}

}  // namespace vorla
