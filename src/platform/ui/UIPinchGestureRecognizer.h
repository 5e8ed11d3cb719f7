#pragma once
// A pinch: two touches whose distance changes by more than 8 points begin it;
// `scale` is the distance now over the distance when the touches went down
// (settable: setting 1 measures from the current distance on). Lifting one of
// the two fingers keeps the gesture (scale held, one touch) until the last
// lifts. A touchpad pinch over the view drives it too: each step multiplies
// the scale by (1 + the step's value), with two touches reported and the
// pointer as location.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIGestureRecognizer.h"

namespace vorla {

class UIPinchGestureRecognizer : public UIGestureRecognizer {
  public:
    using UIGestureRecognizer::UIGestureRecognizer;

    double scale() const;
    void setScale(double scale);
    // Scale per second, from the last two changes.
    double velocity() const { return velocity_; }

    int numberOfTouches() const override;
    QPointF locationInView(const UIView* view) const override;

    static constexpr double hysteresis = 8;

  protected:
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    bool nativeGesture(const QNativeGestureEvent& event, const QPointF& viewportPoint) override;
    void reset() override;

  private:
    double currentDistance() const;
    void noteScaleChange(double before);

    double referenceScale_ = 1;
    double referenceDistance_ = 0;
    double startDistance_ = 0;
    bool twoTouches_ = false;
    bool native_ = false;
    double nativeScale_ = 1;
    QPointF nativePoint_;
    double velocity_ = 0;
    double lastChangeTime_ = 0;
};

}  // namespace vorla
