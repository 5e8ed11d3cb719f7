// The view-map window: its size, its cut out of the torus, the snapshot the
// main thread reads, the centring on an asset and the image under the centre.
#include "mapscreen/MapViewController.h"

#include "mapview/MapView.h"
#include "model/AppDelegate.h"
#include "model/ImageInfo.h"
#include "model/ImageInfoStorage.h"
#include "model/Settings.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/system/DebugLog.h"

#include <algorithm>

namespace vorla {

GridSize MapViewController::viewMapSizeForScreen() const {
    return viewMapSize(screenWidth(), screenHeight(), mapView_->imageSize(), mapView_->zoom());
}

MapWindowSnapshot MapViewController::window() const {
    return *window_.get();
}

GridSize MapViewController::globalSizeLocked() const {
    return {globalMap_->cols(), globalMap_->rows()};
}

void MapViewController::publishWindowLocked() {
    auto snapshot = std::make_shared<MapWindowSnapshot>();
    snapshot->globalMap = globalMap_;
    snapshot->globalSize = globalSizeLocked();
    snapshot->viewMapMaxSize = viewMapMaxSize_;
    snapshot->viewMapPositionCenter = viewMapPositionCenter_;
    // The old snapshot (maybe the last holder of a large map) goes after the
    // lock, so a reader never waits for its destruction.
    std::shared_ptr<const MapWindowSnapshot> old = std::move(snapshot);
    window_.update([&](std::shared_ptr<const MapWindowSnapshot>& current) { current.swap(old); });
}

void MapViewController::fillViewMapLocked() {
    const GridSize window = viewMapMaxSize_;
    const auto cut = viewMapCut(viewMapPositionCenter_, window, globalSizeLocked());
    if (!cut)
        return;
    viewMapPositionCenter_ = cut->centre;
    if (window.width != viewMapWidth_ || window.height != viewMapHeight_) {
        viewMapWidth_ = window.width;
        viewMapHeight_ = window.height;
    }
    fillWindowCells(viewMap_, *globalMap_, window, cut->origin);
    mapView_->setMap(viewMap_, cut->origin);
    publishWindowLocked();
}

void MapViewController::showImageInMap(const PHAsset& asset) {
    const auto record = store()->imageInfos().value(asset.localIdentifier());
    if (!record)
        return;
    std::lock_guard lock(windowMutex_);
    const GridSize global = globalSizeLocked();
    const ImageMapPosition position = record->mapPosition();
    if (global.isEmpty() || position.x < 0 || position.x >= global.width || position.y < 0 ||
        position.y >= global.height)
        return;
    viewMapPositionCenter_ = {position.x, position.y};
    fillViewMapLocked();
    mapView_->setOffset({0, 0});
    mapView_->drawMap();
}

void MapViewController::storeImageShownInMapCenter() {
    if (!appDelegate_ || !mapView_)
        return;
    const auto projected =
        viewToMapPoint({0, 0}, mapView_->usedAngle(), mapView_->zoom(), mapView_->fixedOffestY());
    if (!projected)
        return;
    mapView_->selectedPosition = mapViewPoint(*projected, mapView_->mapSize(), mapView_->offset());
    const auto record = mapView_->infoOfSelectedImage();
    if (!record)
        return;
    if (const auto asset = record->asset())
        appDelegate_->localIdentifierShownInMapCenter.set(asset->localIdentifier());
}

GridSize MapViewController::globalMapSize() const {
    return window_.get()->globalSize;
}

Map MapViewController::globalMap() const {
    return *window_.get()->globalMap;
}

double MapViewController::minimumZoom(double pitch) const {
    return vorla::minimumZoom(Settings::limitZoom.value(), globalMapSize(), screenWidth(),
                              screenHeight(), pitch);
}

double MapViewController::flooredZoom(double zoom) const {
    return std::max(zoom, minimumZoom(pitch()));
}

bool MapViewController::raiseZoomToFloor() {
    const double zoom = mapView_->zoom();
    const double floored = flooredZoom(zoom);
    if (floored == zoom)
        return false;
    mapView_->setZoom(floored);
    return true;
}

double MapViewController::pitch() const {
    return mapView_->imageSize().width() + mapView_->border();
}

}  // namespace vorla
