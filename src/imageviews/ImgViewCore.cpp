/*
 * Loads an asset's photo or live photo into a display. Setting an asset cancels the running
 * request, resets the fields and starts anew: a still takes a synchronous local pass and then, if
 * needed, an asynchronous one with network access, while a live photo takes a single asynchronous
 * request. One shared Request record spans the passes, and the asynchronous handlers hold it with
 * a weak handle to the core. Their results reach the display only while that record is current,
 * not cancelled and not finished. Progress reports are numbered on arrival and applied on the main
 * thread.
 */
#include "imageviews/ImgViewCore.h"

#include "imageviews/ImageViewRequests.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/system/DebugLog.h"

#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vorla {

namespace {

QSize toPixels(QSizeF size) {
    // Each side is rounded by itself, halves away from zero: 37.5 becomes 38.
    return QSize(int(std::lround(size.width())), int(std::lround(size.height())));
}

QString sizeText(QSizeF size) {
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

PHImageRequestID requestIdOf(const QVariantMap& info) {
    // A missing key gives 0. The number is used for log lines only, never to match a request.
    return info.value(PHImageResultRequestIDKey).toInt();
}

}  // namespace

// Fits the longer side to the screen's longer side in pixels and never enlarges. With scale 2 and
// bounds of 400 x 800 the limit is 1600: a 4000 x 3000 photo becomes 1600 x 1200, a 1000 x 500 one
// keeps its size.
QSizeF targetImageSize(QSizeF pixelSize, const ImageViewEnvironment::MainScreen& screen) {
    const double limit = screen.scale * std::max(screen.bounds.width(), screen.bounds.height());
    // Written as a negation so that NaN is caught with zero and negative sides; the photo then
    // gets a square of the limit.
    if (!(pixelSize.width() > 0) || !(pixelSize.height() > 0))
        return QSizeF(limit, limit);
    const double longer = std::max(pixelSize.width(), pixelSize.height());
    // Without a screen there is nothing to fit the photo to.
    if (limit > 0 && longer > limit)
        return pixelSize * (limit / longer);
    return pixelSize;
}

double imageRatio(QSizeF pixelSize) {
    // Unknown dimensions count as square, which also keeps the division below from a zero height.
    if (!(pixelSize.width() > 0) || !(pixelSize.height() > 0))
        return 1;
    return pixelSize.width() / pixelSize.height();
}

// Stretches the given picture over a canvas with the photo's ratio, 100 points high. Ratio 1.5 at
// scale 2 gives 150 x 100 points, or 300 x 200 pixels. A null picture gives a null result.
QImage placeholderImage(const QImage& empty, double imgRatio, bool opaque, double scale) {
    if (empty.isNull())
        return {};
    if (!(scale > 0))
        scale = 1;
    const QSizeF points(std::max(imgRatio, 0.0) * 100, 100);
    // At least one pixel a side, even for ratio 0: a QImage with an empty side is null and cannot
    // be painted on.
    const QSize pixels(std::max(1, int(std::lround(points.width() * scale))),
                       std::max(1, int(std::lround(points.height() * scale))));
    QImage image(pixels, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(opaque ? Qt::black : Qt::transparent);
    // Set before the painter is opened, so that the drawing below is measured in points, not
    // pixels.
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), points), empty);
    painter.end();
    return image;
}

// One request of a view and the holders its handlers share. The plain fields
// are main-thread only; the progress handler, on a worker, touches only the
// atomics.
struct ImgViewCore::Request {
    std::function<void()> completion;
    // A local image waiting for a better one; emptied when a progress report shows it or the final
    // image replaces it.
    QImage preview;
    std::shared_ptr<const PHLivePhoto> livePreview;
    // The size the local pass is trying. It starts as the view's imgSize and is halved on each
    // miss.
    QSizeF target;
    bool nothingYet = true;
    // The local image is a stand-in smaller than asked for (a thumbnail).
    bool previewIsDegraded = false;
    // Cancelled by the view, or reported cancelled by the image manager.
    bool cancelled = false;
    // The final image or live photo is on display.
    bool finished = false;
    // Written by the progress handler, read on the main thread to learn whether the indicator can
    // have been made visible.
    std::atomic<bool> progressSeen{false};
    // Numbers the reports as they come in; `applied` is the highest number shown so far.
    std::atomic<long long> reports{0};
    long long applied = 0;

