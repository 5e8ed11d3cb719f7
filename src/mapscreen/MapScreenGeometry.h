#pragma once
// The map screen's arithmetic as free functions over plain values: the size
// of the global map's grid, the size of the view-map window, the cut of the
// window out of the torus, the zoom band, the minimum zoom, the message box's
// start-up shift and the choice of the centre cell after a rebuild. Lengths
// in points, cells as (column x, row y). Pure (placeRecordsAndChooseCentre
// writes the records' map positions) and callable from any thread; no
// non-finite value reaches an integer conversion. The view-to-map projection
// is viewToMapPoint in mapview/MapGeometry.h, shared with the map view.

#include "mapview/MapGeometry.h"
#include "sorting/Map.h"

#include <QSizeF>
#include <QString>

#include <optional>

namespace vorla {

// The largest number of columns or rows of the view-map window.
inline constexpr long long viewMapDimensionLimit = 639;

// The grid for `count` records: s = floor(sqrt(count)) columns and rows, one
// more row when that holds too few, then one more column when it still does.
// Empty for a count below 1.
GridSize globalMapGridSize(long long count);

// The window for a screen of `screenWidth` x `screenHeight` points and cells
// of `imageSize` x `zoom` points: per axis 3 T(screen / cell) + 4 with T the
// truncation, then odd (the lowest bit set) and at most 639. (5, 5) for a
// cell that is not positive, a non-finite quotient gives the cap.
GridSize viewMapSize(double screenWidth, double screenHeight, QSizeF imageSize, double zoom);

// Where a window of `window` cells around `centre` lies on a global map of
// `global` cells: the centre raised by whole multiples of the global size
// until it is at least half the window (integer halves), and the global cell
// under the window's top-left cell (centre - half the window, both >= 0).
struct ViewMapCut {
    GridPosition centre;
    GridPosition origin;
    friend bool operator==(const ViewMapCut&, const ViewMapCut&) = default;
};
// None for an empty global map or an empty window.
std::optional<ViewMapCut> viewMapCut(GridPosition centre, GridSize window, GridSize global);

// Fills `window` with the records of `global` for a window of `size` cells
// whose top-left cell is global cell `origin`: window cell (c, r) holds the
// record of global cell ((c + ox) mod C, (r + oy) mod R). The rows are made
// anew when their size differs from `size`, otherwise assigned in place.
// Nothing for an empty global map.
void fillWindowCells(Map& window, const Map& global, GridSize size, GridPosition origin);

// The zoom brought into [lowZoom, highZoom) by a power of two: while
// highZoom <= z halve it and double the factor, then while lowZoom > z
// double it and halve the factor. A zoom that is not positive and finite,
// or a band that is not, gives factor 1 and the zoom unchanged.
struct ZoomBand {
    double factor = 1;
    double zoom = 0;
};
ZoomBand zoomBand(double zoom, double lowZoom, double highZoom);

// The least zoom at which a map of `global` cells with a cell pitch of
// `pitch` points covers the screen: 0 when the zoom is not limited or the
// screen has no size; with several columns and rows the longer screen side
// over pitch x rows, otherwise the shorter side over pitch x columns
// (infinite for an empty map or a pitch of 0, never NaN).
double minimumZoom(bool limitZoom, GridSize global, double screenWidth, double screenHeight,
                   double pitch);

// The message box's downward shift on a screen whose longer side is L:
// ceil(418 L / 1024 - (L - 141) / 2), 0 when not positive (568 gives 19, 768
// and above 0).
double messageBoxShift(double screenWidth, double screenHeight);

// Gives every record of `global` its own cell as map position and returns the
// cell to centre: the last cell in row-major order whose asset has
// `centreIdentifier`, otherwise the first of the records with the latest
// creation date after 2001-01-01 00:00 UTC, otherwise (0, 0). Cells that
// are not image records are skipped.
GridPosition placeRecordsAndChooseCentre(const Map& global, const QString& centreIdentifier);

}  // namespace vorla
