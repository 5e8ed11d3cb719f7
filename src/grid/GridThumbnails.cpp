/*
 * Answers the cells' thumbnail requests through one of three image managers and keeps the advance
 * rendering in step with the photos, the fetch size and the scrolling. Caching, look-ahead and
 * requests share one size, content mode and set of options. Neither startCaching nor
 * requestThumbnail does anything until a fetch size is set.
 */
#include "grid/GridThumbnails.h"

#include "platform/ui/UIImage.h"

#include <QPainter>

#include <algorithm>

namespace vorla {

namespace {

const PHImageContentMode fetchContentMode = PHImageContentMode::aspectFill;

}  // namespace

GridThumbnails::GridThumbnails() {
    fetchOptions_.resizeMode = PHImageRequestOptionsResizeMode::exact;
    fetchOptions_.deliveryMode = PHImageRequestOptionsDeliveryMode::opportunistic;
    // requestThumbnail gives its handler a reference to a local image, so the handler must not run
    // after that method has returned.
    fetchOptions_.synchronous = true;
    fetchOptions_.networkAccessAllowed = true;
}

GridThumbnails::~GridThumbnails() {
    if (caching_)
        caching_->stopCachingImagesForAllAssets();
}

void GridThumbnails::setFetchSize(QSize size) {
    if (size == fetchSize_)
        return;
    fetchSize_ = size;
    // The grey picture was drawn at the old size; emptying it makes the next failed request draw
    // it anew.
    unavailable_ = QImage();
    resetLookAhead();
}

void GridThumbnails::resetLookAhead() {
    // A pre-cached collection needs no look-ahead.
    lookAhead_.reset(caching_ ? QVector<PHAsset>() : photos_, fetchSize_, fetchContentMode,
                     fetchOptions_);
}

PHImageManager& GridThumbnails::imageManager() const {
    if (caching_)
        return *caching_;
    if (PHCachingImageManager* ahead = lookAhead_.manager())
        return *ahead;
    return PHImageManager::defaultManager();
}

void GridThumbnails::setPhotos(const QVector<PHAsset>& photos, bool startNow, bool reversed) {
    // The manager is replaced below, so its work and images go as a whole:
    // stopping photo by photo would make a key for each of up to 10,000.
    if (caching_)
        caching_->stopCachingImagesForAllAssets();
    photos_ = photos;
    if (photos_.size() > maxCachingImages) {
        caching_.reset();
        resetLookAhead();
        return;
    }
    // Has to exist before resetLookAhead, which tests caching_ to decide between an empty list and
    // the photos. In the branch above, caching_ is cleared first for the same reason.
    caching_ = std::make_unique<PHCachingImageManager>();
    resetLookAhead();
    if (startNow)
        startCaching(reversed);
}

void GridThumbnails::startCaching(bool reversed) {
    if (!caching_ || photos_.isEmpty() || fetchSize_.isEmpty())
        return;
    // Only a copy is reversed; photos_ stays in the grid's order.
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
                                    // Opportunistic delivery may call the handler more than once,
                                    // so a null result does not wipe out an image that came
                                    // earlier.
                                    if (!result.isNull())
                                        image = result;
                                });
    if (image.isNull()) {
        if (unavailable_.isNull()) {
            unavailable_ = QImage(fetchSize_, QImage::Format_RGB32);
            unavailable_.fill(Qt::lightGray);
            QPainter painter(&unavailable_);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(QPoint(0, 0), fetchSize_),
                              UIImage::named(QStringLiteral("EmptyImageGray-44")));
        }
        image = unavailable_;
    }
    return image;
}

void GridThumbnails::followScroll(const QRectF& shown, double rowHeight, qsizetype columns) {
    const double top = shown.top();
    ScrollDirection direction = ScrollDirection::none;
    if (lastTop_ && top > *lastTop_)
        direction = ScrollDirection::down;
    else if (lastTop_ && top < *lastTop_)
        direction = ScrollDirection::up;
    // Noted even while caching, so the next call compares with the latest position. The first call
    // has nothing to compare and gives no direction; tops of 0, 240 and 180 then give none, down
    // and up.
    lastTop_ = top;
    if (caching_)
        return;
    lookAhead_.follow(visibleItems(top, shown.height(), rowHeight, columns, photos_.size()),
                      columns, direction);
}

}  // namespace vorla