    // Does not clear the function, so one request can call it more than once: for a degraded
    // result and again for the final one. An empty function is accepted.
    void complete() const {
        if (completion)
            completion();
    }
};

// The shared handle owns only a pointer to this object. Handlers keep a weak reference to it, so a
// running request does not keep the view alive.
ImgViewCore::ImgViewCore(Kind kind, ImgViewDisplay& display)
    : kind_(kind), display_(display), self_(std::make_shared<ImgViewCore*>(this)) {}

ImgViewCore::~ImgViewCore() {
    if (imageRequestId)
        debugLog(QStringLiteral("image view gone: cancelling request %1").arg(*imageRequestId));
    cancelRunningRequest();
    // From here on a late handler fails to lock its weak handle and leaves this object alone.
    self_.reset();
}

void ImgViewCore::setAsset(std::optional<PHAsset> asset) {
    lockSemaphore_.wait();
    // False means there was no asset before and none now: the progress state has been reset, and
    // the display needs no clearing.
    if (loadAsset(asset)) {
        if (asset) {
            requestImage(*asset, true, {});
        } else if (kind_ == Kind::still) {
            display_.showImage(QImage());
        } else {
            display_.showLivePhoto(nullptr);
        }
    }
    lockSemaphore_.signal();
    // Assigned last, so asset() still gives the previous asset while the local pass shows its
    // image.
    asset_ = std::move(asset);
}

bool ImgViewCore::loadAsset(const std::optional<PHAsset>& asset) {
    display_.setProgressHidden(true);
    display_.setProgressSuspended(false);
    display_.setProgressCurrent(0);
    if (imageRequestId)
        debugLog(QStringLiteral("image view: cancelling request %1").arg(*imageRequestId));
    // Before any field changes, so that handlers of the previous photo are shut out of the new
    // state.
    cancelRunningRequest();
    if (!asset && !hasImage)
        return false;
    QSizeF pixels;
    if (asset) {
        // For every asset, not only in a fresh view: a view the viewer reuses
        // for the next photo must not ask for it at the previous one's size,
        // nor keep its full-resolution flag.
        pixels = QSizeF(asset->pixelWidth(), asset->pixelHeight());
        imgSize = targetImageSize(pixels, ImageViewEnvironment::mainScreen());
        isHighResolution = false;
        display_.setContentModeAspectFit();
    }
    // Tells that an asset is set, not that its pixels are on display yet.
    hasImage = asset.has_value();
    // 0 stands for no asset; an asset with unknown dimensions gets 1 instead.
    imgRatio = asset ? imageRatio(pixels) : 0;
    // Comes after the fields above, so that the placement can rely on the new photo's size and
    // ratio.
    if (borderType != BorderType::none)
        display_.placeBesideCenterView(true);
    return true;
}

void ImgViewCore::cancelRunningRequest() {
    // The two parts are separate, as a record can be current with no id: after a local pass that
    // gave the final image, for example.
    if (imageRequestId) {
        ImageViewRequests::shared().cancelImageRequest(*imageRequestId);
        imageRequestId.reset();
    }
    if (current_) {
        // The handlers share this record, so they see the flag although the view lets go of it on
        // the next line.
        current_->cancelled = true;
        current_.reset();
    }
}

