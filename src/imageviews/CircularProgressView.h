#pragma once
// The small circular download indicator of the image views: a translucent
// dark disc, a white ring and a white wedge growing clockwise from the top,
// or, while suspended (the download reported an error), a white exclamation
// mark instead of the wedge. A plain view that draws itself; clear behind.
//
// The fields may be written directly (followed by `setNeedsDisplay`); the
// published setters store the value and ask for the redraw themselves.
//
// Main thread only.

#include "imageviews/CircularProgressDrawing.h"

#include "platform/ui/UIView.h"

namespace vorla {

class CircularProgressView : public UIView {
  public:
    // The ring's width follows the device's idiom: 2 points on the pad, 1.5
    // elsewhere.
    explicit CircularProgressView(const QRectF& frame = QRectF());

    const QColor circleBackgroundColor;
    const QColor circleForegroundColor;
    const double lineWidth;
    double min = 0;
    double max = 1;
    double current = 0;
    bool isSuspended = false;

    void setCurrentValue(double value);
    void setProgressSuspended(bool suspended);

    // What a draw of the view now shows.
    CircularProgressState state() const;

    void draw(QPainter& painter, const QRectF& rect) override;
};

}  // namespace vorla
