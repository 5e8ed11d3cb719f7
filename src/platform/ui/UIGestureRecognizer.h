#pragma once
// Gesture recognisers turn the raw touches of a view (and its subviews) into
// gestures. A recogniser is added to a view (which then owns it) and sees every
// touch that begins in that view's tree while it is enabled.
//
// States: possible until it decides; a continuous gesture (pan, pinch, long
// press, hover) goes began, changed ..., ended or cancelled; a discrete one
// (tap) goes straight to ended (recognised); one that cannot match fails.
// Actions run synchronously at began, changed, ended and cancelled, with the
// recogniser as argument. After ended, cancelled or failed, the recogniser
// returns to possible once all of its touches have ended.
//
// - Exclusive: of the recognisers that see a touch, the first to begin (or to
//   be recognised) wins; the others that are still possible fail.
// - A recogniser that begins cancels the raw touches it has seen in the views
//   that got them (they get touchesCancelled and nothing more), unless
//   `cancelsTouchesInView` is off.
// - Disabling resets it: an active gesture is cancelled (its action runs with
//   the state cancelled), and it ignores the touches it had; after enabling it
//   again it sees only touches that begin then.
// - Locations are the centroid of its touches, converted into any view through
//   that view's current layer transforms (NaN where the view has no point).
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIResponder.h"
#include "platform/ui/UITouch.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <vector>

class QNativeGestureEvent;

namespace vorla {

class UIView;

enum class UIGestureRecognizerState {
    possible = 0,
    began = 1,
    changed = 2,
    ended = 3,
    cancelled = 4,
    failed = 5,
    recognized = ended,
};

class UIGestureRecognizer : public QObject {
  public:
    using Action = std::function<void(UIGestureRecognizer* recognizer)>;

    explicit UIGestureRecognizer(Action action = {});
    ~UIGestureRecognizer() override;

    void addTarget(Action action);

    UIGestureRecognizerState state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    UIView* view() const;
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }

    // The touches the gesture is made of now.
    virtual int numberOfTouches() const;
    virtual QPointF locationInView(const UIView* view) const;

  protected:
    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event);
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event);
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event);
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event);
    // A touchpad gesture over the view (pinch, rotate); true when taken.
    virtual bool nativeGesture(const QNativeGestureEvent& event, const QPointF& viewportPoint);
    // Back to possible: clears the subclass's own state.
    virtual void reset() {}
    // True while the gesture may go on with touches that have not begun yet
    // (a tap waiting for its second tap).
    virtual bool waitsForMoreTouches() const { return false; }

    void setState(UIGestureRecognizerState state);
    // Back to possible now, dropping its touches (for gestures without
    // touches, such as touchpad pinches and hovering).
    void resetToPossible();
    // The recogniser's touches that have not ended, in the order they began.
    const std::vector<UITouch*>& activeTouches() const { return touches_; }
    // The centroid of the active touches in the viewport's coordinates.
    QPointF centroid() const;
    // A viewport point converted into `view` (NaN when it has no point there).
    static QPointF viewportPointInView(const QPointF& point, const UIView* view);

  private:
    friend class UIView;
    friend class internal::TouchDispatcher;

    void sendActions();

    std::vector<Action> actions_;
    UIGestureRecognizerState state_ = UIGestureRecognizerState::possible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    QPointer<UIView> view_;
    std::vector<UITouch*> touches_;
    // Touches seen since it last reset, active or not (for cancelling them in
    // their views when the gesture begins).
    std::vector<UITouch*> seenTouches_;
    QPointF lastCentroid_;
};

}  // namespace vorla
