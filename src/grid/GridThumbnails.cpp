#include "grid/GridThumbnails.h"

#include <algorithm>

namespace vorla {

namespace {

const PHImageContentMode fetchContentMode = PHImageContentMode::aspectFill;

}  // namespace

GridThumbnails::GridThumbnails() {
    fetchOptions_.resizeMode = PHImageRequestOptionsResizeMode::exact;
    fetchOptions_.deliveryMode = PHImageRequestOptionsDeliveryMode::opportunistic;
    fetchOptions_.synchronous = true;
    fetchOptions_.networkAccessAllowed = true;
}

GridThumbnails::~GridThumbnails() {
    if (caching_)
        caching_->stopCachingImagesForAllAssets();
}

PHImageManager& GridThumbnails::imageManager() const {
    return caching_ ? *caching_ : PHImageManager::defaultManager();
}

void GridThumbnails::stop() {
    if (caching_ && !photos_.isEmpty())
        caching_->stopCachingImages(photos_, fetchSize_, fetchContentMode, fetchOptions_);
}

void GridThumbnails::setPhotos(const QVector<PHAsset>& photos, bool startNow, bool reversed) {
    // The manager is replaced below, so its work and images go as a whole:
    // stopping photo by photo would make a key for each of up to 10,000.
    if (caching_)
        caching_->stopCachingImagesForAllAssets();
    photos_ = photos;
    if (photos_.size() > maxCachingImages) {
        caching_.reset();
        return;
    }
    caching_ = std::make_unique<PHCachingImageManager>();
    if (startNow)
        startCaching(reversed);
}

void GridThumbnails::startCaching(bool reversed) {
    if (!caching_ || photos_.isEmpty() || fetchSize_.isEmpty())
        return;
    QVector<PHAsset> order = photos_;
    if (reversed)
        std::reverse(order.begin(), order.end());
    caching_->startCachingImages(order, fetchSize_, fetchContentMode, fetchOptions_);
}

QImage GridThumbnails::requestThumbnail(const PHAsset& asset) const {
    QImage image;
    if (fetchSize_.isEmpty())
        return image;
    imageManager().requestImage(asset, fetchSize_, fetchContentMode, fetchOptions_,
                                [&image](const QImage& result, const QVariantMap&) {
                                    if (!result.isNull())
                                        image = result;
                                });
    return image;
}

}  // namespace vorla
