/*
 * Builds the outline of a speech bubble and paints the play symbol. The free bubblePath does all
 * the geometry from a rectangle, an anchor and three measures; the view's method of the same name
 * only supplies its current anchor and fixed measures. The play button fills a disc, then the
 * triangle that playTriangle scales to the view.
 */
#include "viewer/AnchorView.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace vorla {

namespace {

// An arc as the bubble describes it: angles in radians measured with y down,
// running clockwise on screen; Qt measures with y up, counter-clockwise.
void arcClockwise(QPainterPath& path, QPointF centre, double radius, double from) {
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Negating the start angle converts it to Qt's direction, and a sweep of -90 degrees runs
    // clockwise. From M_PI the arc starts at the circle's left and ends at its top. arcTo also
    // draws a line from the current point to the arc's start, so the outline stays connected.
    path.arcTo(box, -from * 180 / M_PI, -90);
}

enum class Side { none, top, bottom, left, right };

}  // namespace

QPainterPath bubblePath(const QRectF& r, const QPointF& anchor, double d, double q,
                        double lineWidth) {
    const QRectF i = r.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    const double ax = anchor.x();
    const double ay = anchor.y();
    // The distances use only the rectangle's size, so the anchor is measured with the rectangle's
    // top left corner at (0, 0). An anchor beyond an edge gives a negative distance, which makes
    // that edge the nearest.
    const double top = ay;
    const double bottom = r.height() - ay;
    const double left = ax;
    const double right = r.width() - ax;
    // A copy of one of the four distances, so the exact comparisons below are sure to match for a
    // usable anchor.
    const double m = std::min({top, bottom, left, right});
    Side side = Side::none;
    QRectF b = i;
    // An anchor that is not a number has no side: the body alone, never a
    // pointer with coordinates that are not numbers.
    const bool usable = !std::isnan(ax) && !std::isnan(ay);
    if (usable && top == m) {
        side = Side::top;
        // The body gives up room for the pointer and a gap of 1. In a 200 x 100 rectangle with the
        // anchor at (50, 0) and d = 8, the body's top is at 9 and the pointer's tip at 9 - 8 = 1.
        b = QRectF(i.x(), ay + d + 1, i.width(), i.height() - (ay + d + 1));
    } else if (usable && bottom == m) {
        side = Side::bottom;
        b = QRectF(i.x(), i.y(), i.width(), ay - d - 1);
    } else if (usable && left == m) {
        side = Side::left;
        b = QRectF(ax + d + 1, i.y(), i.width() - (ax + d + 1), i.height());
    } else if (usable && right == m) {
        side = Side::right;
        b = QRectF(i.x(), i.y(), ax - d - 1, i.height());
    }
    // The corners of c are the centres of the four corner arcs, q inside the body on both axes.
    const QRectF c = b.adjusted(q, q, -q, -q);

    QPainterPath path;
    path.moveTo(b.left(), c.top());
    arcClockwise(path, c.topLeft(), q, M_PI);
    // Each pointer is inserted between the two arcs of its side with its points in clockwise
    // order: left to right on top, but right to left at the bottom. Swapping them would make the
    // outline cross itself.
    if (side == Side::top) {
        path.lineTo(ax - d, b.top());
        path.lineTo(ax, b.top() - d);
        path.lineTo(ax + d, b.top());
    }
    path.lineTo(c.right(), b.top());
    arcClockwise(path, c.topRight(), q, 3 * M_PI / 2);
    if (side == Side::right) {
        path.lineTo(b.right(), ay - d);
        path.lineTo(b.right() + d, ay);
        path.lineTo(b.right(), ay + d);
    }
    path.lineTo(b.right(), c.bottom());
    arcClockwise(path, c.bottomRight(), q, 0);
    if (side == Side::bottom) {
        path.lineTo(ax + d, b.bottom());
        path.lineTo(ax, b.bottom() + d);
        path.lineTo(ax - d, b.bottom());
    }
    path.lineTo(c.left(), b.bottom());
    arcClockwise(path, c.bottomLeft(), q, M_PI / 2);
    if (side == Side::left) {
        path.lineTo(b.left(), ay + d);
        path.lineTo(b.left() - d, ay);
        path.lineTo(b.left(), ay - d);
    }
    path.closeSubpath();
    return path;
}

AnchorView::AnchorView(const QRectF& frame) : UIView(frame) {}

QPainterPath AnchorView::bubblePath(const QRectF& rect) const {
    // The qualification is needed: inside the class, the plain name finds the member and hides the
    // free function.
    return vorla::bubblePath(rect, curAnchorPoint_, anchorDistance(), borderRadius(),
                             borderLineWidth());
}

PlayButtonView::PlayButtonView(const QRectF& frame) : UIView(frame) {}

QPolygonF playTriangle(const QSizeF& size) {
    const double w = size.width();
    const double h = size.height();
    // Width and height scale separately, so a 140 x 70 view gets (48, 17), (110, 35) and (48, 53).
    return QPolygonF({QPointF(24.0 / 70 * w, 17.0 / 70 * h), QPointF(55.0 / 70 * w, 35.0 / 70 * h),
                      QPointF(24.0 / 70 * w, 53.0 / 70 * h)});
}

void PlayButtonView::draw(QPainter& painter, const QRectF& rect) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(rect);
    // Measured from the view's origin, not from the rectangle's.
    painter.setBrush(Qt::gray);
    painter.drawPolygon(playTriangle(rect.size()));
}

}  // namespace vorla
