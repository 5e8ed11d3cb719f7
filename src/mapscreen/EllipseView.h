#pragma once
// A filled oval with a white outline and, with `dashedBorder`, a dashed white
// ring around it: the marker of the selection icon in the tutorial overlay.
// Without the ring the oval lies 2.5 points inside the bounds; with it the
// ring runs 2.5 points inside and the oval shrinks to 10 points inside. The
// fill is `drawingColor`, or the painter's brush when it has none. The
// background is clear. Setting the fields does not redraw by itself.
//
// Main thread only.

#include "platform/ui/UIView.h"

#include <QColor>

#include <optional>

namespace vorla {

class EllipseView : public UIView {
  public:
    explicit EllipseView(const QRectF& frame = QRectF());

    std::optional<QColor> drawingColor;
    bool dashedBorder = false;

    // The rectangles of the filled oval and of the dashed ring for `rect`.
    static QRectF ovalRect(const QRectF& rect, bool dashedBorder);
    static QRectF ringRect(const QRectF& rect);

    void draw(QPainter& painter, const QRectF& rect) override;
};

}  // namespace vorla
