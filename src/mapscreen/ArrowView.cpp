/*
 * Draws an arrow that spans the view, less an inset, and points the way a direction word says.
 * Each draw derives the arrow's proportions from the rectangle, stores them in the view, builds
 * the outline between the midpoints of two opposite sides and paints it. The sizes must be set
 * before the outline is built, because arrowOutline reads them from the view.
 */
#include "mapscreen/ArrowView.h"

#include <QPainter>

#include <cmath>

namespace vorla {

namespace {

// Fills first, so that the inner half of the stroke, which is centred on the edge, is not covered.
void fillAndStroke(QPainter& painter, const QPolygonF& outline) {
    QPainterPath path;
    path.addPolygon(outline);
    path.closeSubpath();
    painter.fillPath(path, painter.brush());
    painter.strokePath(path, painter.pen());
}

}  // namespace

ArrowView::ArrowView(const QRectF& frame) : UIView(frame) {
    setBackgroundColor(QColor());
}

QPolygonF ArrowView::arrowOutline(const QPointF& start, const QPointF& end) const {
    double dx = end.x() - start.x();
    double dy = end.y() - start.y();
    double length = std::hypot(dx, dy);
    // Without a length there is no direction, and the divisions below would be by zero.
    if (length <= 0)
        return {};
    double neck = length - headLength;
    const QPointF along[] = {{0, tailWidth / 2}, {neck, tailWidth / 2},  {neck, headWidth / 2},
                             {length, 0},        {neck, -headWidth / 2}, {neck, -tailWidth / 2},
                             {0, -tailWidth / 2}};
    // For an arrow from (0, 0) to (0, 40) with a tail 10 wide, the first corner (0, 5) lands on
    // (-5, 0).
    QPolygonF outline;
    // (u along the arrow, v across it) rotated onto the direction and moved
    // to the start.
    for (const QPointF& p : along)
        outline << QPointF(start.x() + p.x() * dx / length - p.y() * dy / length,
                           start.y() + p.x() * dy / length + p.y() * dx / length);
    outline << outline.front();
    return outline;
}

std::optional<QPolygonF> ArrowView::outlineForRect(const QRectF& rect) {
    QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
    double w = rect.width();
    double h = rect.height();
    bool horizontal =
        directionName == QLatin1String("right") || directionName == QLatin1String("left");
    bool vertical = directionName == QLatin1String("up") || directionName == QLatin1String("down");
    // An unknown word gives no outline and leaves the stored sizes as they were.
    if (!horizontal && !vertical)
        return std::nullopt;
    // Pointing right in an inner area of 40 by 20, the tail is 10 wide and the head 20 wide and 20
    // long, half of the arrow's length.
    if (horizontal) {
        tailWidth = inner.height() / 2;
        headWidth = inner.height();
        headLength = inner.width() / 2;
    } else {
        tailWidth = inner.width() / 2;
        headWidth = inner.width();
        headLength = inner.height() / 2;
    }
    QPointF left(rect.x() + inset, rect.y() + h / 2);
    QPointF right(rect.x() + w - inset, rect.y() + h / 2);
    QPointF top(rect.x() + w / 2, rect.y() + inset);
    QPointF bottom(rect.x() + w / 2, rect.y() + h - inset);
    if (directionName == QLatin1String("right"))
        return arrowOutline(left, right);
    if (directionName == QLatin1String("left"))
        return arrowOutline(right, left);
    if (directionName == QLatin1String("up"))
        return arrowOutline(bottom, top);
    return arrowOutline(top, bottom);
}

void ArrowView::draw(QPainter& painter, const QRectF& rect) {
    std::optional<QPolygonF> outline = outlineForRect(rect);
    if (!outline || outline->isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Without a colour of its own, the arrow is filled with the brush the painter already has.
    if (drawingColor)
        painter.setBrush(*drawingColor);
    painter.setPen(QPen(Qt::black, 1));
    fillAndStroke(painter, *outline);
    painter.restore();
}

}  // namespace vorla
