#include "mapview/MapDrawing.h"

#include "features/FeatureVector.h"
#include "model/ImageInfo.h"
#include "platform/imagemanager/PHImageManager.h"
#include "platform/system/DebugLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace vorla {

namespace {

std::atomic<long long> pixelLimit{defaultBackingImagePixelLimit};

// The direct cell requests differ from the caches' in the delivery only.
PHImageRequestOptions directRequestOptions() {
    PHImageRequestOptions options = ImageCacheShared::cacheRequestOptions();
    options.deliveryMode = PHImageRequestOptionsDeliveryMode::opportunistic;
    return options;
}

// An image of the cell's size in points; a smaller one (a retry at a lower
// scale that hit a narrower cache) is resized to cover the cell.
std::optional<QImage> fittedToCell(std::optional<QImage> image, QSizeF imageSize) {
    if (!image)
        return image;
    const QSizeF points = image->deviceIndependentSize();
    if (points.width() == imageSize.width() && points.height() == imageSize.height())
        return image;
    QImage filled = resizeImageToFill(imageSize, *image);
    if (filled.isNull())
        return std::nullopt;
    return filled;
}

// One synchronous request of the cell's thumbnail at `scale`; `retry` is set
// when the library reported an error without an image and a half-scale
// request is still worth making.
std::optional<QImage> requestDirectly(const MapDrawingSnapshot& snapshot, const PHAsset& asset,
                                      double scale, bool& retry) {
    const int side =
        ImageCacheShared::squareTargetSide(asset, snapshot.imageFetchSize.width() * scale);
    std::optional<QImage> result;
    PHImageManager::defaultManager().requestImage(
        asset, QSize(side, side), PHImageContentMode::aspectFit, directRequestOptions(),
        [&](const QImage& image, const QVariantMap& info) {
            if (info.contains(PHImageErrorKey)) {
                debugLog(QStringLiteral("PHImageError = ") +
                         info.value(PHImageErrorKey).toString());
                if (image.isNull()) {
                    retry = snapshot.imageSize.width() * scale > 20;
                    return;
                }
            }
            if (image.isNull())
                return;
            QImage rebuilt = image;
            rebuilt.setDevicePixelRatio(snapshot.drawingScale);
            result = fittedToCell(std::move(rebuilt), snapshot.imageSize);
        });
    return result;
}

// The largest scale at or below `scale` (halving) for which an image of
// `points` stays within the pixel limit.
double fittingScale(QSizeF points, double scale) {
    const double limit = static_cast<double>(backingImagePixelLimit());
    while (scale > 1.0 / 1024 &&
           std::ceil(points.width() * scale) * std::ceil(points.height() * scale) > limit) {
        scale /= 2;
    }
    return scale;
}

struct Context {
    QImage image;
    bool filled = false;  // the background is in every pixel already
};

QImage::Format contextFormat(bool opaque) {
    return opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
}

QRgb backgroundPixel(bool opaque) {
    return opaque ? qRgb(0, 0, 0) : 0;
}

// The context of a drawing: the spare image when nobody else holds its pixels
// and it has the size and format needed, else a new one. Reusing the image
// the last drawing replaced spares faulting in and clearing a fresh buffer
// of up to 192 MB, which costs more than drawing a strip. The rounding is
// makeImageContext's; a mismatch only costs the reuse.
Context beginContext(const MapDrawingSnapshot& snapshot, QSizeF points, QImage* spare) {
    const double scale = fittingScale(points, snapshot.drawingScale);
    if (spare != nullptr) {
        QImage reused = std::exchange(*spare, QImage());
        const QSize pixels(static_cast<int>(std::ceil(points.width() * scale - 1e-6)),
                           static_cast<int>(std::ceil(points.height() * scale - 1e-6)));
        if (!reused.isNull() && reused.isDetached() &&
            reused.format() == contextFormat(snapshot.darkMapMode) && reused.size() == pixels &&
            points.width() > 0 && points.height() > 0) {
            reused.setDevicePixelRatio(scale);
            return {std::move(reused), false};
        }
        // Released before a new buffer is taken, so that the two never add up.
    }
    return {makeImageContext(points, snapshot.darkMapMode, scale), true};
}

// A whole number of pixels for `value`, or none when it is not one.
std::optional<long long> wholePixels(double value) {
    const double rounded = std::round(value);
    if (!std::isfinite(value) || std::abs(value - rounded) > 1e-6 || std::abs(rounded) > 1e9)
        return std::nullopt;
    return static_cast<long long>(rounded);
}

// Writes every pixel of `target`: `source` (of `sourcePoints`) moved by
// `shift` points where it lands, the background elsewhere. One copy per row
// instead of a painter's blit over a cleared image; false (nothing written)
// when the shift or the sizes are no whole pixels or the formats differ, and
// the painter has to do it.
bool copyShifted(QImage& target, const QImage& source, QSizeF sourcePoints, QPointF shift,
                 QRgb background) {
    const double scale = target.devicePixelRatio();
    if (source.format() != target.format() || source.depth() != 32 || target.depth() != 32 ||
        source.devicePixelRatio() != scale) {
        return false;
    }
    const std::optional<long long> x = wholePixels(shift.x() * scale);
    const std::optional<long long> y = wholePixels(shift.y() * scale);
    const std::optional<long long> width = wholePixels(sourcePoints.width() * scale);
    const std::optional<long long> height = wholePixels(sourcePoints.height() * scale);
    if (!x || !y || width != source.width() || height != source.height())
        return false;
    const long long columns = target.width();
    const long long left = std::clamp(*x, 0LL, columns);
    const long long right = std::clamp(*x + *width, left, columns);
    const long long top = std::max(*y, 0LL);
    const long long bottom = std::min<long long>(*y + *height, target.height());
    uchar* bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    for (long long row = 0; row < target.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(bits + row * stride);
        if (row < top || row >= bottom || left == right) {
            std::fill_n(line, columns, background);
            continue;
        }
        std::fill(line, line + left, background);
        const auto* from =
            reinterpret_cast<const QRgb*>(source.constScanLine(static_cast<int>(row - *y)));
        std::memcpy(line + left, from + (left - *x),
                    static_cast<std::size_t>(right - left) * sizeof(QRgb));
        std::fill(line + right, line + columns, background);
    }
    return true;
}

// Packs a clamped colour component; NaN counts as 0.
int colourComponent(float value) {
    if (!(value > 0))
        return 0;
    return static_cast<int>(std::lround(std::min(value, 1.0f) * 255.0f));
}

}  // namespace

