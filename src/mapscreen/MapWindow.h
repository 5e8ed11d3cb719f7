#pragma once
// The view-map window of the map screen: the sorted global map, the size of
// the window the map view shows of it, the global cell at the window's centre
// and the window's cells, cut out of the global map as out of a torus; and
// the snapshot of all but the cells that the main thread reads.
//
// Threading contract:
// - The writers (the global map's rebuild, the normalisation, the centring on
//   an asset, the view's set-up) change the window only through an Edit,
//   which holds the window's lock for as long as it lives. Each writer keeps
//   its Edit around its change and the drawing of it, so that two never
//   interleave. Order: the library-processing semaphore before an Edit; the
//   holder of an Edit takes nothing else but the map view's own leaf locks,
//   and may wait for the main queue (which never waits for an Edit).
// - snapshot() never waits for an Edit, and may be called while one is held:
//   it returns what the last publish() left, a shared pointer swapped under
//   a leaf lock held only for the copy (the standard library's atomic shared
//   pointer ends its read with a relaxed store, which orders nothing against
//   the next writer). The main thread reads the window only so.

#include "mapscreen/MapScreenGeometry.h"
#include "model/Guarded.h"
#include "sorting/Map.h"

#include <functional>
#include <memory>
#include <mutex>

namespace vorla {

// The window as the main thread sees it: published whole by its writers.
struct MapWindowSnapshot {
    std::shared_ptr<const Map> globalMap = std::make_shared<const Map>();
    GridSize globalSize;
    GridSize viewMapMaxSize;
    GridPosition viewMapPositionCenter{-1, -1};
};

class MapWindow {
  public:
    // A writer's hold on the window (see the threading contract). Changes are
    // seen by snapshot() once published.
    class Edit {
      public:
        const std::shared_ptr<Map>& globalMap() const { return window_.globalMap_; }
        void setGlobalMap(std::shared_ptr<Map> map);
        GridSize globalSize() const;
        // The size of the window in cells (viewMapMaxSize).
        GridSize maxSize() const { return window_.maxSize_; }
        void setMaxSize(GridSize size) { window_.maxSize_ = size; }
        // The global cell at the window's centre (viewMapPositionCenter).
        GridPosition centre() const { return window_.centre_; }
        void setCentre(GridPosition centre) { window_.centre_ = centre; }
        void moveCentre(GridPosition by);
        // Cuts the window of maxSize around the centre (which becomes the
        // cut's centre, see viewMapCut) and hands its cells with the global
        // cell under its top-left cell to `show`. False, changing nothing,
        // for an empty global map or window.
        bool cut(const std::function<void(const Map& cells, GridPosition origin)>& show);
        // Empties the window's cells.
        void clearCells() { window_.cells_.places.clear(); }
        // Makes the window as it is now what snapshot() returns.
        void publish();

      private:
        friend class MapWindow;
        explicit Edit(MapWindow& window) : window_(window), lock_(window.mutex_) {}
        MapWindow& window_;
        std::unique_lock<std::mutex> lock_;
    };

    Edit edit() { return Edit(*this); }
    MapWindowSnapshot snapshot() const { return *published_.get(); }

  private:
    std::mutex mutex_;
    std::shared_ptr<Map> globalMap_ = std::make_shared<Map>();  // guarded by mutex_
    Map cells_;                                                 // guarded by mutex_
    GridSize maxSize_;                                          // guarded by mutex_
    GridPosition centre_{-1, -1};                               // guarded by mutex_
    Guarded<std::shared_ptr<const MapWindowSnapshot>> published_{
        std::make_shared<const MapWindowSnapshot>()};
};

}  // namespace vorla
