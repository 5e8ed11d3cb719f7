/*
 * Keeps the progress values as fields and, at each draw, copies them into a CircularProgressState
 * for the shared drawing function. The colours are taken from that struct's defaults, so they are
 * defined in one place, and the line width is settled once at construction.
 */
#include "imageviews/CircularProgressView.h"

#include "imageviews/ImageViewEnvironment.h"

namespace vorla {

CircularProgressView::CircularProgressView(const QRectF& frame)
    : UIView(frame),
      circleBackgroundColor(CircularProgressState().circleBackgroundColor),
      circleForegroundColor(CircularProgressState().circleForegroundColor),
      lineWidth(circularProgressLineWidth(ImageViewEnvironment::isPadIdiom())) {
    setBackgroundColor(QColor());
    setUserInteractionEnabled(false);
}

void CircularProgressView::setCurrentValue(double value) {
    // Stored unchecked: the drawing limits it, so 1.2 in the default range of 0 to 1 shows a full
    // circle.
    current = value;
    setNeedsDisplay();
}

void CircularProgressView::setProgressSuspended(bool suspended) {
    isSuspended = suspended;
    setNeedsDisplay();
}

CircularProgressState CircularProgressView::state() const {
    CircularProgressState s;
    s.circleBackgroundColor = circleBackgroundColor;
    s.circleForegroundColor = circleForegroundColor;
    s.lineWidth = lineWidth;
    s.min = min;
    s.max = max;
    s.current = current;
    s.isSuspended = isSuspended;
    return s;
}

void CircularProgressView::draw(QPainter& painter, const QRectF&) {
    // Always the whole indicator: its geometry depends on the bounds, not on
    // the part being repainted.
    drawCircularProgress(painter, bounds(), state());
}

}  // namespace vorla
