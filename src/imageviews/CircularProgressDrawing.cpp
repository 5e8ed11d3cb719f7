/*
 * Splits the indicator into a geometry step that needs no painter and a painting step that uses
 * its result. Painting goes from back to front: disc, ring, then either the wedge or the
 * exclamation mark. The painter's pen, brush, font and hints are saved first and restored at the
 * end, so the caller's settings survive.
 */
#include "imageviews/CircularProgressDrawing.h"

#include <QFontDatabase>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vorla {

double circularProgressLineWidth(bool padIdiom) {
    return padIdiom ? 2.0 : 1.5;
}

CircularProgressGeometry circularProgressGeometry(const QRectF& r,
                                                  const CircularProgressState& state) {
    CircularProgressGeometry g;
    const double side = std::min(r.width(), r.height());
    const QRectF square(r.x(), r.y(), side, side);
    const double half = state.lineWidth / 2;
    const double ring = state.lineWidth * 1.5;
    // With a 28 point square and a line width of 1.5, the disc is inset by 0.75 to a side of 26.5
    // and the ring by 2.25 to a side of 23.5, giving a wedge radius of 11.75.
    g.disc = square.adjusted(half, half, -half, -half);
    g.ring = square.adjusted(ring, ring, -ring, -ring);
    g.centre = g.ring.center();
    g.wedgeRadius = g.ring.width() / 2;
    const double span = state.max - state.min;
    const double fraction = span != 0 ? (state.current - state.min) / span : 0;
    // The finite test comes first because clamp would let NaN through. Values outside the range
    // stop at an empty or a full circle.
    g.fraction = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0;
    return g;
}

void drawCircularProgress(QPainter& painter, const QRectF& r, const CircularProgressState& state) {
    const CircularProgressGeometry g = circularProgressGeometry(r, state);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(state.circleBackgroundColor);
    painter.drawEllipse(g.disc);

    QPen ringPen(state.circleForegroundColor);
    ringPen.setWidthF(state.lineWidth);
    painter.setPen(ringPen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(g.ring);

    if (!state.isSuspended) {
        if (g.fraction > 0) {
            // Qt's angles run counter-clockwise from three o'clock: the top
            // is 90 degrees and a clockwise sweep is negative.
            QPainterPath wedge;
            wedge.moveTo(g.centre);
            // Goes up to the point where the arc starts, so the wedge has a straight first edge. A
            // fraction of 0.25 then sweeps -90 degrees, ending at three o'clock.
            wedge.lineTo(g.ring.center().x(), g.ring.top());
            wedge.arcTo(g.ring, 90, -360 * g.fraction);
            wedge.closeSubpath();
            painter.setPen(Qt::NoPen);
            painter.setBrush(state.circleForegroundColor);
            painter.drawPath(wedge);
        }
    } else if (g.ring.height() > 0) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setBold(true);
        // A font's pixel size must be a positive integer, so a tiny ring still gets 1. A ring 23.5
        // high gives 24.
        font.setPixelSize(std::max(1, int(std::lround(g.ring.height()))));
        painter.setFont(font);
        painter.setPen(state.circleForegroundColor);
        painter.drawText(g.ring.translated(0, -0.1 * g.ring.height()),
                         Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("!\n"));
    }
    painter.restore();
}

}  // namespace vorla