// The common gate of the asynchronous result handlers. It returns the core if the result may be
// used, otherwise null after settling the completion. The pointer is for the rest of the handler
// only: the lock keeps the handle, not the core, alive.
ImgViewCore* ImgViewCore::receiver(const std::weak_ptr<ImgViewCore*>& weak,
                                   const std::shared_ptr<Request>& request, const QVariantMap& info,
                                   const char* what) {
    if (PHImageInfoFlag(info, PHImageCancelledKey)) {
        debugLog(QStringLiteral("%1: request %2 cancelled").arg(what).arg(requestIdOf(info)));
        request->cancelled = true;
        request->complete();
        return nullptr;
    }
    const auto self = weak.lock();
    if (!self || !(*self)->isLive(request)) {
        // The view is gone or wants another photo: nothing to show, but the
        // caller learns that the request has ended.
        if (!PHImageInfoFlag(info, PHImageResultIsDegradedKey))
            request->complete();
        return nullptr;
    }
    return *self;
}

bool ImgViewCore::isLive(const std::shared_ptr<Request>& request) const {
    // The comparison also shuts out a request that was replaced by a newer one without being
    // cancelled.
    return request == current_ && !request->cancelled && !request->finished;
}

void ImgViewCore::requestImage(const PHAsset& asset, bool localFirst,
                               std::function<void()> completion) {
    if (kind_ == Kind::still) {
        // Only stills have a local pass; for live photos `localFirst` has no effect.
        requestStill(asset, localFirst, std::move(completion));
    } else {
        requestLivePhoto(asset, std::move(completion));
    }
}

std::shared_ptr<ImgViewCore::Request> ImgViewCore::startRequest(std::function<void()> completion) {
    auto request = std::make_shared<Request>();
    request->completion = std::move(completion);
    // A copy: halving it leaves imgSize as the full size for the network pass. imgSize must
    // therefore be set before a request starts.
    request->target = imgSize;
    // Any earlier record stops being live here, so its late results show nothing.
    current_ = request;
    // Visible with the first progress report.
    display_.setProgressAlpha(0);
    display_.setProgressHidden(false);
    return request;
}

