#pragma once
// A scroll view's indicator on one axis: a track along the right (vertical)
// or bottom (horizontal) edge with a thumb whose length and place show the
// visible share of the content. It lies in the scroll view's own coordinates
// (moving with the offset) in front of the content. Dragging the thumb moves
// the offset in proportion; a press on the track beside the thumb pages
// towards it.
//
// Main thread only.

#include "platform/ui/UIView.h"

namespace vorla {
class UIScrollView;
}

namespace vorla::internal {

class ScrollIndicator : public UIView {
  public:
    enum class Axis { vertical, horizontal };

    ScrollIndicator(UIScrollView& scrollView, Axis axis);

    Axis axis() const { return axis_; }
    // Places track and thumb for the scroll view's current offset, size and
    // insets; hides the indicator when it is not wanted (`shows`) or there is
    // nothing to scroll.
    void update(bool shows);
    // The thumb in the indicator's own coordinates.
    QRectF thumbRect() const { return thumb_; }
    bool isDragging() const { return dragging_; }
    // Whether the content is longer than the view on this axis.
    bool hasRange() const { return range_ > 0; }

    void draw(QPainter& painter, const QRectF& rect) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    // Width of the track across the axis (the area that takes presses).
    static constexpr double trackWidth = 12;

  private:
    double along(const QPointF& point) const;

    UIScrollView& scrollView_;
    Axis axis_;
    QRectF thumb_;
    double range_ = 0;   // offsets the content can take on this axis
    double travel_ = 0;  // how far the thumb can move
    bool dragging_ = false;
    double grabOffset_ = 0;  // the scroll offset when the drag began
    double grabPoint_ = 0;
};

}  // namespace vorla::internal
