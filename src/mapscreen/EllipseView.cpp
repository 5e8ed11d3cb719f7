/*
 * Paints the marker in one pass: the fill, the solid outline over it and, if asked for, the dashed
 * ring, with both rectangles worked out by static helpers.
 */
#include "mapscreen/EllipseView.h"

#include <QPainter>
#include <QPainterPath>

namespace vorla {

namespace {

// Half of `outlineWidth`: a stroke is centred on its path, so without the ring the outline just
// touches the edge of the bounds.
constexpr double ringInset = 2.5;
constexpr double ovalInsetBehindRing = 7.5;
constexpr double outlineWidth = 5;
constexpr double ringWidth = 3.335;
// In points; draw divides both lengths by `ringWidth`, which gives about 2.4 and 1.2 line widths.
constexpr double dashOn = 8;
constexpr double dashOff = 4;

}  // namespace

EllipseView::EllipseView(const QRectF& frame) : UIView(frame) {
    setBackgroundColor(QColor());
}

QRectF EllipseView::ringRect(const QRectF& rect) {
    return rect.adjusted(ringInset, ringInset, -ringInset, -ringInset);
}

// For 100 x 100 bounds the ring is 95 x 95; the oval has that size without the ring and 80 x 80
// with it.
QRectF EllipseView::ovalRect(const QRectF& rect, bool dashedBorder) {
    QRectF outer = ringRect(rect);
    if (!dashedBorder)
        return outer;
    return outer.adjusted(ovalInsetBehindRing, ovalInsetBehindRing, -ovalInsetBehindRing,
                          -ovalInsetBehindRing);
}

void EllipseView::draw(QPainter& painter, const QRectF& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (drawingColor)
        painter.setBrush(*drawingColor);
    QPainterPath oval;
    oval.addEllipse(ovalRect(rect, dashedBorder));
    painter.fillPath(oval, painter.brush());
    // Butt ends, as the dash lengths are meant: Qt's square caps would
    // lengthen every dash by the line width.
    painter.strokePath(oval, QPen(Qt::white, outlineWidth, Qt::SolidLine, Qt::FlatCap));
    if (dashedBorder) {
        QPen ring(Qt::white, ringWidth, Qt::CustomDashLine, Qt::FlatCap);
        // Qt measures dashes in line widths.
        ring.setDashPattern({dashOn / ringWidth, dashOff / ringWidth});
        ring.setDashOffset(0);
        QPainterPath outer;
        outer.addEllipse(ringRect(rect));
        painter.strokePath(outer, ring);
    }
    painter.restore();
}

}  // namespace vorla