std::shared_ptr<ImageInfo> MapDrawingSnapshot::imageRecord(GridPosition cell) const {
    if (cell.y < 0 || cell.y >= map->rows())
        return nullptr;
    const Map::Row& row = map->places[static_cast<std::size_t>(cell.y)];
    if (cell.x < 0 || cell.x >= static_cast<long long>(row.size()))
        return nullptr;
    return std::dynamic_pointer_cast<ImageInfo>(row[static_cast<std::size_t>(cell.x)]);
}

std::shared_ptr<ImageInfo> MapDrawingSnapshot::drawnRecord(GridPosition cell) const {
    std::shared_ptr<ImageInfo> info = imageRecord(cell);
    if (info && !fillHoles && info->isCloneOfLocalIdentifier())
        return nullptr;
    return info;
}

long long backingImagePixelLimit() {
    return pixelLimit.load();
}

void setBackingImagePixelLimit(long long pixels) {
    pixelLimit.store(pixels);
}

double backingImageScaleFor(QSizeF points, double scale) {
    return fittingScale(points, scale);
}

std::optional<QImage> cellThumbnail(const MapDrawingSnapshot& snapshot, GridPosition cell,
                                    double scale) {
    // Each retry halves the scale; the width test ends the chain after a few.
    for (;;) {
        const std::shared_ptr<ImageInfo> info = snapshot.drawnRecord(cell);
        if (!info)
            return std::nullopt;
        const double wanted = snapshot.imageSize.width() * scale;
        const int width =
            std::isfinite(wanted) && std::abs(wanted) < 1e9 ? static_cast<int>(wanted) : 0;
        if (snapshot.imageCacheEnabled) {
            if (const auto cache = snapshot.caches.find(width); cache != snapshot.caches.end()) {
                std::optional<QImage> image = cache->second->imageFor(*info);
                return scale == 1.0 ? image : fittedToCell(std::move(image), snapshot.imageSize);
            }
        }
        const std::optional<PHAsset> asset = info->asset();
        if (!asset)
            return std::nullopt;
        bool retry = false;
        std::optional<QImage> image = requestDirectly(snapshot, *asset, scale, retry);
        if (!retry)
            return image;
        scale /= 2;
        debugLog(QStringLiteral("Try with downcaling = %1").arg(1 / scale));
    }
}

void drawCell(QPainter& painter, const MapDrawingSnapshot& snapshot, QPointF position,
              GridPosition cell, const CellImageSource& imageForCell) {
    if (const std::optional<QImage> image = imageForCell(cell, 1.0)) {
        painter.drawImage(position, *image);
        return;
    }
    const GridSize window = snapshot.windowSize();
    if (cell.x < 0 || cell.x >= window.width || cell.y < 0 || cell.y >= window.height) {
        debugLog(
            QStringLiteral("drawCell: cell %1, %2 outside the window").arg(cell.x).arg(cell.y));
        return;
    }
    if (snapshot.drawnRecord(cell))
        painter.fillRect(QRectF(position, snapshot.imageSize),
                         QColor::fromRgb(missingThumbnailGrey));
}

