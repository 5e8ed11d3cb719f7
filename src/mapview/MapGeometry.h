#pragma once
// The map view's geometry as free functions over plain values: cells, the
// tilt and its fade, the horizon shift, the zoom and tilt limits, the
// view-to-map projection, whole-cell shifts, the cell under a tapped point on
// the torus, the strips a shifted redraw draws and the mini-map's sizes and
// place. All lengths are in points, angles in degrees, cells counted as
// (column x, row y). Every function is pure and may be called from any
// thread; none converts a non-finite value to an integer.

#include "model/MapViewSettings.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace vorla {

// The perspective term m34 of the map's layer and the projection's coefficient.
inline constexpr double perspectiveDistortion = -0.002;

struct GridPosition {
    long long x = 0;
    long long y = 0;
    friend bool operator==(const GridPosition&, const GridPosition&) = default;
};

struct GridSize {
    long long width = 0;
    long long height = 0;
    bool isEmpty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const GridSize&, const GridSize&) = default;
};

// Cells [xFrom, xTo) x [yFrom, yTo).
struct CellRange {
    long long xFrom = 0;
    long long xTo = 0;
    long long yFrom = 0;
    long long yTo = 0;
    friend bool operator==(const CellRange&, const CellRange&) = default;
};

// The distance from one cell to the next: imageSize + border on each axis.
QSizeF cellPitch(QSizeF imageSize, double border);
// (columns x pitch width, rows x pitch height).
QSizeF mapSize(GridSize cells, QSizeF imageSize, double border);
// Where cell (x, y) is drawn: origin (x, y) x pitch + floor(border / 2), size imageSize.
QRectF cellRect(GridPosition cell, QSizeF imageSize, double border);

// The tilt actually applied: `angle` up to a displayed cell width (zoom x
// imageWidth) of tiltFlatteningSize / 2, fading linearly to 0 at
// tiltFlatteningSize and above.
double fadedTiltAngle(double angle, double zoom, double imageWidth);

// The vertical shift of the map view's centre that makes the far part of the
// tilted map reach the top edge of a view `viewHeight` high: -max(0, f) with
// f = h / 2 - 1.5 h cos a / (1 + 0.003 h sin a). 0 when the adjustment is off.
double horizonOffsetY(double viewHeight, double usedAngle, bool adjustHorizon);

// 50 with the horizon adjustment, else 40 when the tilt is limited, else 60.
double tiltLimit(bool adjustHorizon, bool limitTiltAngle);
// `angle` clamped to [0, tiltLimit]; NaN gives 0.
double limitedTiltAngle(double angle, bool adjustHorizon, bool limitTiltAngle);

// `zoom` limited so that a displayed cell (zoom x imageWidth) is at most
// maxImageSize and at least minImageSize x lowZoom wide.
double clampedZoom(double zoom, double imageWidth, const MapResolutionSizes& sizes);

// The map point under a point of the map screen's view given relative to the
// view's centre (the one projection of the map view's zoom observer and the
// map screen's gestures): with a = usedAngle, z = zoom, k = -0.002 sin a and
// y = py - fixedOffsetY: ey = y / ((cos a - y k) z), ex = px (1 / z + k ey).
// The result is relative to the map view's centre with the pan offset still
// in it. None beyond the horizon (cos a - y k <= horizonEpsilon), where no
// map point lies, or for a zoom that is not positive and finite.
inline constexpr double horizonEpsilon = 1e-9;
std::optional<QPointF> viewToMapPoint(QPointF fromCentre, double usedAngle, double zoom,
                                      double fixedOffsetY);
// The inverse: the point of the map screen's view (relative to its centre)
// at which the map point `mapPoint` (relative to the map view's centre, pan
// included) is shown. None behind the viewer.
std::optional<QPointF> mapToViewPoint(QPointF mapPoint, double usedAngle, double zoom,
                                      double fixedOffsetY);
// A projected point in the map view's own coordinates (those of a tap):
// mapSize / 2 + projected - offset.
QPointF mapViewPoint(QPointF projected, QSizeF mapSize, QPointF offset);

// The whole cells the pan offset covers, truncated towards zero. With a
// fractional border part q > 0 the shift is a multiple of d cells, d the
// least power of two with d q >= 0.5, so that the shifted cells land on whole
// points. (0, 0) for a non-finite offset or one beyond any grid.
GridPosition cellShift(QPointF offset, QSizeF imageSize, double border);

// The window cell under `position` (map view coordinates), when it lies in
// the drawn window of `visibleMapSize`; none outside it or for a non-finite
// position.
std::optional<GridPosition> selectedCell(QPointF position, QSizeF imageSize, double border,
                                         GridSize visibleMapSize);
// The global cell of a window cell: (cell + windowOffset) modulo the global
// size, remainders in [0, size). The global map is a torus.
GridPosition globalCell(GridPosition windowCell, GridPosition windowOffset, GridSize globalSize);

// The strips a shift of the drawn window by (dx, dy) cells leaves uncovered,
// on a window of `window` cells: a row strip over all columns and a column
// strip over the remaining rows. A shift of at least the window's size in a
// direction covers everything.
struct ShiftStrips {
    CellRange rows;
    CellRange columns;
};
ShiftStrips shiftStrips(long long dx, long long dy, GridSize window);

// The mini-map of a global map of `global` cells (one pixel per cell): the
// number of copies per axis (odd) and the tiled image's size (odd).
struct MiniMapLayout {
    long long copiesX = 0;
    long long copiesY = 0;
    long long width = 0;
    long long height = 0;
};
MiniMapLayout miniMapLayout(GridSize global);
// The mini-map's offset in cells that puts the pixel of the window's
// top-left global cell, in the middle copy, under the window's top-left
// cell: G / 2 - W / 2 - (o remainder G), halves by integer division. None for
// an empty global map.
std::optional<QPointF> backgroundMapOffset(GridSize global, GridSize window,
                                           GridPosition visibleOffset);

}  // namespace vorla
