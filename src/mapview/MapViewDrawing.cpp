// The map view's drawings on the caller's thread, their presentations on the
// main queue, the scale adjustment and the mini-map.

#include "mapview/MapView.h"

#include "mapview/SemaphoreHold.h"
#include "model/MapViewSettings.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/system/DebugLog.h"
#include "platform/ui/UIViewport.h"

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
    updateMiniMapBands(pitch);
}

void MapView::hideMiniMapBands() {
    for (const QPointer<UIView>& band : miniMapBands_) {
        if (band) {
            band->setHidden(true);
            band->layer()->setContents(QImage());
        }
    }
}

void MapView::updateMiniMapBands(QSizeF pitch) {
    // Behind the opaque backing image the mini-map cannot be seen. Drawn in
    // one piece it would still be drawn there, through the perspective, for
    // most of the screen: a clip path does not spare that work under a
    // perspective, smaller images do. So the mini-map is shown as four bands
    // around the part the shown image covers, each sharing the mini-map's
    // pixels. The mini-map's pixels are cells: the shown image covers
    // bounds / pitch of them around the mini-map's centre, moved by
    // backgroundMapOffset. A cell of margin stays drawn on every side (the
    // mini-map lies a little behind the map), so no seam can open; bands of
    // whole pixels drawn by nearest neighbour show the very pixels the whole
    // image would. Smoothed, or with a backing image that lets the mini-map
    // through, it stays in one piece; so it does on an OpenGL viewport, which
    // pays for each further image and not for the hidden pixels. The whole
    // picture and each band repeat the one copy that miniMap_ holds: the
    // tiled picture itself is never made.
    if (!backgroundView_)
        return;
    const int width = miniMapSize_.width();
    const int height = miniMapSize_.height();
    std::array<QRect, 4> bands;
    bool split = false;
    const QSizeF shown = bounds().size();
    const UIViewport* surface = viewport();
    if (surface != nullptr && surface->kind() == UIViewport::Kind::raster && !miniMap_.isNull() &&
        miniMap_.depth() == 32 && MapViewSettings::isDarkMapMode() &&
        !MapViewSettings::smoothBackground() && !layer()->contents().isNull() &&
        pitch.width() > 0 && pitch.height() > 0 && !shown.isEmpty()) {
        const double columns = shown.width() / pitch.width();
        const double rows = shown.height() / pitch.height();
        const double left = width / 2.0 - columns / 2 - backgroundMapOffset_.x() + 1;
        const double top = height / 2.0 - rows / 2 - backgroundMapOffset_.y() + 1;
        const double right = left + columns - 2;
        const double bottom = top + rows - 2;
        if (std::isfinite(left) && std::isfinite(top) && std::isfinite(right) &&
            std::isfinite(bottom) && right > left && bottom > top) {
            const auto inside = [](double value, int size) {
                return static_cast<int>(std::clamp(value, 0.0, static_cast<double>(size)));
            };
            const int x0 = inside(std::ceil(left), width);
            const int x1 = inside(std::floor(right), width);
            const int y0 = inside(std::ceil(top), height);
            const int y1 = inside(std::floor(bottom), height);
            if (x1 > x0 && y1 > y0) {
                bands = {QRect(0, 0, width, y0), QRect(0, y1, width, height - y1),
                         QRect(0, y0, x0, y1 - y0), QRect(x1, y0, width - x1, y1 - y0)};
                split = true;
            }
        }
    }
    const auto repeatFrom = [](const QRect& part) {
        return CALayerContentsRepeat{part.size(), part.topLeft()};
    };
    if (!split) {
        hideMiniMapBands();
        const CALayerContentsRepeat whole = repeatFrom(QRect(0, 0, width, height));
        CALayer* shown = backgroundView_->layer();
        if (shown->contents().cacheKey() != miniMap_.cacheKey() || shown->contentsRepeat() != whole)
            shown->setRepeatedContents(miniMap_, whole);
        return;
    }
    if (!backgroundView_->layer()->contents().isNull())
        backgroundView_->layer()->setContents(QImage());
    for (std::size_t i = 0; i < bands.size(); ++i) {
        QPointer<UIView>& band = miniMapBands_[i];
        if (!band || band->superview() != backgroundView_) {
            band = new UIView;
            band->setUserInteractionEnabled(false);
            backgroundView_->addSubview(band);
        }
        const QRect part = bands[i];
        if (part.isEmpty()) {
            band->setHidden(true);
            band->layer()->setContents(QImage());
            continue;
        }
        band->setFrame(QRectF(part));
        band->layer()->setRepeatedContents(miniMap_, repeatFrom(part));
        band->layer()->setMagnificationFilter(CALayerContentsFilter::nearest);
        band->layer()->setMinificationFilter(backgroundView_->layer()->minificationFilter());
        band->setHidden(false);
    }
}

void MapView::drawBackground() {
    if (!backgroundView_)
        return;
    // The bands repeat the old mini-map: they let go first.
    hideMiniMapBands();
    miniMap_ = QImage();
    miniMapSize_ = QSize();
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
    miniMap_ = drawMiniMap(global, MapViewSettings::isDarkMapMode());
    if (miniMap_.isNull())
        return;
    miniMapSize_ = QSize(static_cast<int>(layout.width), static_cast<int>(layout.height));
    backgroundView_->setBounds(
        QRectF(0, 0, static_cast<double>(layout.width), static_cast<double>(layout.height)));
    backgroundView_->layer()->setMagnificationFilter(MapViewSettings::smoothBackground()
                                                         ? CALayerContentsFilter::linear
                                                         : CALayerContentsFilter::nearest);
    QSizeF pitch;
    {
        std::lock_guard lock(geometryMutex_);
        pitch = cellPitch(imageSize_, border_);
    }
    updateMiniMapBands(pitch);
    debugLog("drawBackground: mini-map placed");
}

}  // namespace vorla
