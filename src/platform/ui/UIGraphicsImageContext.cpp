/*
 * Keeps a QImage as a canvas and lets blocks of drawing code paint on it in points, since the
 * image's device pixel ratio makes each painter scale by itself. Without a shadow a block paints
 * straight on the canvas. With one it paints on a separate layer first, because the shadow is made
 * from the finished drawing's alpha and has to go down before the drawing does. The blur works in
 * raw pixels on a plane of floats, so lengths in points are multiplied by the scale on the way in.
 */
#include "platform/ui/UIGraphicsImageContext.h"

#include "platform/ui/UIScreen.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorla {

namespace {

// One box pass of `half` pixels each side along rows (horizontal) or
// columns, over an alpha plane.
void boxPass(std::vector<float>& plane, int width, int height, int half, bool horizontal) {
    if (half <= 0)
        return;
    int lines = horizontal ? height : width;
    int length = horizontal ? width : height;
    // The results go back into the plane in place, so the sums read from this untouched copy;
    // otherwise pixels already averaged would be averaged again.
    std::vector<float> line(static_cast<std::size_t>(length));
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float& {
            return horizontal ? plane[std::size_t(l) * width + i]
                              : plane[std::size_t(i) * width + l];
        };
        for (int i = 0; i < length; ++i)
            line[std::size_t(i)] = at(i);
        float sum = 0;
        for (int i = -half; i <= half; ++i)
            if (i >= 0 && i < length)
                sum += line[std::size_t(i)];
        float window = float(2 * half + 1);
        for (int i = 0; i < length; ++i) {
            at(i) = sum / window;
            // The sum slides on to pixel i + 1 instead of being added up afresh, so the cost of a
            // pass does not grow with the radius.
            int leaving = i - half;
            int entering = i + half + 1;
            if (leaving >= 0)
                sum -= line[std::size_t(leaving)];
            if (entering < length)
                sum += line[std::size_t(entering)];
        }
    }
}

}  // namespace

QImage blurredAlpha(const QImage& image, double radius) {
    // The conversion makes every pixel 32 bits wide, which the cast to QRgb below depends on.
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int width = source.width();
    int height = source.height();
    std::vector<float> plane(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < width; ++x)
            plane[std::size_t(y) * width + x] = float(qAlpha(row[x]));
    }
    // Three boxes of width w give a Gaussian of variance 3 (w^2 - 1) / 12.
    double sigma = std::max(0.0, radius) / 2;
    // Solved for w, the variance gives w = sqrt(4 sigma^2 + 1), and `half` is (w - 1) / 2 rounded.
    // A radius of 8 has sigma 4 and w about 8.06, so `half` is 4 and the box 9 pixels wide. A
    // radius of 1 rounds to 0, which leaves the alpha unblurred.
    int half = int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(plane, width, height, half, true);
        boxPass(plane, width, height, half, false);
    }
    // The new image has a device pixel ratio of 1 whatever the source's was; `draw` counts on that
    // when it lays the result over the shadow pixel for pixel.
    QImage result(width, height, QImage::Format_Alpha8);
    for (int y = 0; y < height; ++y) {
        uchar* row = result.scanLine(y);
        for (int x = 0; x < width; ++x)
            row[x] = uchar(std::clamp(std::lround(plane[std::size_t(y) * width + x]), 0L, 255L));
    }
    return result;
}

UIGraphicsImageContext::UIGraphicsImageContext(const QSizeF& points, bool opaque, double scale)
    : points_(points) {
    // A NaN scale fails the comparison, so it gets the main screen's scale just as zero, negative
    // and infinite ones do.
    scale_ = scale > 0 && std::isfinite(scale) ? scale : UIScreen::main().scale();
    double w = std::isfinite(points.width()) ? std::max(0.0, points.width()) : 0;
    double h = std::isfinite(points.height()) ? std::max(0.0, points.height()) : 0;
    points_ = QSizeF(w, h);
    // Rounded up so that a fraction of a pixel at the edge still has room: 33.3 points at scale 2
    // take 67 pixels. A width or height of zero gives a null image, on which `draw` does nothing.
    QSize pixels(int(std::ceil(w * scale_)), int(std::ceil(h * scale_)));
    image_ = QImage(pixels, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image_.fill(opaque ? QColor(Qt::black) : QColor(Qt::transparent));
    image_.setDevicePixelRatio(scale_);
}

void UIGraphicsImageContext::setShadow(const QPointF& offset, double blur, const QColor& colour) {
    shadowOffset_ = offset;
    shadowBlur_ = std::isfinite(blur) ? std::max(0.0, blur) : 0;
    shadowColour_ = colour;
}

void UIGraphicsImageContext::clearShadow() {
    // The invalid colour alone turns the shadow off; the offset and blur keep their values but are
    // not used until a colour is set again.
    shadowColour_ = QColor();
}

void UIGraphicsImageContext::draw(const std::function<void(QPainter&)>& block) {
    if (!block || image_.isNull())
        return;
    bool shadow = shadowColour_.isValid() && shadowColour_.alpha() > 0;
    if (!shadow) {
        QPainter painter(&image_);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        block(painter);
        return;
    }
    // The block draws into a layer of its own; its alpha makes the shadow.
    QImage layer(image_.size(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(scale_);
    layer.fill(Qt::transparent);
    {
        // The inner scope ends the painter, so the layer is complete before its alpha is read.
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        block(painter);
    }
    QImage alpha = blurredAlpha(layer, shadowBlur_ * scale_);
    QImage cast(image_.size(), QImage::Format_ARGB32_Premultiplied);
    cast.fill(shadowColour_);
    {
        QPainter mask(&cast);
        // Keeps the shadow colour but multiplies it by the mask's alpha: a colour of alpha 85
        // under a mask value of 128 ends at about 43.
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.drawImage(0, 0, alpha);
    }
    // Set only after the masking, which ran with both images at ratio 1. With a ratio of 2 already
    // on `cast`, the alpha would have been drawn at twice its size.
    cast.setDevicePixelRatio(scale_);
    QPainter painter(&image_);
    painter.drawImage(shadowOffset_, cast);
    painter.drawImage(QPointF(0, 0), layer);
}

}  // namespace vorla