void ImgViewCore::requestStill(const PHAsset& asset, bool localFirst,
                               std::function<void()> completion) {
    const std::shared_ptr<Request> request = startRequest(std::move(completion));

    PHImageRequestOptions options;
    options.resizeMode = PHImageRequestOptionsResizeMode::fast;
    // The local stage runs on the main thread while a screen is being laid
    // out: only what is at hand (a thumbnail, or a photo no larger than the
    // target), so that a large photo's decode never holds up the first
    // frame; the sharp image follows from the asynchronous stage.
    options.deliveryMode = PHImageRequestOptionsDeliveryMode::fastFormat;
    options.synchronous = true;
    // Keeps this blocking call from waiting for a download.
    options.networkAccessAllowed = false;
    ImageViewRequests& requests = ImageViewRequests::shared();

    if (localFirst) {
        // Synchronous: the handler has run when the call returns.
        auto preview = [request](const QImage& image, const QVariantMap& info) {
            if (PHImageInfoFlag(info, PHImageCancelledKey)) {
                debugLog("image view: local request cancelled");
                request->cancelled = true;
                request->complete();
                return;
            }
            // Leaves `nothingYet` set, which makes the loop below try a smaller size.
            if (image.isNull()) {
                debugLog(QStringLiteral("image view: nothing local at %1")
                             .arg(sizeText(request->target)));
                return;
            }
            debugLog(QStringLiteral("image view: local image %1 x %2, scale %3")
                         .arg(image.width())
                         .arg(image.height())
                         .arg(image.devicePixelRatio()));
            request->preview = image;
            request->previewIsDegraded = PHImageInfoFlag(info, PHImageResultIsDegradedKey);
            request->nothingYet = false;
        };
        // At least one request, however narrow the target: a photo 50 pixels
        // wide or less would otherwise never be asked for at all.
        do {
            // With a target of 1600 x 1200 and nothing at hand, the widths asked for are 1600,
            // 800, 400, 200 and 100; the next half, 50, ends the loop.
            requests.requestImage(asset, toPixels(request->target), PHImageContentMode::aspectFit,
                                  options, preview);
            // The synchronous request is already over, so no id may stay behind for a later
            // cancel.
            imageRequestId.reset();
            // Halved only after a miss, so on success the target still tells at which size the
            // image was found.
            if (request->nothingYet)
                request->target /= 2;
        } while (request->nothingYet && !request->cancelled && request->target.width() > 50);
        if (request->cancelled)
            return;
        // For a non-empty size, an unhalved target means that the first try gave an image. If it
        // is not degraded either, it is final and no network request follows.
        if (request->target == imgSize && !request->previewIsDegraded) {
            display_.showImage(request->preview);
            request->finished = true;
            request->complete();
            return;
        }
        if (request->preview.isNull()) {
            display_.setProgressHidden(false);
            const QImage empty = ImageViewEnvironment::namedImage(QStringLiteral("Empty"));
            if (!empty.isNull()) {
                // Having the photo's ratio, the placeholder fills the same area under aspect fit
                // as the photo will.
                display_.showImage(placeholderImage(empty, imgRatio,
                                                    ImageViewEnvironment::isDarkMapMode(),
                                                    ImageViewEnvironment::drawingScale()));
            }
        }
    }

    // The same options are turned around for the second pass: best quality, asynchronous and with
    // downloads allowed.
    options.deliveryMode = PHImageRequestOptionsDeliveryMode::highQualityFormat;
    options.synchronous = false;
    options.networkAccessAllowed = true;
    options.progressHandler = progressHandler(request);
    std::weak_ptr<ImgViewCore*> weak = self_;
    // The asset's size is copied into the handler for its log line, because the `asset` reference
    // need not outlive this method.
    const PHImageRequestID id = requests.requestImage(
        asset, toPixels(imgSize), PHImageContentMode::aspectFill, options,
        [weak, request, assetSize = QSizeF(asset.pixelWidth(), asset.pixelHeight())](
            const QImage& image, const QVariantMap& info) {
            const PHImageRequestID id = requestIdOf(info);
            ImgViewCore* target = receiver(weak, request, info, "image view");
            if (!target)
                return;
            ImgViewCore& view = *target;
            const bool degraded = PHImageInfoFlag(info, PHImageResultIsDegradedKey);
            if (image.isNull()) {
                debugLog(QStringLiteral("image view: request %1 gave no image at %2")
                             .arg(id)
                             .arg(sizeText(view.imgSize)));
                // The record is not marked finished, so whatever is on display stays and a later
                // result could still be shown.
                request->complete();
                return;
            }
            debugLog(QStringLiteral("image view: request %1 image %2 x %3, scale %4, asset %5")
                         .arg(id)
                         .arg(image.width())
                         .arg(image.height())
                         .arg(image.devicePixelRatio())
                         .arg(sizeText(assetSize)));
            if (!info.isEmpty()) {
                // Without a report the indicator is still at alpha 0 and needs no hiding.
                if (request->progressSeen)
                    view.display_.setProgressHidden(!degraded);
                debugLog(
                    QStringLiteral("image view: request %1 degraded %2").arg(id).arg(degraded));
                // Not shown: the local preview or placeholder stays until the final image, which
                // passes the gate because the record is unfinished.
                if (degraded) {
                    request->complete();
                    return;
                }
            }
            view.display_.showImage(image);
            request->preview = QImage();
            // Set before the completion runs, so that progress updates still on their way are
            // dropped.
            request->finished = true;
            request->complete();
        });
    imageRequestId = id;
    // If the handler has already run inside the call with the final image, it has emptied the
    // preview, and this step cannot cover the final image with the smaller one.
    if (!request->cancelled && !request->preview.isNull()) {
        display_.setProgressHidden(false);
        display_.showImage(request->preview);
    }
}

