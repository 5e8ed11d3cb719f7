#pragma once
// Turns the viewports' pointer input into touches for recognisers and views:
// the mouse with its left button down is one touch, touch-screen points are
// touches, a touchpad pinch goes to the pinch recognisers of the views under
// the pointer (or becomes two touches about the pointer for views that take
// raw touches), and pointer moves without a button drive hover recognisers.
//
// For each change the recognisers of the touch (those of the view it first
// hit and of that view's superviews, enabled when it began) see it first,
// then the view, unless a recogniser that began has cancelled it there.
//
// Main thread only.

#include "platform/ui/UITouch.h"

#include <QPointF>
#include <QPointer>

#include <map>
#include <memory>
#include <vector>

class QNativeGestureEvent;
class QTouchEvent;

namespace vorla {
class UIGestureRecognizer;
class UIHoverGestureRecognizer;
class UIViewport;
}  // namespace vorla

namespace vorla::internal {

class TouchDispatcher {
  public:
    static TouchDispatcher& shared();

    // Pointer input of a viewport, at a point in its coordinates.
    void mousePressed(UIViewport& viewport, const QPointF& point);
    void mouseMoved(UIViewport& viewport, const QPointF& point);
    void mouseReleased(UIViewport& viewport, const QPointF& point);
    void touchEvent(UIViewport& viewport, const QTouchEvent& event);
    // True when a recogniser or a view took the gesture.
    bool nativeGesture(UIViewport& viewport, const QNativeGestureEvent& event,
                       const QPointF& point);
    void pointerHovered(UIViewport& viewport, const QPointF& point);
    void pointerLeft(UIViewport& viewport);

    // Every running touch is cancelled (the application stops taking input,
    // or a viewport goes away).
    void cancelAll();
    void viewportWillBeDeleted(UIViewport& viewport);

    void recognizerDidBegin(UIGestureRecognizer& recognizer);
    void recognizerWillBeDeleted(UIGestureRecognizer& recognizer);

  private:
    struct Change {
        int key;
        QPointF point;
        UITouchPhase phase;
    };

    void dispatch(UIViewport& viewport, const std::vector<Change>& changes);
    void beginTouch(UIViewport& viewport, const Change& change, double now);
    void deliverToRecognizers(const std::vector<UITouch*>& changed);
    void deliverToViews(const std::vector<UITouch*>& changed);
    void endSequenceIfDone();
    int tapCountFor(const QPointF& point, double now) const;
    void noteTapEnded(const UITouch& touch, double now);

    std::vector<std::unique_ptr<UITouch>> touches_;
    std::map<int, UITouch*> byKey_;
    UIEvent event_;
    QPointer<UIViewport> viewport_;
    // The last tap, for tap counts.
    double lastTapTime_ = -1e9;
    QPointF lastTapPoint_;
    int lastTapCount_ = 0;
    // A touchpad pinch turned into two touches.
    bool pinchTouches_ = false;
    QPointF pinchCentre_;
    double pinchSpread_ = 0;
    // Hover recognisers the pointer is over.
    std::vector<QPointer<UIHoverGestureRecognizer>> hovering_;
};

}  // namespace vorla::internal
