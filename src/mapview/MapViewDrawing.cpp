// The map view's drawings on the caller's thread, their presentations on the
// main queue, the scale adjustment and the mini-map.

#include "mapview/MapView.h"

#include "mapview/SemaphoreHold.h"
#include "model/MapViewSettings.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/system/DebugLog.h"

#include <cmath>
#include <utility>

namespace vorla {

std::optional<QImage> MapView::imageForCell(const MapDrawingSnapshot& snapshot, long long x,
                                            long long y, double scale) {
    return cellThumbnail(snapshot, {x, y}, scale);
}

void MapView::drawCell(QPainter& painter, const MapDrawingSnapshot& snapshot, QPointF position,
                       GridPosition cell) {
    vorla::drawCell(painter, snapshot, position, cell,
                    [this, &snapshot](GridPosition at, double scale) {
                        return imageForCell(snapshot, at.x, at.y, scale);
                    });
}

bool MapView::drawImages(QPainter& painter, const MapDrawingSnapshot& snapshot, CellRange range) {
    return vorla::drawImages(painter, snapshot, range, abortImageFetching,
                             [this, &snapshot](GridPosition at, double scale) {
                                 return imageForCell(snapshot, at.x, at.y, scale);
                             });
}

std::optional<QImage> MapView::backingImage() {
    SemaphoreHold hold(drawingSemaphore);
    return backingImage_;
}

void MapView::dropBackingImage() {
    // Freed after the semaphore is let go.
    std::optional<QImage> shown;
    QImage spare;
    SemaphoreHold hold(drawingSemaphore);
    shown = std::exchange(backingImage_, std::nullopt);
    spare = std::exchange(spareImage_, QImage());
}

QSizeF MapView::backingImageSize() {
    SemaphoreHold hold(drawingSemaphore);
    return backingImageSize_;
}

QImage MapView::takeSpareImage() {
    SemaphoreHold hold(drawingSemaphore);
    return std::exchange(spareImage_, QImage());
}

void MapView::keepSpareImage(QImage image) {
    SemaphoreHold hold(drawingSemaphore);
    if (spareImage_.isNull())
        spareImage_ = std::exchange(image, QImage());
}

void MapView::storeBackingImage(DrawnMap drawn, const MapDrawingSnapshot& snapshot) {
    // The image this one replaces becomes the next drawing's buffer; the
    // layer still shows it until the presentation, so no buffer is freed on
    // the main thread. What is let go here is freed after the semaphore.
    QImage released;
    SemaphoreHold hold(drawingSemaphore);
    backingImageSize_ = drawn.image.isNull() ? QSizeF(0, 0) : drawn.size;
    QImage replaced = backingImage_ ? std::move(*backingImage_) : QImage();
    backingImage_ = std::move(drawn.image);
    released = std::exchange(spareImage_, std::move(replaced));
    drawnWindow_ = {snapshot.mapOffsetInGlobalMap, snapshot.windowSize()};
    setBackingImageScale(1);
}

void MapView::drawMap() {
    const MapDrawingSnapshot snapshot = drawingSnapshot();
    const auto source = [this, &snapshot](GridPosition at, double scale) {
        return imageForCell(snapshot, at.x, at.y, scale);
    };
    QImage spare = takeSpareImage();
    std::optional<DrawnMap> drawn = drawMapImage(snapshot, abortImageFetching, source, &spare);
    if (!drawn) {
        keepSpareImage(std::move(spare));
        debugLog("drawMap: aborted, the old image stays");
        return;
    }
    storeBackingImage(std::move(*drawn), snapshot);
    QPointer<MapView> self(this);
    DispatchQueue::main().async([self] {
        if (self)
            self->presentFullRedraw();
    });
}

std::optional<QPointF> MapView::drawTranslated(long long dx, long long dy) {
    const MapDrawingSnapshot snapshot = drawingSnapshot();
    const QSizeF pitch = cellPitch(snapshot.imageSize, snapshot.border);
    const QPointF shift(static_cast<double>(dx) * pitch.width(),
                        static_cast<double>(dy) * pitch.height());
    // The old image is taken under the semaphore, so that a drop on another
    // thread cannot release it while it is copied; the copy shares its pixels.
    QImage previous;
    QSizeF previousSize;
    QImage spare;
    {
        SemaphoreHold hold(drawingSemaphore);
        if (backingImage_) {
            previous = *backingImage_;
            previousSize = backingImageSize_;
        }
        spare = std::exchange(spareImage_, QImage());
    }
    const auto source = [this, &snapshot](GridPosition at, double scale) {
        return imageForCell(snapshot, at.x, at.y, scale);
    };
    std::optional<DrawnMap> drawn = drawShiftedMapImage(snapshot, previous, previousSize, dx, dy,
                                                        abortImageFetching, source, &spare);
    // Let go of the shown image before it becomes the spare.
    previous = QImage();
    if (!drawn) {
        keepSpareImage(std::move(spare));
        debugLog("translateBackingImageBy: aborted, the old image stays");
        return std::nullopt;
    }
    storeBackingImage(std::move(*drawn), snapshot);
    return shift;
}

QPointF MapView::translateBackingImageBy(long long dx, long long dy) {
    const QSizeF pitch = cellPitch(imageSize(), border());
    const QPointF shift(static_cast<double>(dx) * pitch.width(),
                        static_cast<double>(dy) * pitch.height());
    drawTranslated(dx, dy);
    return shift;
}

void MapView::translateMapBy(long long dx, long long dy) {
    const std::optional<QPointF> shift = drawTranslated(dx, dy);
    if (!shift || abortImageFetching.load()) {
        debugLog("translateMapBy: aborted, the offset stays");
        return;
    }
    // One step, so that a pan made while the strips were drawn is kept.
    moveOffsetBy(-*shift);
    QPointer<MapView> self(this);
    DispatchQueue::main().async([self] {
        if (self)
            self->presentTranslation();
    });
}

void MapView::showBackingImage() {
    applyTransform();
    visibleMapOffestInGlobalMap_ = drawnWindow_.offsetInGlobalMap;
    visibleMapSize_ = drawnWindow_.size;
    if (backingImage_) {
        const QSizeF size = backingImageSize_ * backingImageScale();
        setBounds(QRectF(QPointF(0, 0), size));
        layer()->setContents(*backingImage_);
        updateBackgroundTransform();
        debugLog(
            QStringLiteral("MapView: showing %1 x %2 points").arg(size.width()).arg(size.height()));
    }
}

void MapView::presentFullRedraw() {
    SemaphoreHold hold(drawingSemaphore);
    showBackingImage();
    if (const auto host = viewController()) {
        host->setViewBackgroundColor(MapViewSettings::isDarkMapMode() ? Qt::black : Qt::white);
        host->stopActivityIndicator();
    }
}

void MapView::presentTranslation() {
    if (abortImageFetching.load()) {
        debugLog("presentTranslation: aborted");
        return;
    }
    SemaphoreHold hold(drawingSemaphore);
    showBackingImage();
    if (const auto host = viewController()) {
        const QPointF now = offset();
        if (std::abs(now.x()) < host->screenWidth() && std::abs(now.y()) < host->screenHeight())
            host->stopActivityIndicator();
    }
}

void MapView::adjustScale(double factor, double newZoom) {
    SemaphoreHold hold(drawingSemaphore);
    debugLog(QStringLiteral("adjustScale: factor %1, zoom %2").arg(factor).arg(newZoom));
    {
        std::lock_guard lock(geometryMutex_);
        backingImageScale_ *= factor;
        border_ *= factor;
        imageSize_ *= factor;
        imageFetchSize_ = imageSize_ * MapViewSettings::drawingScale();
    }
    setZoom(newZoom);
    {
        std::lock_guard lock(geometryMutex_);
        offset_ *= factor;
    }
    applyTransform();
    updateTransform();
    applyTransform();
    const QSizeF size = backingImageSize_ * backingImageScale();
    setBounds(QRectF(QPointF(0, 0), size));
    debugLog(QStringLiteral("adjustScale: bounds %1 x %2").arg(size.width()).arg(size.height()));
}

void MapView::updateBackgroundTransform() {
    const auto host = viewController();
    if (suppressRendering || !MapViewSettings::drawBackground() || !host || !backgroundView_)
        return;
    const GridSize global = host->globalMapSize();
    if (global.isEmpty())
        return;
    backgroundView_->setCenter(center());
    GridSize window;
    QSizeF pitch;
    {
        std::lock_guard lock(geometryMutex_);
        window = {map_->cols(), map_->rows()};
        pitch = cellPitch(imageSize_, border_);
    }
    if (const auto offset =
            vorla::backgroundMapOffset(global, window, visibleMapOffestInGlobalMap_))
        backgroundMapOffset_ = *offset;
    const CATransform3D scaled =
        CATransform3DScale(layer()->transform(), pitch.width(), pitch.height(), 1);
    backgroundView_->layer()->setTransform(
        CATransform3DTranslate(scaled, backgroundMapOffset_.x(), backgroundMapOffset_.y(), -0.01));
}

void MapView::drawBackground() {
    if (!backgroundView_)
        return;
    if (!MapViewSettings::drawBackground()) {
        backgroundView_->setHidden(true);
        backgroundView_->layer()->setContents(QImage());
        backgroundView_->setBounds(QRectF());
        return;
    }
    debugLog("drawBackground");
    backgroundView_->setHidden(false);
    backgroundView_->layer()->setContents(QImage());
    const auto host = viewController();
    if (!host)
        return;
    const Map global = host->globalMap();
    const MiniMapLayout layout = miniMapLayout({global.cols(), global.rows()});
    if (layout.width == 0)
        return;
    debugLog(
        QStringLiteral("drawBackground: %1 x %2 copies").arg(layout.copiesX).arg(layout.copiesY));
    const QImage tiled = drawMiniMap(global, MapViewSettings::isDarkMapMode());
    if (tiled.isNull())
        return;
    backgroundView_->setBounds(
        QRectF(0, 0, static_cast<double>(layout.width), static_cast<double>(layout.height)));
    backgroundView_->layer()->setContents(tiled);
    backgroundView_->layer()->setMagnificationFilter(MapViewSettings::smoothBackground()
                                                         ? CALayerContentsFilter::linear
                                                         : CALayerContentsFilter::nearest);
    debugLog("drawBackground: mini-map placed");
}

}  // namespace vorla
