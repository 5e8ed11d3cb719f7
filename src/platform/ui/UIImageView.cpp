/*
 * Draws an image into the rectangle its content mode gives, and for template images draws a tinted
 * copy instead. The copy is made on first need in `draw` and kept until the image or the tint
 * changes, so repeated drawing does not tint again.
 */
#include "platform/ui/UIImageView.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/UIImage.h"

#include <QPainter>

namespace vorla {

QImage tintedImage(const QImage& image, const QColor& colour) {
    if (image.isNull())
        return image;
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&result);
        // Each pixel becomes the colour multiplied by the alpha already there: a colour of alpha
        // 128 over an opaque pixel gives 128, and clear pixels stay clear.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(result.rect(), colour);
    }
    // Keeps the copy the same size in points as the original, whose size `draw` uses for the
    // layout.
    result.setDevicePixelRatio(image.devicePixelRatio());
    return result;
}

UIImageView::UIImageView(const QRectF& frame) : UIView(frame) {
    setUserInteractionEnabled(false);
}

UIImageView::UIImageView(const QImage& image)
    : UIImageView(QRectF(QPointF(0, 0), image.deviceIndependentSize())) {
    image_ = image;
}

void UIImageView::setImage(const QImage& image) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    image_ = image;
    tinted_ = QImage();
    setNeedsDisplay();
}

QSizeF UIImageView::intrinsicContentSize() const {
    // -1 stands for no natural size in that direction.
    if (image_.isNull())
        return {-1, -1};
    return image_.deviceIndependentSize();
}

QSizeF UIImageView::sizeThatFits(const QSizeF& size) const {
    if (image_.isNull())
        return size;
    return image_.deviceIndependentSize();
}

void UIImageView::tintColorDidChange() {
    tinted_ = QImage();
}

void UIImageView::draw(QPainter& painter, const QRectF& rect) {
    if (image_.isNull())
        return;
    const QImage* shown = &image_;
    if (UIImage::renderingMode(image_) == UIImageRenderingMode::alwaysTemplate) {
        QColor tint = tintColor();
        // The cache key changes with the image's data, and the tint is compared as well, so a
        // stale copy is not drawn even if no change was announced.
        if (tinted_.isNull() || tintedKey_ != image_.cacheKey() || tintedColour_ != tint.rgba()) {
            tinted_ = tintedImage(image_, tint);
            tintedKey_ = image_.cacheKey();
            tintedColour_ = tint.rgba();
        }
        shown = &tinted_;
    }
    drawContentsImage(painter, *shown,
                      contentRectForMode(contentMode(), image_.deviceIndependentSize(), rect));
}

}  // namespace vorla
