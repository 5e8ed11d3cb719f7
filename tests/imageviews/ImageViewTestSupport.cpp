/*
 * Builds assets and a test environment, and records every image or live photo request made through
 * the recorder. While not holding, a request goes on to the base class and its non-degraded
 * results are counted. While holding, it gets an id from the recorder's own counter and either
 * keeps its handlers for the test or, if a synchronous image request, is answered on the spot. The
 * mutex covers the records but no handler call, so a handler may call back into the recorder.
 */
#include "ImageViewTestSupport.h"

namespace vorla::test {

PHAsset makeAsset(const QString& id, const QString& path, QSize pixelSize,
                  const QString& pairedVideo) {
    auto data = std::make_shared<PHAssetData>();
    data->localIdentifier = id;
    data->mediaType = PHAssetMediaType::image;
    // The paired video alone makes the asset live; its media type stays image.
    if (!pairedVideo.isEmpty())
        data->mediaSubtypes = PHAssetMediaSubtype::photoLive;
    data->pixelWidth = pixelSize.width();
    data->pixelHeight = pixelSize.height();
    data->filePath = path;
    data->pairedVideoFilePath = pairedVideo;
    return PHAsset(std::move(data));
}

ImageViewEnvironmentScope::ImageViewEnvironmentScope(ImageViewEnvironment::MainScreen screen,
                                                     bool pad)
    : empty_(std::make_shared<QImage>(ImageViewEnvironment::namedImage("Empty"))) {
    ImageViewEnvironment::setMainScreenProvider([screen] { return screen; });
    ImageViewEnvironment::setPadIdiomProvider([pad] { return pad; });
    // The provider shares the image that setEmptyImage() overwrites, so a later change shows at
    // the next lookup. empty_ was filled in the initialiser, while the former provider still
    // answered.
    std::shared_ptr<QImage> empty = empty_;
    ImageViewEnvironment::setNamedImageProvider(
        [empty](const QString& name) { return name == "Empty" ? *empty : QImage(); });
}

ImageViewEnvironmentScope::~ImageViewEnvironmentScope() {
    // Empty functions go in, not the providers found on entry, so an inner scope does not give an
    // outer one its values back.
    ImageViewEnvironment::setMainScreenProvider({});
    ImageViewEnvironment::setPadIdiomProvider({});
    ImageViewEnvironment::setNamedImageProvider({});
}

RecordingRequests::RecordingRequests(PHImageManager* manager) : ImageViewRequests(manager) {}

RecordingRequests::~RecordingRequests() {
    ImageViewRequests::setShared(nullptr);
}

PHImageRequestID RecordingRequests::requestImage(const PHAsset& asset, QSize targetSize,
                                                 PHImageContentMode contentMode,
                                                 const PHImageRequestOptions& options,
                                                 PHImageManager::ImageResultHandler handler) {
    RecordedRequest r;
    r.kind = RecordedRequest::Kind::image;
    r.assetId = asset.localIdentifier();
    r.targetSize = targetSize;
    r.contentMode = contentMode;
    r.synchronous = options.synchronous;
    r.networkAccessAllowed = options.networkAccessAllowed;
    r.resizeMode = options.resizeMode;
    r.deliveryMode = options.deliveryMode;
    // A forwarded request is recorded only once the base call has returned, so a handler that runs
    // inside that call does not yet find its request in requests().
    if (!holding_ || (forwardSynchronous && options.synchronous)) {
        // The callback owns a share of the counter and may run after the recorder is gone. It
        // counts after the handler returns, so a raised finals() means that the handler has run.
        auto finals = finals_;
        r.id = ImageViewRequests::requestImage(
            asset, targetSize, contentMode, options,
            [finals, handler](const QImage& image, const QVariantMap& info) {
                handler(image, info);
                if (!PHImageInfoFlag(info, PHImageResultIsDegradedKey))
                    ++*finals;
            });
        std::lock_guard lock(mutex_);
        requests_.push_back(r);
        return r.id;
    }
    {
        std::lock_guard lock(mutex_);
        r.id = ++nextHeldId_;
        if (!options.synchronous) {
            r.imageHandler = handler;
            r.progressHandler = options.progressHandler;
        }
        requests_.push_back(r);
    }
    if (options.synchronous) {
        // localAnswer gets the record with its id already set. A null answer is flagged as in the
        // cloud; the degraded flag goes only with an image.
        const QImage answer = localAnswer ? localAnswer(r) : QImage();
        QVariantMap info{{PHImageResultRequestIDKey, r.id}};
        if (answer.isNull())
            info.insert(PHImageResultIsInCloudKey, true);
        else if (localAnswersDegraded)
            info.insert(PHImageResultIsDegradedKey, true);
        handler(answer, info);
    }
    return r.id;
}

PHImageRequestID RecordingRequests::requestLivePhoto(
    const PHAsset& asset, QSize targetSize, PHImageContentMode contentMode,
    const PHLivePhotoRequestOptions& options, PHImageManager::LivePhotoResultHandler handler) {
    RecordedRequest r;
    r.kind = RecordedRequest::Kind::livePhoto;
    r.assetId = asset.localIdentifier();
    r.targetSize = targetSize;
    r.contentMode = contentMode;
    r.networkAccessAllowed = options.networkAccessAllowed;
    r.deliveryMode = options.deliveryMode;
    if (!holding_) {
        auto finals = finals_;
        r.id = ImageViewRequests::requestLivePhoto(
            asset, targetSize, contentMode, options,
            [finals, handler](const std::shared_ptr<const PHLivePhoto>& live,
                              const QVariantMap& info) {
                handler(live, info);
                if (!PHImageInfoFlag(info, PHImageResultIsDegradedKey))
                    ++*finals;
            });
    } else {
        // No live photo request is answered here, so each held one keeps its handlers.
        r.liveHandler = std::move(handler);
        r.progressHandler = options.progressHandler;
    }
    std::lock_guard lock(mutex_);
    if (holding_)
        r.id = ++nextHeldId_;
    requests_.push_back(r);
    return r.id;
}

void RecordingRequests::cancelImageRequest(PHImageRequestID requestId) {
    {
        std::lock_guard lock(mutex_);
        cancelled_.push_back(requestId);
    }
    // A held request is only noted as cancelled: its record keeps the handlers, so a test can
    // still deliver a late answer.
    if (!holding_)
        ImageViewRequests::cancelImageRequest(requestId);
}

std::vector<RecordedRequest> RecordingRequests::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<PHImageRequestID> RecordingRequests::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

// finals_ and nextHeldId_ keep their values, so held ids do not repeat after a clear.
void RecordingRequests::clear() {
    std::lock_guard lock(mutex_);
    requests_.clear();
    cancelled_.clear();
}

int RecordingRequests::finals() const {
    return finals_->load();
}

std::vector<int> RecordingRequests::widths() const {
    std::vector<int> widths;
    // requests() locks and returns a copy; locking here as well would deadlock, as the mutex is
    // not recursive.
    for (const RecordedRequest& r : requests())
        widths.push_back(r.targetSize.width());
    return widths;
}

}  // namespace vorla::test