bool drawImages(QPainter& painter, const MapDrawingSnapshot& snapshot, CellRange range,
                const std::atomic<bool>& abort, const CellImageSource& imageForCell) {
    const QSizeF pitch = cellPitch(snapshot.imageSize, snapshot.border);
    const double inset = std::floor(snapshot.border / 2);
    const QPointF first(static_cast<double>(range.xFrom) * pitch.width() + inset,
                        static_cast<double>(range.yFrom) * pitch.height() + inset);
    for (long long y = range.yFrom; y < range.yTo; ++y) {
        const double top = first.y() + static_cast<double>(y - range.yFrom) * pitch.height();
        for (long long x = range.xFrom; x < range.xTo; ++x) {
            if (abort.load()) {
                debugLog("drawImages: aborted");
                return false;
            }
            const double left = first.x() + static_cast<double>(x - range.xFrom) * pitch.width();
            drawCell(painter, snapshot, QPointF(left, top), {x, y}, imageForCell);
        }
    }
    return true;
}

std::optional<DrawnMap> drawMapImage(const MapDrawingSnapshot& snapshot,
                                     const std::atomic<bool>& abort,
                                     const CellImageSource& imageForCell, QImage* spare) {
    debugLog(QStringLiteral("drawMap: %1 x %2 cells")
                 .arg(snapshot.windowSize().width)
                 .arg(snapshot.windowSize().height));
    return drawShiftedMapImage(snapshot, QImage(), {}, 0, 0, abort, imageForCell, spare);
}

std::optional<DrawnMap> drawShiftedMapImage(const MapDrawingSnapshot& snapshot,
                                            const QImage& previous, QSizeF previousSize,
                                            long long dx, long long dy,
                                            const std::atomic<bool>& abort,
                                            const CellImageSource& imageForCell, QImage* spare) {
    const QSizeF points = snapshot.mapSize();
    Context context = beginContext(snapshot, points, spare);
    if (context.image.isNull()) {
        if (!points.isEmpty())
            debugLog("MapDrawing: no context for the backing image");
        return std::nullopt;
    }
    const QSizeF pitch = cellPitch(snapshot.imageSize, snapshot.border);
    const GridSize window = snapshot.windowSize();
    const QPointF shift(static_cast<double>(dx) * pitch.width(),
                        static_cast<double>(dy) * pitch.height());
    const bool copied =
        !previous.isNull() && copyShifted(context.image, previous, previousSize, shift,
                                          backgroundPixel(snapshot.darkMapMode));
    if (!copied && !context.filled)
        context.image.fill(snapshot.darkMapMode ? Qt::black : Qt::transparent);
    QPainter painter(&context.image);
    bool complete = true;
    if (!previous.isNull()) {
        if (!copied) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QRectF(shift, previousSize), previous);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        const ShiftStrips strips = shiftStrips(dx, dy, window);
        complete = drawImages(painter, snapshot, strips.rows, abort, imageForCell) &&
                   drawImages(painter, snapshot, strips.columns, abort, imageForCell);
    } else {
        complete =
            drawImages(painter, snapshot, {0, window.width, 0, window.height}, abort, imageForCell);
    }
    painter.end();
    if (!complete || abort.load()) {
        // The next drawing can have the buffer.
        if (spare != nullptr)
            *spare = std::move(context.image);
        return std::nullopt;
    }
    return DrawnMap{std::move(context.image), points};
}

QImage drawMiniMap(const Map& globalMap, bool opaque) {
    const GridSize global{globalMap.cols(), globalMap.rows()};
    if (global.isEmpty())
        return {};
    QImage mini = makeImageContext(QSizeF(global.width, global.height), opaque, 1.0);
    if (mini.isNull())
        return {};
    // One buffer for every cell's vector: a copy of its own for each of
    // 100,000 cells would cost an allocation per cell.
    std::vector<float> features;
    features.reserve(static_cast<std::size_t>(featureVectorLength));
    for (long long y = 0; y < global.height; ++y) {
        const Map::Row& row = globalMap.places[static_cast<std::size_t>(y)];
        auto* line = reinterpret_cast<QRgb*>(mini.scanLine(static_cast<int>(y)));
        const long long columns = std::min<long long>(global.width, row.size());
        for (long long x = 0; x < columns; ++x) {
            const auto* info = ImageInfo::fromPlace(row[static_cast<std::size_t>(x)].get());
            if (info == nullptr)
                continue;
            features.clear();
            if (!info->appendFeatures(features, static_cast<std::size_t>(featureVectorLength)))
                continue;
            line[x] = qRgb(colourComponent(features[meanColorFeatureIndex]),
                           colourComponent(features[meanColorFeatureIndex + 1]),
                           colourComponent(features[meanColorFeatureIndex + 2]));
        }
    }
    return mini;
}

}  // namespace vorla
