#pragma once
// A view that shows an image in its bounds by its content mode (stretched by
// default; aspect fit and fill keep the proportions). Template images (see
// UIImage.h) are drawn in the tint colour. Image views take no touches by
// default (`isUserInteractionEnabled` false), so touches reach the view below.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIView.h"

#include <QImage>

namespace vorla {

class UIImageView : public UIView {
  public:
    explicit UIImageView(const QRectF& frame = QRectF());
    // Sized to the image (in points).
    explicit UIImageView(const QImage& image);

    const QImage& image() const { return image_; }
    void setImage(const QImage& image);

    QSizeF intrinsicContentSize() const override;
    QSizeF sizeThatFits(const QSizeF& size) const override;
    void draw(QPainter& painter, const QRectF& rect) override;
    void tintColorDidChange() override;

  private:
    QImage image_;
    QImage tinted_;
    qint64 tintedKey_ = 0;
    QRgb tintedColour_ = 0;
};

// `image` with every pixel's colour replaced by `colour`, keeping its alpha
// (times the colour's alpha); used for template images.
QImage tintedImage(const QImage& image, const QColor& colour);

}  // namespace vorla
