#pragma once
// A bitmap to draw into, sized in points: `scale` pixels per point (0: the
// main screen's scale). An opaque context has no alpha and starts black; any
// other starts clear. `image()` gives what was drawn, its scale as the
// image's device pixel ratio.
//
// Drawing goes through `draw(block)`, which gets a painter in points. With a
// shadow set (`setShadow`: offset in points, blur radius in points, colour),
// each block's drawing casts it: the drawing's alpha, filled with the shadow
// colour, blurred and moved by the offset, lies under the drawing. A clear or
// invalid colour, or `clearShadow`, draws none.
//
// Main thread or any thread (a context is used by one thread at a time).

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>

#include <functional>

class QPainter;

namespace vorla {

class UIGraphicsImageContext {
  public:
    UIGraphicsImageContext(const QSizeF& points, bool opaque, double scale = 0);

    QSizeF size() const { return points_; }
    double scale() const { return scale_; }

    void setShadow(const QPointF& offset, double blur, const QColor& colour = QColor(0, 0, 0, 85));
    void clearShadow();

    void draw(const std::function<void(QPainter&)>& block);
    QImage image() const { return image_; }

  private:
    QSizeF points_;
    double scale_;
    QImage image_;
    QPointF shadowOffset_;
    double shadowBlur_ = 0;
    QColor shadowColour_;
};

// The alpha of `image` (premultiplied ARGB) spread by a blur of `radius`
// pixels: three box passes each way, close to a Gaussian of sigma radius/2.
QImage blurredAlpha(const QImage& image, double radius);

}  // namespace vorla
