#pragma once
// A speech bubble: a rounded rectangle with a triangular pointer towards
// `anchorPoint`. The viewer's overlays use its path as their mask, so that
// each overlay points at its toolbar button; the view itself draws nothing.
//
// bubblePath(r): the body lies inside r inset by half the line width; the
// pointer goes to the side of r nearest the anchor point (ties: top, bottom,
// left, right); its tip lies 1 point from the anchor point towards the body,
// its height and half its base are `anchorDistance`. An anchor point that is
// not a number gives a body without pointer. The path runs clockwise on
// screen (y down). Setting the anchor point does not redraw.
//
// Main thread only.

#include "platform/ui/UIView.h"

#include <QPainterPath>
#include <QPointF>

namespace vorla {

class AnchorView : public UIView {
  public:
    explicit AnchorView(const QRectF& frame = QRectF());

    QPointF anchorPoint() const { return curAnchorPoint_; }
    void setAnchorPoint(const QPointF& point) { curAnchorPoint_ = point; }
    // The bubble's measures, the same for every overlay.
    double anchorDistance() const { return 8; }
    double borderRadius() const { return 5; }
    double borderLineWidth() const { return 0.5; }

    virtual QPainterPath bubblePath(const QRectF& rect) const;

  private:
    QPointF curAnchorPoint_{0, 0};
};

// The bubble of an anchor view with these values (what bubblePath gives).
QPainterPath bubblePath(const QRectF& rect, const QPointF& anchor, double distance, double radius,
                        double lineWidth);

// The play symbol over a video: a white disc with a gray triangle whose
// corners are fixed fractions of the view (for 70 x 70: (24, 17), (55, 35),
// (24, 53)).
class PlayButtonView : public UIView {
  public:
    explicit PlayButtonView(const QRectF& frame = QRectF());
    void draw(QPainter& painter, const QRectF& rect) override;
};

// The triangle of a play view of `size`.
QPolygonF playTriangle(const QSizeF& size);

}  // namespace vorla
