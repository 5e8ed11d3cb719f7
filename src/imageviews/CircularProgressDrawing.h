#pragma once
// What the circular progress indicator draws, as a function of its state: a
// translucent dark disc, a white ring and a white wedge that grows clockwise
// from the top, or, while suspended, a white exclamation mark instead of the
// wedge. Pure drawing; the view that shows it is CircularProgressView.

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace vorla {

struct CircularProgressState {
    QColor circleBackgroundColor = QColor(0, 0, 0, 128);  // white level 0, alpha 0.5
    QColor circleForegroundColor = QColor(255, 255, 255);
    double lineWidth = 1.5;
    double min = 0;
    double max = 1;
    double current = 0;
    bool isSuspended = false;
};

// 2.0 points on the pad idiom, 1.5 elsewhere.
double circularProgressLineWidth(bool padIdiom);

struct CircularProgressGeometry {
    QRectF disc;  // filled with the background colour
    QRectF ring;  // stroked with the line width
    QPointF centre;
    double wedgeRadius = 0;
    // The wedge's sweep as a fraction of the full circle, 0..1 (0 when
    // max equals min).
    double fraction = 0;
};

// In rectangle `r` (the view's bounds): the square at its top-left corner
// with the shorter side, the disc inset by half the line width, the ring by
// one and a half.
CircularProgressGeometry circularProgressGeometry(const QRectF& r,
                                                  const CircularProgressState& state);

void drawCircularProgress(QPainter& painter, const QRectF& r, const CircularProgressState& state);

}  // namespace vorla
