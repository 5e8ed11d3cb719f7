#pragma once
// A speech bubble: a rounded rectangle with a triangular pointer towards
// `anchorPoint`. The viewer's overlays use its path as their mask, so that
// each overlay points at its toolbar button; drawn, it fills and strokes the
// path in the colours set (neither set: nothing is drawn).
//
// bubblePath(r): the body lies inside r inset by half the line width; the
// pointer goes to the side of r nearest the anchor point (ties: top, bottom,
// left, right); its tip lies 1 point from the anchor point towards the body,
// its height and half its base are `anchorDistance`. An anchor point that is
// not a number gives a body without pointer. The path runs clockwise on
// screen (y down). Setting a property does not redraw.
//
// Main thread only.

#include "platform/ui/UIView.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>

#include <optional>

namespace vorla {

class AnchorView : public UIView {
  public:
    explicit AnchorView(const QRectF& frame = QRectF());

    QPointF anchorPoint() const { return curAnchorPoint_; }
    void setAnchorPoint(const QPointF& point) { curAnchorPoint_ = point; }
    double anchorDistance() const { return curAnchorDistance_; }
    void setAnchorDistance(double distance) { curAnchorDistance_ = distance; }
    std::optional<QColor> fillColor() const { return curFillColor_; }
    void setFillColor(std::optional<QColor> colour) { curFillColor_ = colour; }
    std::optional<QColor> borderColor() const { return curBorderColor_; }
    void setBorderColor(std::optional<QColor> colour) { curBorderColor_ = colour; }
    double borderRadius() const { return curBorderRadius_; }
    void setBorderRadius(double radius) { curBorderRadius_ = radius; }
    double borderLineWidth() const { return curBorderLineWidth_; }
    void setBorderLineWidth(double width) { curBorderLineWidth_ = width; }

    virtual QPainterPath bubblePath(const QRectF& rect) const;
    void draw(QPainter& painter, const QRectF& rect) override;

  private:
    QPointF curAnchorPoint_{0, 0};
    double curAnchorDistance_ = 8;
    std::optional<QColor> curFillColor_;
    std::optional<QColor> curBorderColor_;
    double curBorderRadius_ = 5;
    double curBorderLineWidth_ = 0.5;
};

// The bubble of an anchor view with these values (what bubblePath draws).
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
