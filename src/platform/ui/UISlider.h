#pragma once
// A horizontal slider in the platform's look: a 4-point track, the part
// left of the thumb in the tint colour, a white 28-point round thumb; light
// and dark.
//
// - The value lies between `minimumValue` and `maximumValue` (0 and 1 unless
//   set); a value outside is clamped. Non-finite values and limits are
//   refused and logged: the old ones stay. A minimum set above the maximum
//   raises the maximum to it, and a maximum below the minimum lowers the
//   minimum.
// - Touch: a press on the thumb grabs it where it was pressed; a press
//   elsewhere on the track moves the thumb there first. While the thumb
//   moves, `isContinuous` (true unless set) sends valueChanged for every
//   change; otherwise one valueChanged comes when the touch ends, if the
//   value changed. `setValue` in code sends nothing.
// - A drag that starts on the slider moves it (`tracksDrags`), not what
//   holds it.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIControl.h"

namespace vorla {

class UISlider : public UIControl {
  public:
    explicit UISlider(const QRectF& frame = QRectF());

    float value() const { return value_; }
    void setValue(float value, bool animated = false);
    float minimumValue() const { return minimum_; }
    void setMinimumValue(float value);
    float maximumValue() const { return maximum_; }
    void setMaximumValue(float value);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }

    // The thumb's rectangle in the slider's bounds, for the current value.
    QRectF thumbRect() const;
    static constexpr double thumbDiameter = 28;

    bool tracksDrags() const override { return true; }
    QSizeF intrinsicContentSize() const override { return {-1, 31}; }
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void tintColorDidChange() override { setNeedsDisplay(); }
    void draw(QPainter& painter, const QRectF& rect) override;

  private:
    // The value at a point of the bounds (the thumb's centre there).
    float valueAt(double x) const;
    // Moves the thumb for a touch at x; true when the value changed.
    bool track(double x);

    float value_ = 0;
    float minimum_ = 0;
    float maximum_ = 1;
    bool continuous_ = true;
    bool touching_ = false;
    double grabOffset_ = 0;
    float valueAtStart_ = 0;
};

}  // namespace vorla
