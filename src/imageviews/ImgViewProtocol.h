#pragma once
// The common interface of the still-image view and the live-photo view, the
// only way the image container and the viewer handle a view, and the
// operations written once for both: placing a neighbour beside the centre
// view, placing the progress indicator, the indicator's side and loading the
// full resolution.
//
// A view is a shared object (the container and the viewer keep references to
// it); the pass-throughs at the end reach the view itself. All members are
// used on the main thread.

#include "imageviews/BorderType.h"

#include "platform/imagemanager/PHImageRequestOptions.h"
#include "platform/photos/GeoLocation.h"
#include "platform/photos/PHAsset.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

namespace vorla {

class CircularProgressView;
class ImgContainerCore;

class ImgViewProtocol {
  public:
    virtual ~ImgViewProtocol() = default;

    virtual BorderType borderType() const = 0;
    virtual void setBorderType(BorderType type) = 0;
    // The full resolution of the current photo has been requested.
    virtual bool isHighResolution() const = 0;
    virtual void setHighResolution(bool high) = 0;
    // A photo is assigned.
    virtual bool hasImage() const = 0;
    // Kept for the viewer; the view never uses them.
    virtual long long index() const = 0;
    virtual void setIndex(long long index) = 0;
    virtual std::optional<GeoLocation> location() const = 0;
    virtual void setLocation(std::optional<GeoLocation> location) = 0;
    // Target size of the view's requests, pixels.
    virtual QSizeF imgSize() const = 0;
    virtual void setImgSize(QSizeF size) = 0;
    // Pixel width / height of the photo; 1 for a new view, 0 once removed.
    virtual double imgRatio() const = 0;
    virtual const std::optional<PHAsset>& asset() const = 0;
    // Starts loading (none removes the photo).
    virtual void setAsset(std::optional<PHAsset> asset) = 0;
    virtual bool isLivePhotoView() const = 0;
    virtual std::optional<PHImageRequestID> imageRequestId() const = 0;
    virtual void setImageRequestId(std::optional<PHImageRequestID> id) = 0;

    // The progress indicator (a subview of the view); others may show their
    // own downloads in it (the viewer's export and playback).
    virtual CircularProgressView* progressView() const = 0;
    virtual bool isProgressViewHidden() const = 0;
    virtual void setProgressViewCenter(QPointF center) = 0;
    // Resets the indicator for a new download: not suspended, at 0, alpha 0,
    // not hidden.
    virtual void resetProgressView() = 0;

    virtual void requestImage(const PHAsset& asset, bool localFirst,
                              std::function<void()> completion) = 0;
    // The image or live photo on display; (0, 0) when none.
    virtual QSizeF displayedImageSize() const = 0;

    // Pass-throughs to the view.
    virtual bool isHidden() const = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual QRectF frame() const = 0;
    virtual void setFrame(const QRectF& frame) = 0;
    virtual QRectF bounds() const = 0;
    virtual QPointF center() const = 0;
    virtual void setCenter(const QPointF& center) = 0;
    virtual double alpha() const = 0;
    virtual void setAlpha(double alpha) = 0;
    virtual unsigned autoresizingMask() const = 0;
    virtual void setAutoresizingMask(unsigned mask) = 0;
    // The image container the view is in; none elsewhere.
    virtual ImgContainerCore* containerView() const = 0;
    virtual void removeFromSuperview() = 0;
    virtual void layoutIfNeeded() = 0;
};

// The side of the square progress indicator: 36 points on the pad idiom, 22
// elsewhere.
double progressViewSize(bool padIdiom);

// Places a neighbour beside the centre view: 20 points beyond its edge (the
// neighbour's frame first fitted into the container's by its ratio when
// `fitFrame`). Nothing for the centre view, a view without a photo or one
// outside a container.
void placeBesideCenterView(ImgViewProtocol& view, bool fitFrame);
// Puts the indicator at the lower right corner of the visible image; the
// centre view's is kept inside the container and above the viewer's
// toolbars. Nothing when the indicator is hidden, outside a container or
// when the container's delegate is not the viewer screen.
void placeProgressView(ImgViewProtocol& view, double progressViewSide);
// Requests the photo at its full pixel size unless the image on display has
// it already; `completion` (may be empty) runs when it is done.
void loadHighResolution(ImgViewProtocol& view, std::function<void()> completion);

}  // namespace vorla
