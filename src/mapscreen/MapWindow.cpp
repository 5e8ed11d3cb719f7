#include "mapscreen/MapWindow.h"

#include <utility>

namespace vorla {

void MapWindow::Edit::setGlobalMap(std::shared_ptr<Map> map) {
    window_.globalMap_ = map ? std::move(map) : std::make_shared<Map>();
}

GridSize MapWindow::Edit::globalSize() const {
    return {window_.globalMap_->cols(), window_.globalMap_->rows()};
}

void MapWindow::Edit::moveCentre(GridPosition by) {
    window_.centre_.x += by.x;
    window_.centre_.y += by.y;
}

bool MapWindow::Edit::cut(const std::function<void(const Map& cells, GridPosition origin)>& show) {
    const auto where = viewMapCut(window_.centre_, window_.maxSize_, globalSize());
    if (!where)
        return false;
    window_.centre_ = where->centre;
    // The cells are assigned in place while the window keeps its size, so a
    // pan costs no allocation of rows.
    fillWindowCells(window_.cells_, *window_.globalMap_, window_.maxSize_, where->origin);
    show(window_.cells_, where->origin);
    return true;
}

void MapWindow::Edit::publish() {
    auto snapshot = std::make_shared<MapWindowSnapshot>();
    snapshot->globalMap = window_.globalMap_;
    snapshot->globalSize = globalSize();
    snapshot->viewMapMaxSize = window_.maxSize_;
    snapshot->viewMapPositionCenter = window_.centre_;
    // The old snapshot (maybe the last holder of a large map) goes after the
    // leaf lock, so a reader never waits for its destruction.
    std::shared_ptr<const MapWindowSnapshot> old = std::move(snapshot);
    window_.published_.update(
        [&](std::shared_ptr<const MapWindowSnapshot>& current) { current.swap(old); });
}

}  // namespace vorla
