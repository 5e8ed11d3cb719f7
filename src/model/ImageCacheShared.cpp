#include "model/ImageCacheShared.h"

#include "model/MapViewSettings.h"
#include "platform/photos/PHAsset.h"

#include <QPainter>

#include <atomic>
#include <cmath>
#include <mutex>

namespace vorla {

namespace {

std::mutex optionsMutex;
// guarded by optionsMutex
PHImageRequestOptions requestOptions = ImageCacheShared::cacheRequestOptions();

std::once_flag scaleInitialised;
std::atomic<double> scaleValue{1.0};

// Pixels for a length in points; a hair below a whole pixel counts as that
// pixel, so 40 points at scale 2 are 80 pixels, never 81.
int pixelsFor(double points, double scale) {
    return static_cast<int>(std::ceil(points * scale - 1e-6));
}

}  // namespace

PHImageRequestOptions ImageCacheShared::cacheRequestOptions() {
    PHImageRequestOptions options;
    options.resizeMode = PHImageRequestOptionsResizeMode::exact;
    options.deliveryMode = PHImageRequestOptionsDeliveryMode::highQualityFormat;
    options.synchronous = true;
    options.networkAccessAllowed = true;
    return options;
}

PHImageRequestOptions ImageCacheShared::sharedRequestOptions() {
    std::lock_guard lock(optionsMutex);
    return requestOptions;
}

void ImageCacheShared::setSharedRequestOptions(const PHImageRequestOptions& options) {
    std::lock_guard lock(optionsMutex);
    requestOptions = options;
}

double ImageCacheShared::screenScale() {
    std::call_once(scaleInitialised, [] { scaleValue.store(mainScreenScale()); });
    return scaleValue.load();
}

void ImageCacheShared::setScreenScale(double scale) {
    std::call_once(scaleInitialised, [] {});
    scaleValue.store(scale);
}

void ImageCacheShared::imageRequestHandler(const QImage& image, const QVariantMap&,
                                           std::optional<QImage>& result, QSizeF target) {
    if (image.isNull())
        return;
    QImage rebuilt = image;
    rebuilt.setDevicePixelRatio(screenScale());
    const QSizeF points = rebuilt.deviceIndependentSize();
    if (points.width() != target.width() || points.height() != target.height()) {
        QImage filled = resizeImageToFill(target, rebuilt);
        if (filled.isNull())
            return;
        result = std::move(filled);
        return;
    }
    result = std::move(rebuilt);
}

int ImageCacheShared::squareTargetSide(const PHAsset& asset, double shortSide) {
    double ratio = 1.0;
    if (asset.pixelWidth() > 0 && asset.pixelHeight() > 0)
        ratio = static_cast<double>(asset.pixelWidth()) / static_cast<double>(asset.pixelHeight());
    const double side = shortSide * std::max(ratio, 1.0 / ratio);
    // Far beyond any image the manager would decode, yet safe to convert.
    constexpr double largestSide = 1e6;
    if (!(side >= 1.0))
        return 1;
    return static_cast<int>(std::round(std::min(side, largestSide)));
}

QImage makeImageContext(QSizeF size, bool opaque, double scale) {
    if (!(size.width() > 0) || !(size.height() > 0) || !(scale > 0))
        return {};
    const double width = size.width() * scale;
    const double height = size.height() * scale;
    if (!std::isfinite(width) || !std::isfinite(height) || width > 1e6 || height > 1e6)
        return {};
    QImage context(pixelsFor(size.width(), scale), pixelsFor(size.height(), scale),
                   opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (context.isNull())
        return {};
    context.fill(opaque ? Qt::black : Qt::transparent);
    context.setDevicePixelRatio(scale);
    return context;
}

QImage resizeImageToFill(QSizeF target, const QImage& image) {
    const QSizeF points = image.deviceIndependentSize();
    if (image.isNull() || !(points.width() > 0) || !(points.height() > 0) ||
        !(target.width() > 0) || !(target.height() > 0)) {
        return {};
    }
    const double a = points.width() / points.height();
    const double k = target.width() / target.height();
    QRectF drawn;
    if (a > k) {
        const double width = target.width() * a / k;
        drawn = QRectF((target.width() - width) / 2, 0, width, target.height());
    } else {
        const double height = target.height() * k / a;
        drawn = QRectF(0, (target.height() - height) / 2, target.width(), height);
    }
    QImage context =
        makeImageContext(target, MapViewSettings::isDarkMapMode(), MapViewSettings::drawingScale());
    if (context.isNull())
        return {};
    QPainter painter(&context);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(drawn, image);
    painter.end();
    // A painted image keeps its paint engine, some kilobytes, for as long as
    // its pixels live. The thumbnail caches hold tens of thousands of these
    // images of a few hundred bytes each, so the pixels go on in a copy of
    // their own and the engine goes with the context.
    return context.copy();
}

}  // namespace vorla
