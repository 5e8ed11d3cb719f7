#pragma once
// What the still-image view and the live-photo view share, written once over
// their platform view class (`ViewBase`: UIImageView or PHLivePhotoView):
// the stored fields and the staged loading (ImgViewCore), the circular
// progress indicator at the lower right corner of the visible image, the
// pass-throughs of ImgViewProtocol and, inside the image container, a
// neighbour's place beside the centre view in the layout pass. The views
// take no touches: they go to the container.
//
// Assigning the frame or the centre re-places the indicator. Destroying the
// view cancels its running request.
//
// The tree: the container (or the viewer) owns the view as its subview;
// `removeFromSuperview` hands it to the caller, who then owns it.
//
// Main thread only.

#include "imageviews/ImgViewCore.h"
#include "imageviews/ImgViewProtocol.h"

namespace vorla {

class CircularProgressView;

template <class ViewBase>
class ImgViewBase : public ViewBase, public ImgViewProtocol, protected ImgViewDisplay {
  public:
    ~ImgViewBase() override;

    // The indicator's side: 36 points on the pad idiom, 22 elsewhere.
    static double progressViewSize();
    CircularProgressView* progressView() const override { return progressView_; }

    BorderType borderType() const override { return core_.borderType; }
    void setBorderType(BorderType type) override { core_.borderType = type; }
    bool isHighResolution() const override { return core_.isHighResolution; }
    void setHighResolution(bool high) override { core_.isHighResolution = high; }
    bool hasImage() const override { return core_.hasImage; }
    long long index() const override { return core_.index; }
    void setIndex(long long index) override { core_.index = index; }
    std::optional<GeoLocation> location() const override { return core_.location; }
    void setLocation(std::optional<GeoLocation> location) override { core_.location = location; }
    QSizeF imgSize() const override { return core_.imgSize; }
    void setImgSize(QSizeF size) override { core_.imgSize = size; }
    double imgRatio() const override { return core_.imgRatio; }
    const std::optional<PHAsset>& asset() const override { return core_.asset(); }
    void setAsset(std::optional<PHAsset> asset) override { core_.setAsset(std::move(asset)); }
    bool isLivePhotoView() const override { return core_.isLivePhotoView(); }
    std::optional<PHImageRequestID> imageRequestId() const override { return core_.imageRequestId; }
    void setImageRequestId(std::optional<PHImageRequestID> id) override {
        core_.imageRequestId = id;
    }

    bool isProgressViewHidden() const override;
    void setProgressViewCenter(QPointF center) override;
    void resetProgressView() override;
    void requestImage(const PHAsset& asset, bool localFirst,
                      std::function<void()> completion) override;
    void placeProgressView() override;

    bool isHidden() const override { return ViewBase::isHidden(); }
    void setHidden(bool hidden) override { ViewBase::setHidden(hidden); }
    QRectF frame() const override { return ViewBase::frame(); }
    void setFrame(const QRectF& frame) override;
    QRectF bounds() const override { return ViewBase::bounds(); }
    QPointF center() const override { return ViewBase::center(); }
    void setCenter(const QPointF& center) override;
    double alpha() const override { return ViewBase::alpha(); }
    void setAlpha(double alpha) override { ViewBase::setAlpha(alpha); }
    unsigned autoresizingMask() const override { return ViewBase::autoresizingMask(); }
    void setAutoresizingMask(unsigned mask) override { ViewBase::setAutoresizingMask(mask); }
    ImgContainerCore* containerView() const override;
    void removeFromSuperview() override { ViewBase::removeFromSuperview(); }
    void layoutIfNeeded() override { ViewBase::layoutIfNeeded(); }

    void layoutSubviews() override;

  protected:
    ImgViewBase(const QRectF& frame, ImgViewCore::Kind kind);

    void setProgressHidden(bool hidden) override;
    void setProgressAlpha(double alpha) override;
    void setProgressSuspended(bool suspended) override;
    void setProgressCurrent(double current) override;
    void setContentModeAspectFit() override;
    void placeBesideCenterView(bool fitFrame) override;

  private:
    CircularProgressView* progressView_;  // a subview
    ImgViewCore core_;
};

}  // namespace vorla
