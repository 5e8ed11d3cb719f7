#pragma once
// The stored fields and the staged loading shared by the still-image view and
// the live-photo view: assigning an asset cancels the running request,
// computes the target size and starts the new request. A still first tries
// locally, synchronously, without the network, at the target size and then
// at halves of it, taking only what is at hand (a thumbnail, or a photo no
// larger than the target: a large photo is never decoded while the caller
// waits); unless that was the photo at the full target, it shows what it got
// (or the "Empty" placeholder) and then fetches the image asynchronously with
// network access, showing a download in the progress indicator. A live photo is one opportunistic,
// network-allowed request whose degraded preview is held until the next progress report.
//
// The view it belongs to implements ImgViewDisplay; the core changes the view
// only through it.
//
// Threading contract: everything here runs on the main thread, apart from
// the progress handler, which runs on one of the image manager's workers,
// touches only its request's atomic counters and hands its update to a
// global queue of background quality, which hands it on to the main queue.
// A result, progress update or handler that reaches the main thread after its
// view is gone, or after its request was cancelled or ended with its final
// image, changes nothing on display; progress updates that arrive out of
// order are dropped, so the indicator never goes back. The destructor cancels
// the running request.

#include "imageviews/BorderType.h"
#include "imageviews/ImageViewEnvironment.h"

#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/imagemanager/PHImageRequestOptions.h"
#include "platform/imagemanager/PHLivePhoto.h"
#include "platform/photos/GeoLocation.h"
#include "platform/photos/PHAsset.h"

#include <QImage>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

namespace vorla {

// What the loading changes on its view. Main thread only.
class ImgViewDisplay {
  public:
    virtual ~ImgViewDisplay() = default;
    // The still on display; a null image removes it (still-image views).
    virtual void showImage(const QImage& image) { (void)image; }
    // The live photo on display; null removes it (live-photo views).
    virtual void showLivePhoto(const std::shared_ptr<const PHLivePhoto>& livePhoto) {
        (void)livePhoto;
    }
    // Size of the image or live photo on display, (0, 0) when none.
    virtual QSizeF displayedImageSize() const = 0;
    virtual void setProgressHidden(bool hidden) = 0;
    virtual void setProgressAlpha(double alpha) = 0;
    // Each followed by a redraw of the indicator.
    virtual void setProgressSuspended(bool suspended) = 0;
    virtual void setProgressCurrent(double current) = 0;
    virtual void placeProgressView() = 0;
    virtual void setContentModeAspectFit() = 0;
    virtual void placeBesideCenterView(bool fitFrame) = 0;
};

// The pixel size a view requests for an asset of `pixelSize` on a main screen
// of `screen`: the asset's size, scaled down so that its longer side is at
// most L = scale x the longer side of the screen's bounds; L x L when a side
// of the asset is 0 or less.
QSizeF targetImageSize(QSizeF pixelSize, const ImageViewEnvironment::MainScreen& screen);
// Width / height of the asset; 1 when a side is 0 or less.
double imageRatio(QSizeF pixelSize);

// The placeholder shown while a photo comes from the network: `empty` drawn
// into an image of imgRatio x 100 by 100 points at `scale`, filling it,
// opaque (on black) or transparent behind. Null when `empty` is null.
QImage placeholderImage(const QImage& empty, double imgRatio, bool opaque, double scale);

class ImgViewCore {
  public:
    enum class Kind { still, livePhoto };

    ImgViewCore(Kind kind, ImgViewDisplay& display);
    ~ImgViewCore();
    ImgViewCore(const ImgViewCore&) = delete;
    ImgViewCore& operator=(const ImgViewCore&) = delete;

    bool isLivePhotoView() const { return kind_ == Kind::livePhoto; }

    BorderType borderType = BorderType::none;
    bool isHighResolution = false;
    bool hasImage = false;
    long long index = 0;
    std::optional<GeoLocation> location;
    std::optional<PHImageRequestID> imageRequestId;
    QSizeF imgSize{0, 0};
    double imgRatio = 1;

    const std::optional<PHAsset>& asset() const { return asset_; }
    // Cancels the running request and starts loading `asset` (or, for none,
    // removes the photo on display). The same asset again restarts it.
    void setAsset(std::optional<PHAsset> asset);

    // Loads `asset` into the view: a still through its local stage first
    // when `localFirst`, then the network stage; a live photo in its one
    // request. `completion` (may be empty) runs when a result ends a stage.
    // A request still running is superseded: its results change nothing.
    void requestImage(const PHAsset& asset, bool localFirst, std::function<void()> completion);

    // Progress updates that reached the main thread, applied or dropped (a
    // diagnostic count).
    long long progressUpdatesArrived() const { return progressUpdatesArrived_; }

  private:
    struct Request;

    bool loadAsset(const std::optional<PHAsset>& asset);
    void cancelRunningRequest();
    // A new request of the view, now its current one, with the indicator reset.
    std::shared_ptr<Request> startRequest(std::function<void()> completion);
    void requestStill(const PHAsset& asset, bool localFirst, std::function<void()> completion);
    void requestLivePhoto(const PHAsset& asset, std::function<void()> completion);
    PHAssetImageProgressHandler progressHandler(const std::shared_ptr<Request>& request);
    void applyProgress(const std::shared_ptr<Request>& request, long long sequence, double progress,
                       const std::optional<QString>& error, const QVariantMap& info);
    // True when `request` may still change the view.
    bool isLive(const std::shared_ptr<Request>& request) const;
    // The view a result of `request` may change; none (after ending a
    // cancelled request, or for a view that is gone or moved on).
    static ImgViewCore* receiver(const std::weak_ptr<ImgViewCore*>& weak,
                                 const std::shared_ptr<Request>& request, const QVariantMap& info,
                                 const char* what);

    Kind kind_;
    ImgViewDisplay& display_;
    DispatchSemaphore lockSemaphore_{1};
    std::optional<PHAsset> asset_;
    std::shared_ptr<Request> current_;
    long long progressUpdatesArrived_ = 0;
    // Handlers hold it weakly: expired once the view is gone.
    std::shared_ptr<ImgViewCore*> self_;
};

}  // namespace vorla
