/*
 * Makes the picture at the left of a filter row by trying one source after the other until an
 * image results. The overload for a collection first finds a key photo, then hands it to the
 * overload for an asset, which requests the pixels or falls back to the empty image. The request
 * blocks the caller, so the image is complete when the cell is filled and no late result can reach
 * a reused cell.
 */
#include "filter/FilterThumbnails.h"

#include "model/CollectionInfo.h"
#include "model/MapViewSettings.h"
#include "navigation/MapScreenServices.h"
#include "platform/imagemanager/PHImageManager.h"
#include "platform/ui/UIGraphicsImageContext.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"

#include <QPainter>

#include <cmath>

namespace vorla {

namespace {

QImage requestThumbnail(const PHAsset& asset, double side) {
    const double scale = UIScreen::main().scale();
    // Points become pixels: 36 points at scale 2 ask for 72 by 72. The lower bound keeps a side of
    // 0 from asking for an empty size.
    const int pixels = std::max(1, int(std::lround(side * scale)));
    PHImageRequestOptions options;
    options.resizeMode = PHImageRequestOptionsResizeMode::exact;
    options.deliveryMode = PHImageRequestOptionsDeliveryMode::opportunistic;
    options.synchronous = true;
    options.networkAccessAllowed = true;
    // The handler writes to this local by reference, so it must have run before the function
    // returns; the synchronous option is what provides that.
    QImage kept;
    PHImageManager::defaultManager().requestImage(
        asset, QSize(pixels, pixels), PHImageContentMode::aspectFill, options,
        [&kept, scale](const QImage& result, const QVariantMap&) {
            // An empty result does not erase an image delivered before it.
            if (result.isNull())
                return;
            kept = result;
            kept.setDevicePixelRatio(scale);
        });
    return kept;
}

}  // namespace

QImage FilterThumbnails::emptyImage(double side) {
    const QImage named = UIImage::named(QStringLiteral("EmptyImageGray-44"));
    if (named.isNull() || side <= 0)
        return {};
    UIGraphicsImageContext context(QSizeF(side, side), MapViewSettings::isDarkMapMode(),
                                   MapViewSettings::drawingScale());
    context.draw([&](QPainter& painter) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, side, side), named);
    });
    return context.image();
}

QImage FilterThumbnails::image(const std::optional<PHAsset>& asset, double side) const {
    if (asset && !asset->localIdentifier().isEmpty()) {
        QImage made = requestThumbnail(*asset, side);
        if (!made.isNull())
            return made;
    }
    return emptyImage(side);
}

QImage FilterThumbnails::image(const std::shared_ptr<CollectionInfo>& record, double side,
                               MapScreenServices* map) const {
    if (!record)
        return emptyImage(side);
    std::optional<PHAsset> key = record->keyAsset();
    if (!key && map) {
        map->fetchKeyAsset(record);
        // The fetch reports nothing back here; its outcome is read from the record again.
        key = record->keyAsset();
    }
    if (!key) {
        key = PHAsset::fetchKeyAssets(record->asset()).firstObject();
    }
    return image(key, side);
}

}  // namespace vorla
