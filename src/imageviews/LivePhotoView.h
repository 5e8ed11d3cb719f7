#pragma once
// The live-photo view of the full-size viewer: a live-photo view that loads
// its asset's live photo in one opportunistic request, holding a degraded
// preview until the next progress report (see ImgViewBase.h and
// ImgViewCore.h). Its motion plays with `startPlayback`. Main thread only.

#include "imageviews/ImgViewBase.h"

#include "platform/ui/PHLivePhotoView.h"

namespace vorla {

extern template class ImgViewBase<PHLivePhotoView>;

class LivePhotoView : public ImgViewBase<PHLivePhotoView> {
  public:
    explicit LivePhotoView(const QRectF& frame = QRectF());

    QSizeF displayedImageSize() const override;

  protected:
    void showLivePhoto(const std::shared_ptr<const PHLivePhoto>& livePhoto) override;
};

}  // namespace vorla
