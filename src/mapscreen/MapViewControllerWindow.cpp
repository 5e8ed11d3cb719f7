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

// Depends on the current zoom and image size, so the result is out of date once either changes.
GridSize MapViewController::viewMapSizeForScreen() const {
    return viewMapSize(screenWidth(), screenHeight(), mapView_->imageSize(), mapView_->zoom());
}

MapWindowSnapshot MapViewController::window() const {
    return mapWindow_.snapshot();
}

// Publishes only after a successful cut: with an empty map or window, snapshot() goes on returning
// the former state. Drawing is left to the caller.
void MapViewController::fillViewMap(MapWindow::Edit& window) {
    const bool cut = window.cut(
        [this](const Map& cells, GridPosition origin) { mapView_->setMap(cells, origin); });
    if (cut)
        window.publish();
}

void MapViewController::showImageInMap(const PHAsset& asset) {
    const auto record = store()->imageInfos().value(asset.localIdentifier());
    if (!record)
        return;
    MapWindow::Edit edit = mapWindow_.edit();
    const GridSize global = edit.globalSize();
    const ImageMapPosition position = record->mapPosition();
    // Valid cells run from 0 to width - 1 and height - 1. An asset outside them leaves the window
    // as it was.
    if (global.isEmpty() || position.x < 0 || position.x >= global.width || position.y < 0 ||
        position.y >= global.height)
        return;
    edit.setCentre({position.x, position.y});
    fillViewMap(edit);
    // Drops what is left of a pan, which would otherwise shift the asset's cell away from the
    // centre.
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
    // selectedPosition is overwritten on the way, as infoOfSelectedImage() takes no position of
    // its own.
    mapView_->selectedPosition = mapViewPoint(*projected, mapView_->mapSize(), mapView_->offset());
    const auto record = mapView_->infoOfSelectedImage();
    if (!record)
        return;
    if (const auto asset = record->asset())
        appDelegate_->localIdentifierShownInMapCenter.set(asset->localIdentifier());
}

GridSize MapViewController::globalMapSize() const {
    return mapWindow_.snapshot().globalSize;
}

// Returns a copy: the temporary snapshot holds its map only until the end of this statement, so a
// reference could dangle.
Map MapViewController::globalMap() const {
    return *mapWindow_.snapshot().globalMap;
}

double MapViewController::minimumZoom(double pitch) const {
    // The qualifier is needed, since the member of the same name hides the free function.
    return vorla::minimumZoom(Settings::limitZoom.value(), globalMapSize(), screenWidth(),
                              screenHeight(), pitch);
}

double MapViewController::flooredZoom(double zoom) const {
    return std::max(zoom, minimumZoom(pitch()));
}

bool MapViewController::raiseZoomToFloor() {
    const double zoom = mapView_->zoom();
    const double floored = flooredZoom(zoom);
    // The exact comparison is sound, as std::max returns one of its arguments unchanged. With a
    // floor of 0.4, a zoom of 0.5 stays and gives false, while 0.3 becomes 0.4 and gives true.
    if (floored == zoom)
        return false;
    mapView_->setZoom(floored);
    return true;
}

double MapViewController::pitch() const {
    return mapView_->imageSize().width() + mapView_->border();
}

}  // namespace vorla
