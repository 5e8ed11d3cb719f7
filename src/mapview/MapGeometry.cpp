/*
 * Turns pan, zoom and tilt into places on the map, and places back into cells. The distance from
 * cell to cell is the common unit: sizes, cell shifts and hit tests all divide or multiply by it.
 * A screen point can be carried through viewToMapPoint, mapViewPoint, selectedCell and globalCell
 * to a cell of the wrapping global map. No state is kept here, so callers pass one consistent set
 * of size, border, zoom and angle through such a chain.
 */
#include "mapview/MapGeometry.h"

#include "platform/system/PlaneGeometry.h"

#include <algorithm>
#include <cmath>

namespace vorla {

namespace {

// Truncation towards zero of a quotient that fits a grid coordinate; none
// for NaN, infinities and values no grid reaches.
std::optional<long long> wholeCells(double value) {
    // A long long ends near 9.22e18 and casting a larger double is undefined. The lower bound also
    // leaves room to add two results.
    constexpr double largest = 4e18;
    if (!std::isfinite(value) || std::abs(value) >= largest)
        return std::nullopt;
    return static_cast<long long>(std::trunc(value));
}

// Floor instead of truncation, so a point just left of the map, say -0.3 cells, becomes -1 and is
// rejected rather than counted as cell 0.
std::optional<long long> floorCells(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    return wholeCells(std::floor(value));
}

// The % operator keeps the sign of the dividend: -1 % 10 is -1, which becomes 9 here. `count` must
// be positive; zero would divide by zero.
long long remainderIn(long long value, long long count) {
    const long long r = value % count;
    return r < 0 ? r + count : r;
}

}  // namespace

QSizeF cellPitch(QSizeF imageSize, double border) {
    return {imageSize.width() + border, imageSize.height() + border};
}

QSizeF mapSize(GridSize cells, QSizeF imageSize, double border) {
    const QSizeF pitch = cellPitch(imageSize, border);
    return {static_cast<double>(cells.width) * pitch.width(),
            static_cast<double>(cells.height) * pitch.height()};
}

QRectF cellRect(GridPosition cell, QSizeF imageSize, double border) {
    const QSizeF pitch = cellPitch(imageSize, border);
    // Whole points keep the cell off half points: a border of 5 puts 2 points before the image and
    // 3 after it.
    const double inset = std::floor(border / 2);
    return {static_cast<double>(cell.x) * pitch.width() + inset,
            static_cast<double>(cell.y) * pitch.height() + inset, imageSize.width(),
            imageSize.height()};
}

double fadedTiltAngle(double angle, double zoom, double imageWidth) {
    const double displayed = zoom * imageWidth;
    constexpr double flattening = MapViewSettings::tiltFlatteningSize;
    // At half the flattening size the factor is exactly 1, so the fade starts without a jump; at
    // three quarters it is 0.5, and beyond the full size max() holds it at 0.
    if (displayed > 0.5 * flattening)
        return std::max(0.0, 2 * (flattening - displayed) / flattening) * angle;
    return angle;
}

double horizonOffsetY(double viewHeight, double usedAngle, bool adjustHorizon) {
    if (!adjustHorizon)
        return 0;
    const double h = viewHeight;
    const double a = radians(usedAngle);
    // With h = 800 and 50 degrees this is 400 - 771 / 2.84, about 128, so the centre moves up by
    // 128. Without tilt f is -800 and nothing moves.
    const double f = h / 2 - 1.5 * h * std::cos(a) / (1 + 0.003 * h * std::sin(a));
    if (!std::isfinite(f))
        return 0;
    return -std::max(0.0, f);
}

double tiltLimit(bool adjustHorizon, bool limitTiltAngle) {
    if (adjustHorizon)
        return 50;
    return limitTiltAngle ? 40 : 60;
}

double limitedTiltAngle(double angle, bool adjustHorizon, bool limitTiltAngle) {
    if (std::isnan(angle))
        return 0;
    return std::min(tiltLimit(adjustHorizon, limitTiltAngle), std::max(0.0, angle));
}

double clampedZoom(double zoom, double imageWidth, const MapResolutionSizes& sizes) {
    // Written as a negation so that a NaN width is caught too; without a width there is no
    // displayed size to limit.
    if (!(imageWidth > 0))
        return zoom;
    // The upper limit is tested on the displayed width, not the zoom: with a limit of 400 and
    // cells 100 wide, zoom 5 comes back as 4.
    if (zoom * imageWidth > sizes.maxImageSize)
        return sizes.maxImageSize / imageWidth;
    if (sizes.minImageSize * sizes.lowZoom > zoom * imageWidth)
        return sizes.minImageSize * sizes.lowZoom / imageWidth;
    return zoom;
}

std::optional<QPointF> viewToMapPoint(QPointF fromCentre, double usedAngle, double zoom,
                                      double fixedOffsetY) {
    if (!(zoom > 0) || !std::isfinite(zoom))
        return std::nullopt;
    const double a = radians(usedAngle);
    const double k = perspectiveDistortion * std::sin(a);
    const double y = fromCentre.y() - fixedOffsetY;
    // Under a positive tilt k is negative, so depth shrinks as y goes up the screen. At 50 degrees
    // it reaches zero about 420 points above the shifted centre; the test below keeps the division
    // away from that line.
    const double depth = std::cos(a) - y * k;
    if (!(depth > horizonEpsilon))
        return std::nullopt;
    // Solves the row equation of mapToViewPoint for the map's y. The x step needs this result,
    // because the perspective divisor depends on the row alone. Untilted at zoom 2, (100, 50)
    // gives (50, 25).
    const double ey = y / (depth * zoom);
    const double ex = fromCentre.x() * (1 / zoom + k * ey);
    if (!std::isfinite(ex) || !std::isfinite(ey))
        return std::nullopt;
    return QPointF(ex, ey);
}

std::optional<QPointF> mapToViewPoint(QPointF mapPoint, double usedAngle, double zoom,
                                      double fixedOffsetY) {
    const double a = radians(usedAngle);
    const double k = perspectiveDistortion * std::sin(a);
    // The perspective divisor: above 1 for rows tilted away, which shrink, and below 1 for rows
    // nearer the viewer. At zero or less the row is no longer in front of the viewer.
    const double w = 1 + k * zoom * mapPoint.y();
    if (!(w > horizonEpsilon))
        return std::nullopt;
    return QPointF(zoom * mapPoint.x() / w, zoom * mapPoint.y() * std::cos(a) / w + fixedOffsetY);
}

// Moves the origin from the centre to the top-left corner and takes the pan out: on a 1000 x 800
// map with offset (30, 0), the projected point (0, 0) is (470, 400).
QPointF mapViewPoint(QPointF projected, QSizeF mapSize, QPointF offset) {
    return {mapSize.width() / 2 + projected.x() - offset.x(),
            mapSize.height() / 2 + projected.y() - offset.y()};
}

GridPosition cellShift(QPointF offset, QSizeF imageSize, double border) {
    const QSizeF pitch = cellPitch(imageSize, border);
    const std::optional<long long> dx = wholeCells(offset.x() / pitch.width());
    const std::optional<long long> dy = wholeCells(offset.y() / pitch.height());
    // One unusable axis cancels both, so no half-valid shift gets out.
    if (!dx || !dy)
        return {};
    const double q = border - std::floor(border);
    if (!(q > 0))
        return {*dx, *dy};
    long long d = 1;
    // For q = 0.2, d goes 1, 2, 4 and stops at 0.8; a shift of 7 cells then becomes 4, and -7
    // becomes -4. The cap ends the loop for a tiny q while d, at most 2^62, still fits.
    for (int doublings = 0; d * q < 0.5 && doublings < 62; ++doublings)
        d *= 2;
    return {d * (*dx / d), d * (*dy / d)};
}

std::optional<GridPosition> selectedCell(QPointF position, QSizeF imageSize, double border,
                                         GridSize visibleMapSize) {
    const QSizeF pitch = cellPitch(imageSize, border);
    const std::optional<long long> column = floorCells(position.x() / pitch.width());
    const std::optional<long long> row = floorCells(position.y() / pitch.height());
    if (!column || !row)
        return std::nullopt;
    // Upper bounds are exclusive: with a pitch of 105 and 10 columns, x = 1050 is already outside.
    // The gap around an image belongs to its cell.
    if (*column < 0 || *column >= visibleMapSize.width || *row < 0 ||
        *row >= visibleMapSize.height) {
        return std::nullopt;
    }
    return GridPosition{*column, *row};
}

GridPosition globalCell(GridPosition windowCell, GridPosition windowOffset, GridSize globalSize) {
    // Both terms are reduced before adding, so the sum stays below twice the size and cannot
    // overflow for real grids. Cell 3 with offset -5 on 10 columns is 3 + 5 = 8. The caller must
    // rule out an empty global size.
    return {remainderIn(remainderIn(windowCell.x, globalSize.width) +
                            remainderIn(windowOffset.x, globalSize.width),
                        globalSize.width),
            remainderIn(remainderIn(windowCell.y, globalSize.height) +
                            remainderIn(windowOffset.y, globalSize.height),
                        globalSize.height)};
}

ShiftStrips shiftStrips(long long dx, long long dy, GridSize window) {
    const long long columns = window.width;
    const long long rows = window.height;
    ShiftStrips strips;
    strips.rows.xFrom = 0;
    strips.rows.xTo = columns;
    // A positive dy moves the old image down and bares the top rows. On 10 x 8 cells, (3, 2) gives
    // rows 0 to 2 in full, then columns 0 to 3 of rows 2 to 8.
    if (dy >= 0) {
        strips.rows.yFrom = 0;
        strips.rows.yTo = std::min(dy, rows);
    } else {
        strips.rows.yFrom = std::max(rows + dy, 0LL);
        strips.rows.yTo = rows;
    }
    // Starts where the row strip ends, so no cell is drawn twice. When |dy| reaches the window
    // height, both bounds meet and this strip is empty.
    strips.columns.yFrom = std::min(std::max(dy, 0LL), rows);
    strips.columns.yTo = std::max(std::min(dy, 0LL) + rows, 0LL);
    if (dx >= 0) {
        strips.columns.xFrom = 0;
        strips.columns.xTo = std::min(dx, columns);
    } else {
        strips.columns.xFrom = std::max(columns + dx, 0LL);
        strips.columns.xTo = columns;
    }
    return strips;
}

MiniMapLayout miniMapLayout(GridSize global) {
    if (global.isEmpty())
        return {};
    MiniMapLayout layout;
    // Setting the lowest bit makes the count odd, so one copy is in the middle. A width of 300
    // gives 3 + 1 = 4, then 5 copies and an image 1501 wide.
    layout.copiesX = (1000 / global.width + 1) | 1;
    layout.copiesY = (1000 / global.height + 1) | 1;
    layout.width = (global.width * layout.copiesX) | 1;
    layout.height = (global.height * layout.copiesY) | 1;
    return layout;
}

std::optional<QPointF> backgroundMapOffset(GridSize global, GridSize window,
                                           GridPosition visibleOffset) {
    if (global.isEmpty())
        return std::nullopt;
    // For 100 global columns, a window of 20 and an offset of 130, this is 50 - 10 - 30 = 10
    // cells.
    return QPointF(
        static_cast<double>(global.width / 2 - window.width / 2 - visibleOffset.x % global.width),
        static_cast<double>(global.height / 2 - window.height / 2 -
                            visibleOffset.y % global.height));
}

}  // namespace vorla
