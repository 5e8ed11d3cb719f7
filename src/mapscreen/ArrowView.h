#pragma once
// A filled arrow with a black outline, drawn to fit the view's bounds: a
// marker of the tutorial overlay. `directionName` ("right", "left", "up" or
// "down") says where it points; any other word draws nothing. The fill is
// `drawingColor`, or the painter's brush when it has none. The background is
// clear. Setting the fields does not redraw by itself (call setNeedsDisplay).
//
// For the four directions every drawing recomputes the three sizes from the
// bounds inset by 3 points (`inset`, width iw, height ih): across a horizontal
// arrow the shaft is ih / 2 and the head ih wide, and the head is iw / 2 long;
// a vertical arrow swaps the roles. Until the first drawing they keep 20, 40
// and 60.
//
// Main thread only.

#include "platform/ui/UIView.h"

#include <QColor>
#include <QPolygonF>
#include <QString>

#include <optional>

namespace vorla {

class ArrowView : public UIView {
  public:
    explicit ArrowView(const QRectF& frame = QRectF());

    QString directionName;
    std::optional<QColor> drawingColor;
    double tailWidth = 20;
    double headWidth = 40;
    double headLength = 60;

    static constexpr double inset = 3;

    // The outline from `start` to the tip at `end` with the current sizes,
    // closed, in the view's coordinates (seven points, tail side first).
    QPolygonF arrowOutline(const QPointF& start, const QPointF& end) const;
    // What drawing into `rect` draws: recomputes the sizes for the direction
    // and gives the outline, or none (sizes kept) for an unknown direction.
    std::optional<QPolygonF> outlineForRect(const QRectF& rect);

    void draw(QPainter& painter, const QRectF& rect) override;
};

}  // namespace vorla
