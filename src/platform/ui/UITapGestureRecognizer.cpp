/*
 * Counts touches into taps and taps into one recognition. touchesBegan adds up the fingers of the
 * current tap, touchesEnded judges it once the last finger lifts, and a single-shot timer bounds
 * the gap before the next tap. The state stays possible between taps, and reset clears the counts
 * for a fresh sequence.
 */
#include "platform/ui/UITapGestureRecognizer.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <cmath>

namespace vorla {

UITapGestureRecognizer::UITapGestureRecognizer(Action action)
    : UIGestureRecognizer(std::move(action)) {
    nextTapTimer_.setSingleShot(true);
    QObject::connect(&nextTapTimer_, &QTimer::timeout, this, [this] {
        // No touch is down to close the sequence here, so the handler itself goes from failed back
        // to possible.
        if (state() == UIGestureRecognizerState::possible && activeTouches().empty()) {
            setState(UIGestureRecognizerState::failed);
            resetToPossible();
        }
    });
}

QPointF UITapGestureRecognizer::locationInView(const UIView* view) const {
    if (!activeTouches().empty())
        return UIGestureRecognizer::locationInView(view);
    // Once no touch is active, the stored point still answers where the tap was.
    return viewportPointInView(lastLocation_, view);
}

void UITapGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent*) {
    nextTapTimer_.stop();
    if (touchesThisTap_ == 0)
        start_ = centroid();
    touchesThisTap_ += int(touches.size());
    if (touchesThisTap_ > touchesRequired_)
        setState(UIGestureRecognizerState::failed);
}

void UITapGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*) {
    for (UITouch* touch : activeTouches()) {
        QPointF moved = touch->locationInView(nullptr) - start_;
        if (activeTouches().size() == 1 && std::hypot(moved.x(), moved.y()) > allowableMovement) {
            setState(UIGestureRecognizerState::failed);
            return;
        }
    }
    lastLocation_ = centroid();
}

void UITapGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent*) {
    if (state() != UIGestureRecognizerState::possible)
        return;
    lastLocation_ = centroid();
    // The lifting touches still count as active here, so a larger active set means that other
    // fingers remain.
    if (activeTouches().size() > touches.size())
        return;  // fingers still down
    if (touchesThisTap_ != touchesRequired_) {
        setState(UIGestureRecognizerState::failed);
        return;
    }
    touchesThisTap_ = 0;
    // With two taps required, the first lift makes taps_ 1 and starts the timer; the second makes
    // it 2 and ends the gesture.
    if (++taps_ >= tapsRequired_) {
        setState(UIGestureRecognizerState::ended);
        return;
    }
    nextTapTimer_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void UITapGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*) {
    if (state() == UIGestureRecognizerState::possible)
        setState(UIGestureRecognizerState::failed);
}

bool UITapGestureRecognizer::waitsForMoreTouches() const {
    return nextTapTimer_.isActive();
}

void UITapGestureRecognizer::reset() {
    nextTapTimer_.stop();
    taps_ = 0;
    touchesThisTap_ = 0;
}

}  // namespace vorla
