#pragma once
// An on/off switch in the platform's look: a 51 x 31 point pill, green when
// on, grey when off, with a white knob; light and dark.
//
// - A click (a touch down and up inside) flips it; a drag moves the knob, and
//   where the knob is let go decides (past the middle: on). Either sends
//   valueChanged once, and only when the value changed.
// - `setOn` in code changes the value without valueChanged; animated, the
//   knob slides over 0.2 s.
// - The frame's size is always 51 x 31; setting another keeps the origin.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIControl.h"

class QVariantAnimation;

namespace vorla {

class UISwitch : public UIControl {
  public:
    explicit UISwitch(const QRectF& frame = QRectF());
    ~UISwitch() override;

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);

    static constexpr double width = 51;
    static constexpr double height = 31;

    bool tracksDrags() const override { return true; }
    void setFrame(const QRectF& frame) override;
    QSizeF intrinsicContentSize() const override { return {width, height}; }
    QSizeF sizeThatFits(const QSizeF&) const override { return {width, height}; }
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void draw(QPainter& painter, const QRectF& rect) override;

  private:
    void moveKnob(double position, bool animated);

    bool on_ = false;
    double knob_ = 0;  // where the knob is drawn: 0 off, 1 on, in between while it moves
    QVariantAnimation* slide_ = nullptr;
    // The touch: where it began, where the knob was then, whether it moved
    // far enough to count as a drag.
    bool touching_ = false;
    double touchStartX_ = 0;
    double knobAtStart_ = 0;
    bool dragging_ = false;
};

}  // namespace vorla
