#pragma once
// A pan: it begins once the centroid of its touches has moved more than 10
// points from where they went down (with between `minimumNumberOfTouches` and
// `maximumNumberOfTouches` touches), changes with every move, and ends when
// its touches lift. A mouse drag is a one-finger pan.
//
// - translationInView: how far the touches moved since they went down (or
//   since the last setTranslation), measured in the view's coordinates. The
//   reference point is kept in the viewport's coordinates and converted with
//   the view's current transform, so a view that moves or tilts between two
//   events does not make the translation jump. Adding or lifting a finger does
//   not make it jump either.
// - velocityInView: points per second over the last 100 ms, in the view.
//
// UIScreenEdgePanGestureRecognizer: a pan that begins only for touches that go
// down within 20 points of its view's left edge (the back-swipe).
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/VelocityTracker.h"

#include <climits>

namespace vorla {

class UIPanGestureRecognizer : public UIGestureRecognizer {
  public:
    using UIGestureRecognizer::UIGestureRecognizer;

    int minimumNumberOfTouches() const { return minimumTouches_; }
    void setMinimumNumberOfTouches(int count) { minimumTouches_ = count; }
    int maximumNumberOfTouches() const { return maximumTouches_; }
    void setMaximumNumberOfTouches(int count) { maximumTouches_ = count; }

    QPointF translationInView(const UIView* view) const;
    void setTranslation(const QPointF& translation, const UIView* view);
    QPointF velocityInView(const UIView* view) const;

    // The distance the touches must move before the pan begins.
    static constexpr double hysteresis = 10;

  protected:
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;
    // Whether a pan whose touches went down at `start` (viewport) may begin.
    virtual bool mayBeginAt(const QPointF& start) const;

  private:
    void sample();
    void keepAnchorThroughTouchChange(const QPointF& centroidBefore);

    int minimumTouches_ = 1;
    int maximumTouches_ = INT_MAX;
    QPointF start_;
    QPointF anchor_;
    bool tracking_ = false;
    VelocityTracker samples_;
};

class UIScreenEdgePanGestureRecognizer : public UIPanGestureRecognizer {
  public:
    using UIPanGestureRecognizer::UIPanGestureRecognizer;
    static constexpr double edgeWidth = 20;

  protected:
    bool mayBeginAt(const QPointF& start) const override;
};

}  // namespace vorla
