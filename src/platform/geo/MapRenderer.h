#pragma once
// Drawing the map of a camera into a painter of `size` points (top-left at
// the painter's origin):
// - renderMap: sea, land, borders and names (by map type), the graticule's
//   lines. The level follows the longitude span (WorldMap::levelForSpan),
//   rings and borders whose boxes miss the view are skipped, and the world
//   repeats across ±180°. Without a map, sea and graticule only.
// - drawMapOverlay: what stays at the view's edges while the map moves: the
//   graticule's labels and the scale bar.
//
// `MapRenderOptions` turns the level choice and the box test off, so that a
// benchmark can measure what they save.
//
// Any thread, with a painter of that thread.

#include "platform/geo/MKMapType.h"
#include "platform/geo/MapCamera.h"

#include <QSizeF>
#include <QString>

class QPainter;

namespace vorla {

class WorldMap;

struct MapRenderOptions {
    bool useLevels = true;
    bool skipByBox = true;
};

void renderMap(QPainter& painter, const QSizeF& size, const MapCamera& camera, MKMapType type,
               const WorldMap* map, const MapRenderOptions& options = {});
void drawMapOverlay(QPainter& painter, const QSizeF& size, const MapCamera& camera, MKMapType type);

// The graticule's step in degrees for a view `degreesAcross` wide: a round
// step that gives about four to eight lines.
double graticuleStep(double degreesAcross);

// The scale bar for `metresPerPoint`: the longest round length (1, 2 or 5
// times a power of ten, in metres) of at most `maximumPoints`, and its label.
struct ScaleBar {
    double metres = 0;
    double points = 0;
    QString label;
};
ScaleBar scaleBarFor(double metresPerPoint, double maximumPoints);

}  // namespace vorla
