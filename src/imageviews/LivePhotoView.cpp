/*
 * Passes the live photo chosen by the loading core on to the platform view and reports its size
 * back, (0, 0) while none is set.
 */
#include "imageviews/LivePhotoView.h"

namespace vorla {

LivePhotoView::LivePhotoView(const QRectF& frame)
    : ImgViewBase(frame, ImgViewCore::Kind::livePhoto) {
    setAutoresizesSubviews(true);
    // Touches go through to the container.
    setUserInteractionEnabled(false);
}

QSizeF LivePhotoView::displayedImageSize() const {
    return livePhoto() ? QSizeF(livePhoto()->size()) : QSizeF(0, 0);
}

void LivePhotoView::showLivePhoto(const std::shared_ptr<const PHLivePhoto>& livePhoto) {
    setLivePhoto(livePhoto);
}

}  // namespace vorla
