/*
 * Recognises a press by racing a single-shot timer against movement and lifting. touchesBegan
 * records the start point and starts the timer once enough fingers are down; the timeout moves the
 * state from possible to began, unless a move, a lift or a cancel has stopped the timer first.
 * After that, touch events only report changed, ended or cancelled.
 */
#include "platform/ui/UILongPressGestureRecognizer.h"

#include <cmath>

namespace vorla {

UILongPressGestureRecognizer::UILongPressGestureRecognizer(Action action)
    : UIGestureRecognizer(std::move(action)) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        // Checked again at the timeout, since the state or the number of fingers may differ from
        // when the timer started.
        if (state() == UIGestureRecognizerState::possible &&
            int(activeTouches().size()) == touchesRequired_)
            setState(UIGestureRecognizerState::began);
    });
}

void UILongPressGestureRecognizer::touchesBegan(const UITouchSet&, UIEvent*) {
    if (state() != UIGestureRecognizerState::possible)
        return;
    int count = int(activeTouches().size());
    // One finger too many fails the press only before it begins; later ones are turned away by the
    // state check above.
    if (count > touchesRequired_) {
        timer_.stop();
        setState(UIGestureRecognizerState::failed);
        return;
    }
    if (count == touchesRequired_) {
        start_ = centroid();
        // 0.5 s gives 500 ms; a negative duration counts as 0.
        timer_.start(std::max(0, int(std::lround(minimumPressDuration_ * 1000))));
    }
}

void UILongPressGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*) {
    if (state() == UIGestureRecognizerState::possible) {
        // Without a running timer, start_ holds no point of this press to measure from.
        if (!timer_.isActive())
            return;
        QPointF moved = centroid() - start_;
        // The distance is straight-line: a move of (6, 8) is exactly 10 and still holds, (8, 8) is
        // about 11.3 and fails.
        if (std::hypot(moved.x(), moved.y()) > allowableMovement_) {
            timer_.stop();
            setState(UIGestureRecognizerState::failed);
        }
        return;
    }
    // Once begun, the press may travel any distance.
    if (state() == UIGestureRecognizerState::began || state() == UIGestureRecognizerState::changed)
        setState(UIGestureRecognizerState::changed);
}

void UILongPressGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*) {
    timer_.stop();
    if (state() == UIGestureRecognizerState::possible) {
        setState(UIGestureRecognizerState::failed);
    } else if (state() == UIGestureRecognizerState::began ||
               state() == UIGestureRecognizerState::changed) {
        setState(UIGestureRecognizerState::ended);
    }
}

void UILongPressGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*) {
    timer_.stop();
    if (state() == UIGestureRecognizerState::began ||
        state() == UIGestureRecognizerState::changed) {
        setState(UIGestureRecognizerState::cancelled);
    } else if (state() == UIGestureRecognizerState::possible) {
        setState(UIGestureRecognizerState::failed);
    }
}

void UILongPressGestureRecognizer::reset() {
    // A timer left running could begin a press in the next touch sequence.
    timer_.stop();
}

}  // namespace vorla