void ImgViewCore::requestLivePhoto(const PHAsset& asset, std::function<void()> completion) {
    const std::shared_ptr<Request> request = startRequest(std::move(completion));

    PHLivePhotoRequestOptions options;
    // This mode may give a degraded live photo first and the final one later; the handler is ready
    // for both.
    options.deliveryMode = PHImageRequestOptionsDeliveryMode::opportunistic;
    options.networkAccessAllowed = true;
    options.progressHandler = progressHandler(request);
    std::weak_ptr<ImgViewCore*> weak = self_;
    imageRequestId = ImageViewRequests::shared().requestLivePhoto(
        asset, toPixels(imgSize), PHImageContentMode::aspectFill, options,
        [weak, request](const std::shared_ptr<const PHLivePhoto>& live, const QVariantMap& info) {
            const PHImageRequestID id = requestIdOf(info);
            ImgViewCore* target = receiver(weak, request, info, "live photo view");
            if (!target)
                return;
            ImgViewCore& view = *target;
            const bool degraded = PHImageInfoFlag(info, PHImageResultIsDegradedKey);
            if (!live) {
                debugLog(QStringLiteral("live photo view: request %1 gave no live photo").arg(id));
                request->complete();
                return;
            }
            debugLog(QStringLiteral("live photo view: request %1 live photo %2 x %3")
                         .arg(id)
                         .arg(live->size().width())
                         .arg(live->size().height()));
            if (!info.isEmpty() && request->progressSeen)
                view.display_.setProgressHidden(!degraded);
            if (degraded) {
                // Only stored here. The next progress report shows it; if none comes, the final
                // live photo goes up directly.
                request->livePreview = live;
                request->complete();
                return;
            }
            view.display_.showLivePhoto(live);
            request->livePreview.reset();
            // Unconditional, unlike the test above, so the indicator also goes when the info is
            // empty or no progress was reported.
            view.display_.setProgressHidden(true);
            request->finished = true;
            request->complete();
        });
}

// The returned handler runs on a worker, so it touches only the record's atomics and leaves the
// display to applyProgress on the main thread.
PHAssetImageProgressHandler ImgViewCore::progressHandler(const std::shared_ptr<Request>& request) {
    std::weak_ptr<ImgViewCore*> weak = self_;
    return [weak, request](double progress, const std::optional<QString>& error, bool*,
                           const QVariantMap& info) {
        debugLog(QStringLiteral("image view: request %1 progress %2")
                     .arg(requestIdOf(info))
                     .arg(progress));
        request->progressSeen = true;
        // Taken before the hops, so the number keeps the order of the reports, whatever order they
        // arrive in.
        const long long sequence = ++request->reports;
        // Capturing by value copies the error and the info, whose references end with this call.
        DispatchQueue::global(DispatchQoS::background).async([=] {
            DispatchQueue::main().async([=] {
                if (const auto self = weak.lock())
                    (*self)->applyProgress(request, sequence, progress, error, info);
            });
        });
    };
}

void ImgViewCore::applyProgress(const std::shared_ptr<Request>& request, long long sequence,
                                double progress, const std::optional<QString>& error,
                                const QVariantMap& info) {
    // Counts every update that arrives, including those dropped below.
    ++progressUpdatesArrived_;
    // The two hops can reorder updates and let one overtake the final image.
    if (!isLive(request) || sequence <= request->applied)
        return;
    // If reports 1, 3 and 2 arrive in that order, 3 is stored here and 2 is then dropped, so an
    // older report never replaces a newer one.
    request->applied = sequence;
    // Emptied once shown, so later reports change only the indicator.
    if (!request->preview.isNull()) {
        display_.showImage(request->preview);
        request->preview = QImage();
    }
    if (request->livePreview) {
        debugLog(QStringLiteral("live photo view: showing preview %1 x %2")
                     .arg(request->livePreview->size().width())
                     .arg(request->livePreview->size().height()));
        display_.showLivePhoto(request->livePreview);
        request->livePreview.reset();
    }
    display_.setProgressHidden(false);
    display_.setProgressAlpha(1);
    if (error) {
        debugLog(QStringLiteral("image view: download failed: %1").arg(*error));
        // An error only suspends the indicator. The request stays live, and a later report can
        // resume it or the final image can still arrive.
        display_.setProgressSuspended(true);
    } else {
        display_.setProgressSuspended(PHImageInfoFlag(info, PHImageResultIsDegradedKey));
    }
    display_.setProgressCurrent(progress);
}

}  // namespace vorla
