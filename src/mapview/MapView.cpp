// The map view's state, transform, horizon, zoom observer, tilt limit,
// reset, whole-cell shift, selection and caches. Drawing and presentation are
// in MapViewDrawing.cpp.

#include "mapview/MapView.h"

#include "mapview/MapSelection.h"
#include "model/AppDelegate.h"
#include "model/MapViewSettings.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/system/DebugLog.h"
#include "platform/system/PlaneGeometry.h"

#include <cmath>

namespace vorla {

// The sizes are copied before the resolution setting is reloaded, and the members are filled from
// that copy, not from whatever the reload brings.
MapView::MapView(AppDelegate* delegate) : appDelegate_(delegate) {
    // The sizes that stand now, before this view reads the resolution
    // setting: with "highResolution" on at launch the first normalization
    // brings the zoom into the new band.
    const MapResolutionSizes sizes = MapViewSettings::sizes();
    imageSize_ = sizes.defaultImageSize;
    imageFetchSize_ = sizes.defaultImageSize;
    border_ = sizes.defaultBorder;
    zoom_ = sizes.initialZoom;
    MapViewSettings::applyDrawingScaleLimits();
    MapViewSettings::reloadHighResolution();
    MapViewSettings::applyResolutionSettings();
    // Comes last because the matrix is built from the zoom and the cell size set above.
    updateTransform();
}

MapView::~MapView() = default;

QSizeF MapView::mapSize() const {
    std::lock_guard lock(geometryMutex_);
    return vorla::mapSize({map_->cols(), map_->rows()}, imageSize_, border_);
}

// Takes geometryMutex_ through viewController(), so callers fetch the height before they lock, as
// zoomDidChange does.
std::optional<double> MapView::hostViewHeight() const {
    if (const auto host = viewController())
        return host->viewHeight();
    return std::nullopt;
}

// The caller holds geometryMutex_. usedAngle_ must already be current, so this runs after
// updateTransformLocked whenever zoom or angle changed.
void MapView::updateFixedOffsetYLocked(std::optional<double> height) {
    fixedOffestY_ =
        height ? horizonOffsetY(*height, usedAngle_, MapViewSettings::adjustHorizon()) : 0;
}

// A given height replaces the host's own, which is asked for only when none was passed.
void MapView::updateFixedOffsetY(std::optional<double> height) {
    // No map screen: 0 whatever height was given.
    const std::optional<double> hostHeight = hostViewHeight();
    if (!hostHeight)
        height.reset();
    else if (!height)
        height = hostHeight;
    std::lock_guard lock(geometryMutex_);
    updateFixedOffsetYLocked(height);
}

CATransform3D MapView::layerTransform() const {
    std::lock_guard lock(geometryMutex_);
    // The translation acts on map points before zoom and tilt, so the offset is in unzoomed map
    // points: 10 points of pan at zoom 2 move an untilted map 20 points on screen.
    return CATransform3DTranslate(mapTransform3D_, offset_.x(), offset_.y(), 0);
}

void MapView::applyTransform() {
    // State changed on another thread or while rendering is suppressed is kept, but reaches the
    // layer only with a later call on the main thread.
    if (suppressRendering || !DispatchQueue::isMainThread())
        return;
    const auto host = viewController();
    double fixed = 0;
    QSizeF pitch;
    {
        // Values are copied and the lock released before the host is called and before
        // layerTransform locks again.
        std::lock_guard lock(geometryMutex_);
        fixed = fixedOffestY_;
        pitch = cellPitch(imageSize_, border_);
    }
    if (host) {
        const QPointF centre = host->viewCenter();
        // The horizon shift goes into the view's centre, not the matrix; that is why the
        // projections take it as a separate fixedOffsetY.
        setCenter(QPointF(centre.x(), centre.y() + fixed));
    }
    const CATransform3D transform = layerTransform();
    layer()->setTransform(transform);
    if (MapViewSettings::drawBackground() && host && !host->globalMapSize().isEmpty() &&
        backgroundView_) {
        backgroundView_->setCenter(center());
        // Scaling by the pitch makes one mini-map pixel cover one cell, so the translation that
        // follows is counted in cells. The small negative z puts the mini-map just behind the
        // map's plane.
        const CATransform3D scaled =
            CATransform3DScale(transform, pitch.width(), pitch.height(), 1);
        backgroundView_->layer()->setTransform(CATransform3DTranslate(
            scaled, backgroundMapOffset_.x(), backgroundMapOffset_.y(), -0.01));
    }
}

QPointF MapView::offset() const {
    std::lock_guard lock(geometryMutex_);
    return offset_;
}

// The lock ends before applyTransform, which takes it again.
void MapView::setOffset(QPointF offset) {
    {
        std::lock_guard lock(geometryMutex_);
        offset_ = offset;
    }
    applyTransform();
}

// Reads and adds under one lock, so two moves from different threads both count;
// setOffset(offset() + delta) could lose one.
void MapView::moveOffsetBy(QPointF delta) {
    {
        std::lock_guard lock(geometryMutex_);
        offset_ += delta;
    }
    applyTransform();
}

// Points are scaled first, then tilted about the x axis, then put in perspective, the same order
// mapToViewPoint computes. The tilt is recomputed here since its fade depends on zoom and cell
// width. The caller holds geometryMutex_.
void MapView::updateTransformLocked() {
    usedAngle_ = fadedTiltAngle(angle_, zoom_, imageSize_.width());
    CATransform3D perspective = CATransform3DIdentity;
    // The projection functions use the same constant; a different value here would make taps and
    // zoom centres miss the drawn map.
    perspective.m34 = perspectiveDistortion;
    const CATransform3D tilted = CATransform3DRotate(perspective, radians(usedAngle_), 1, 0, 0);
    mapTransform3D_ = CATransform3DScale(tilted, zoom_, zoom_, 1);
}

void MapView::updateTransform() {
    std::lock_guard lock(geometryMutex_);
    updateTransformLocked();
}

// Expects zoom_ to hold the requested value already, with the former one in `oldZoom`. Limits the
// zoom, renews everything derived from it and, during a zoom gesture, corrects the pan so that the
// map point under the zoom centre stays there.
void MapView::zoomDidChange(double oldZoom) {
    const std::optional<double> height = hostViewHeight();
    {
        std::lock_guard lock(geometryMutex_);
        // Read once, so both projections are made or neither, even if the flag changes meanwhile.
        const bool zooming = isZooming.load();
        std::optional<QPointF> before;
        if (zooming)
            before = viewToMapPoint(zoomCenterInSuperview_, usedAngle_, oldZoom, fixedOffestY_);
        // Must follow the first projection, which needs the old tilt and horizon shift; the next
        // two lines replace both.
        zoom_ = clampedZoom(zoom_, imageSize_.width(), MapViewSettings::sizes());
        updateTransformLocked();
        updateFixedOffsetYLocked(height);
        if (zooming) {
            // Beyond the horizon no map point lies under the centre, at one
            // zoom or the other: there is nothing to keep in place.
            const std::optional<QPointF> after =
                viewToMapPoint(zoomCenterInSuperview_, usedAngle_, zoom_, fixedOffestY_);
            if (before && after)
                offset_ += *after - *before;
        }
        // The fetch size is in pixels: cells of 100 points at drawing scale 2 ask for 200. This
        // replaces a value set through setImageFetchSize.
        imageFetchSize_ = imageSize_ * MapViewSettings::drawingScale();
    }
    applyTransform();
}

// Stores the value unlimited; zoomDidChange clamps it, so zoom() may differ from `zoom`
// afterwards.
void MapView::setZoom(double zoom) {
    double old = 0;
    {
        std::lock_guard lock(geometryMutex_);
        old = zoom_;
        zoom_ = zoom;
    }
    zoomDidChange(old);
}

double MapView::zoom() const {
    std::lock_guard lock(geometryMutex_);
    return zoom_;
}

// The floor comes from the host, measured against the full pitch width. Without a host it is 0,
// which leaves any positive zoom as it is.
double MapView::zoomFloor() const {
    const auto host = viewController();
    if (!host)
        return 0;
    QSizeF size;
    double gap = 0;
    {
        std::lock_guard lock(geometryMutex_);
        size = imageSize_;
        gap = border_;
    }
    return host->minimumZoom(size.width() + gap);
}

// The floor is applied before the clamp in zoomDidChange, so the upper size limit wins if the two
// conflict.
void MapView::setFlooredZoom(double zoom) {
    setZoom(std::max(zoom, zoomFloor()));
}

// Returns true when the zoom was below the floor and has been set anew.
bool MapView::raiseZoomToFloor() {
    const double current = zoom();
    if (current >= zoomFloor())
        return false;
    setFlooredZoom(current);
    return true;
}

// The order carries the result along: the clamped angle gives the used tilt, the tilt gives the
// horizon shift, and only then is the layer updated.
void MapView::limitAngle() {
    {
        std::lock_guard lock(geometryMutex_);
        angle_ = limitedTiltAngle(angle_, MapViewSettings::adjustHorizon(),
                                  MapViewSettings::limitTiltAngle());
    }
    updateTransform();
    updateFixedOffsetY();
    applyTransform();
}

void MapView::resetView(bool normalizeAfterReset, bool resetOffset, bool animated) {
    const auto host = viewController();
    if (!host)
        return;
    const MapResolutionSizes sizes = MapViewSettings::sizes();
    // Undoes the scale adjustments: the displayed cell becomes
    // defaultImageSize x initialZoom wide, or wider by the floor. The cells
    // keep the default set's proportion of image to border through every
    // adjustment, so the floor of the current cells is the default cells'
    // floor scaled by the same factor.
    const double factor = sizes.defaultBorder / border();
    // The setters below would each move the layer at once; held back, their joint result is
    // applied in the animation block.
    suppressRendering = true;
    setAngle(25);
    limitAngle();
    // If the cells have shrunk to half the default, the border has too, so the factor is 2 and the
    // doubled zoom restores the displayed width.
    setFlooredZoom(factor * sizes.initialZoom);
    // Follows the zoom change, which can itself move the offset while a zoom gesture is on.
    if (resetOffset)
        setOffset(QPointF(0, 0));
    suppressRendering = false;
    if (backgroundView_)
        backgroundView_->setHidden(true);
    // The blocks may run after the view is gone; the guarded pointer is null then and they do
    // nothing.
    QPointer<MapView> self(this);
    UIView::animate(
        animated ? 0.5 : 0.0,
        [self] {
            if (self)
                self->applyTransform();
        },
        [self, normalizeAfterReset](bool) {
            if (!self || !normalizeAfterReset)
                return;
            if (const auto host = self->viewController())
                host->normalizeMapView(false, true);
            // Shown again only after the host was asked to normalize; a reset without
            // normalization leaves the background hidden here.
            if (MapViewSettings::drawBackground() && self->backgroundView_)
                self->backgroundView_->setHidden(false);
        });
}

GridPosition MapView::cellShift() const {
    std::lock_guard lock(geometryMutex_);
    // The qualifier is needed, since the plain name would find this member instead of the free
    // function.
    return vorla::cellShift(offset_, imageSize_, border_);
}

std::shared_ptr<ImageInfo> MapView::infoOfSelectedImage() {
    const auto host = viewController();
    if (!host)
        return nullptr;
    QSizeF size;
    double gap = 0;
    {
        std::lock_guard lock(geometryMutex_);
        size = imageSize_;
        gap = border_;
    }
    // The window passed is the visible one, not map_, which may already hold a window whose image
    // is still to be shown.
    return vorla::infoOfSelectedImage(host->globalMap(), selectedPosition, size, gap,
                                      visibleMapSize_, visibleMapOffestInGlobalMap_,
                                      MapViewSettings::fillHoles());
}

void MapView::createImageCaches() {
    if (appDelegate_ == nullptr)
        return;
    // Works on a copy so that creating the caches does not hold the geometry lock; the finished
    // dictionary is put in place in one step.
    ImageCacheDictionary caches = imageCache();
    vorla::createImageCaches(caches, *appDelegate_);
    std::lock_guard lock(geometryMutex_);
    imageCache_ = std::move(caches);
}

void MapView::clearImageCache() {
    vorla::clearImageCache(imageCache());
}

ImageCacheDictionary MapView::imageCache() const {
    std::lock_guard lock(geometryMutex_);
    return imageCache_;
}

// Null once the host is gone. The returned pointer keeps the host alive for as long as the caller
// uses it.
std::shared_ptr<MapViewHost> MapView::viewController() const {
    std::lock_guard lock(geometryMutex_);
    return viewController_.lock();
}

void MapView::setViewController(std::weak_ptr<MapViewHost> host) {
    std::lock_guard lock(geometryMutex_);
    viewController_ = std::move(host);
}

QSizeF MapView::imageSize() const {
    std::lock_guard lock(geometryMutex_);
    return imageSize_;
}
QSizeF MapView::imageFetchSize() const {
    std::lock_guard lock(geometryMutex_);
    return imageFetchSize_;
}
void MapView::setImageFetchSize(QSizeF size) {
    std::lock_guard lock(geometryMutex_);
    imageFetchSize_ = size;
}
double MapView::border() const {
    std::lock_guard lock(geometryMutex_);
    return border_;
}
// Copies the whole window; drawingSnapshot shares the pointer instead.
Map MapView::map() const {
    std::lock_guard lock(geometryMutex_);
    return *map_;
}
// Builds a new object rather than changing the old one, so a drawing that still holds the former
// window is undisturbed. Window and offset change under one lock and always match.
void MapView::setMap(Map map, GridPosition mapOffestInGlobalMap) {
    auto window = std::make_shared<const Map>(std::move(map));
    std::lock_guard lock(geometryMutex_);
    map_ = std::move(window);
    mapOffestInGlobalMap_ = mapOffestInGlobalMap;
}
GridPosition MapView::mapOffestInGlobalMap() const {
    std::lock_guard lock(geometryMutex_);
    return mapOffestInGlobalMap_;
}
double MapView::backingImageScale() const {
    std::lock_guard lock(geometryMutex_);
    return backingImageScale_;
}
void MapView::setBackingImageScale(double scale) {
    std::lock_guard lock(geometryMutex_);
    backingImageScale_ = scale;
}
double MapView::fixedOffestY() const {
    std::lock_guard lock(geometryMutex_);
    return fixedOffestY_;
}
double MapView::angle() const {
    std::lock_guard lock(geometryMutex_);
    return angle_;
}
// Only stores the angle; the applied tilt and the matrix follow with limitAngle or the next
// transform update.
void MapView::setAngle(double angle) {
    std::lock_guard lock(geometryMutex_);
    angle_ = angle;
}
QPointF MapView::zoomCenterInSuperview() const {
    std::lock_guard lock(geometryMutex_);
    return zoomCenterInSuperview_;
}
void MapView::setZoomCenterInSuperview(QPointF centre) {
    std::lock_guard lock(geometryMutex_);
    zoomCenterInSuperview_ = centre;
}
// The tilt after the fade, which can be smaller than angle().
double MapView::usedAngle() const {
    std::lock_guard lock(geometryMutex_);
    return usedAngle_;
}

MapDrawingSnapshot MapView::drawingSnapshot() const {
    MapDrawingSnapshot snapshot;
    {
        // One lock for the whole group, so the window, its offset and the cell size belong
        // together. The settings below are not covered by this lock and are read after it is
        // released.
        std::lock_guard lock(geometryMutex_);
        snapshot.map = map_;
        snapshot.mapOffsetInGlobalMap = mapOffestInGlobalMap_;
        snapshot.imageSize = imageSize_;
        snapshot.border = border_;
        snapshot.imageFetchSize = imageFetchSize_;
        snapshot.caches = imageCache_;
    }
    snapshot.imageCacheEnabled = MapViewSettings::imageCacheEnabled();
    snapshot.fillHoles = MapViewSettings::fillHoles();
    snapshot.darkMapMode = MapViewSettings::isDarkMapMode();
    snapshot.drawingScale = MapViewSettings::drawingScale();
    return snapshot;
}

}  // namespace vorla
