#pragma once
// The still-image view of the full-size viewer: an image view that loads its
// asset's photo locally first, then from the network with progress (see
// ImgViewBase.h and ImgViewCore.h). Main thread only.

#include "imageviews/ImgViewBase.h"

#include "platform/ui/UIImageView.h"

namespace vorla {

extern template class ImgViewBase<UIImageView>;

class ImgView : public ImgViewBase<UIImageView> {
  public:
    explicit ImgView(const QRectF& frame = QRectF());

    QSizeF displayedImageSize() const override;

  protected:
    void showImage(const QImage& image) override;
};

}  // namespace vorla
