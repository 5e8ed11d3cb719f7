/*
 * Forwards the image views' requests to an image manager through one replaceable shared object.
 * Callers take shared(), which gives the installed object or a plain fallback; its virtual methods
 * then pass each call to manager(), so a subclass can record calls and still forward them.
 */
#include "imageviews/ImageViewRequests.h"

namespace vorla {

namespace {

std::shared_ptr<ImageViewRequests>& installed() {
    static std::shared_ptr<ImageViewRequests> requests;
    return requests;
}

}  // namespace

PHImageManager& ImageViewRequests::manager() const {
    // The given manager is not owned and must outlive this object.
    return manager_ ? *manager_ : PHImageManager::defaultManager();
}

PHImageRequestID ImageViewRequests::requestImage(const PHAsset& asset, QSize targetSize,
                                                 PHImageContentMode contentMode,
                                                 const PHImageRequestOptions& options,
                                                 PHImageManager::ImageResultHandler handler) {
    return manager().requestImage(asset, targetSize, contentMode, options, std::move(handler));
}

PHImageRequestID ImageViewRequests::requestLivePhoto(
    const PHAsset& asset, QSize targetSize, PHImageContentMode contentMode,
    const PHLivePhotoRequestOptions& options, PHImageManager::LivePhotoResultHandler handler) {
    return manager().requestLivePhoto(asset, targetSize, contentMode, options, std::move(handler));
}

void ImageViewRequests::cancelImageRequest(PHImageRequestID requestId) {
    manager().cancelImageRequest(requestId);
}

ImageViewRequests& ImageViewRequests::shared() {
    static ImageViewRequests fallback;
    // The caller gets a reference, not ownership: setShared may destroy the object it replaces, so
    // a stored reference can dangle.
    return installed() ? *installed() : fallback;
}

void ImageViewRequests::setShared(std::shared_ptr<ImageViewRequests> requests) {
    installed() = std::move(requests);
}

}  // namespace vorla
