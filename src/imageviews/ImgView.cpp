#include "imageviews/ImgView.h"

namespace vorla {

ImgView::ImgView(const QRectF& frame) : ImgViewBase(frame, ImgViewCore::Kind::still) {
    // The indicator is placed by hand; autoresizing would move it off the image.
    setAutoresizesSubviews(false);
}

QSizeF ImgView::displayedImageSize() const {
    return image().isNull() ? QSizeF(0, 0) : QSizeF(image().size());
}

void ImgView::showImage(const QImage& image) {
    setImage(image);
}

}  // namespace vorla
