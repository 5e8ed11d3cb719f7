#pragma once
// What the map view needs of the map screen that shows it. The map screen
// implements it; the map view holds it weakly (the screen owns the view).
//
// Threading contract: viewHeight, globalMapSize, globalMap and minimumZoom
// answer on any thread (the zoom observer, the drawings and the map's
// rebuild run on workers); the rest is called on the main thread only.

#include "mapview/MapGeometry.h"
#include "sorting/Map.h"

#include <QColor>
#include <QPointF>

namespace vorla {

class MapViewHost {
  public:
    virtual ~MapViewHost() = default;

    // Any thread.
    // The height of the map screen's view bounds, in points.
    virtual double viewHeight() const = 0;
    // Columns (the length of the first row) and rows of the global map.
    virtual GridSize globalMapSize() const = 0;
    // The global map: its rows copied, the records shared.
    virtual Map globalMap() const = 0;
    // The least zoom at which the map covers the screen for cells of `pitch`
    // points (0 when the zoom is not limited); the map view's zoom floor.
    virtual double minimumZoom(double pitch) const = 0;

    // Main thread.
    // The centre of the map screen's view, in the coordinates of the map
    // view's superview.
    virtual QPointF viewCenter() const = 0;
    virtual double screenWidth() const = 0;
    virtual double screenHeight() const = 0;
    virtual void stopActivityIndicator() = 0;
    virtual void setViewBackgroundColor(const QColor& colour) = 0;
    virtual void normalizeMapView(bool redraw, bool reapplyTransform) = 0;
};

}  // namespace vorla
