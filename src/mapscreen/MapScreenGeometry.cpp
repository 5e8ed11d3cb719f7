/*
 * Works out the map screen's grid sizes, window cut, zoom limits and starting cell from plain
 * values. The global grid is nearly square and is treated as a torus: viewMapSize says how many
 * cells the window needs, viewMapCut finds its top-left cell, and fillWindowCells copies the
 * records, wrapping round the edges. The zoom functions keep the scale within its band and find
 * the least zoom that covers the screen. Nothing is kept between calls apart from a constant
 * reference date, and only fillWindowCells and placeRecordsAndChooseCentre write to what they are
 * given.
 */
#include "mapscreen/MapScreenGeometry.h"

#include "model/ImageInfo.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace vorla {

namespace {

// A screen of 800 points with cells of 100 gives 3 * 8 + 4 = 28, made odd as 29. An odd count
// leaves as many cells on one side of the centre as on the other, here 14.
long long windowCount(double screenExtent, double cellExtent) {
    // Computed in floating point and capped before any conversion, so that a
    // tiny cell or an infinite quotient cannot overflow the count.
    const double quotient = screenExtent / cellExtent;
    if (!std::isfinite(quotient))
        return viewMapDimensionLimit;
    const double n = 3 * std::trunc(quotient) + 4;
    if (n > static_cast<double>(viewMapDimensionLimit - 1))
        return viewMapDimensionLimit;
    return static_cast<long long>(n) | 1;
}

// The smallest value >= `value` that differs from it by a multiple of `step`
// and is at least `least`; one step at a time would loop for long on a centre
// far below the window.
long long raisedBySteps(long long value, long long least, long long step) {
    if (value >= least)
        return value;
    const long long steps = (least - value + step - 1) / step;
    return value + steps * step;
}

// The % operator keeps the sign of the value: -1 % 5 is -1, which becomes 4, a valid index. The
// count must be positive.
long long remainderIn(long long value, long long count) {
    const long long r = value % count;
    return r < 0 ? r + count : r;
}

}  // namespace

GridSize globalMapGridSize(long long count) {
    if (count < 1)
        return {};
    long long s = static_cast<long long>(std::sqrt(static_cast<double>(count)));
    // The square root of a large count in floating point can be one off.
    while (s * s > count)
        --s;
    while ((s + 1) * (s + 1) <= count)
        ++s;
    // Here s * s <= count < (s + 1) * (s + 1), so one more row and one more column always suffice:
    // 10 records give 3 columns by 4 rows, 15 give 4 by 4.
    GridSize size{s, s};
    if (size.width * size.height < count)
        size.height = s + 1;
    if (size.width * size.height < count)
        size.width = s + 1;
    return size;
}

GridSize viewMapSize(double screenWidth, double screenHeight, QSizeF imageSize, double zoom) {
    const double cw = imageSize.width() * zoom;
    const double ch = imageSize.height() * zoom;
    // Written as a negation so that a NaN size is caught too. 5 is also what windowCount gives for
    // a cell larger than the screen: 3 * 0 + 4, made odd.
    if (!(cw > 0) || !(ch > 0))
        return {5, 5};
    return {windowCount(screenWidth, cw), windowCount(screenHeight, ch)};
}

// A centre is only raised, never lowered, so the origin can lie beyond the global map;
// fillWindowCells wraps it. With a window and a map both 5 wide, centre -7 becomes 3 and the
// origin 1.
std::optional<ViewMapCut> viewMapCut(GridPosition centre, GridSize window, GridSize global) {
    if (global.isEmpty() || window.isEmpty())
        return std::nullopt;
    const long long halfW = window.width / 2;
    const long long halfH = window.height / 2;
    ViewMapCut cut;
    cut.centre = {raisedBySteps(centre.x, halfW, global.width),
                  raisedBySteps(centre.y, halfH, global.height)};
    cut.origin = {cut.centre.x - halfW, cut.centre.y - halfH};
    return cut;
}

void fillWindowCells(Map& window, const Map& global, GridSize size, GridPosition origin) {
    const long long rows = global.rows();
    const long long cols = global.cols();
    if (rows == 0 || cols == 0 || size.isEmpty())
        return;
    // Only the first row is measured, which relies on all rows of a window having the same length.
    // The row count is compared first, so front() is not reached on an empty window when rows are
    // wanted.
    const bool sameSize =
        static_cast<long long>(window.places.size()) == size.height &&
        (size.height == 0 || static_cast<long long>(window.places.front().size()) == size.width);
    if (!sameSize)
        window.places.assign(static_cast<std::size_t>(size.height),
                             Map::Row(static_cast<std::size_t>(size.width)));
    const long long ox = remainderIn(origin.x, cols);
    const long long oy = remainderIn(origin.y, rows);
    for (long long r = 0; r < size.height; ++r) {
        const Map::Row& source = global.places[static_cast<std::size_t>((r + oy) % rows)];
        Map::Row& target = window.places[static_cast<std::size_t>(r)];
        // The column index wraps by itself as it advances, so a window wider than the map repeats
        // it: with 3 columns, an origin of 2 and a width of 5, the source columns are 2, 0, 1, 2,
        // 0.
        long long c0 = ox;
        for (long long c = 0; c < size.width; ++c) {
            target[static_cast<std::size_t>(c)] = source[static_cast<std::size_t>(c0)];
            if (++c0 == cols)
                c0 = 0;
        }
    }
}

// The factor times the returned zoom equals the zoom passed in. In a band from 0.75 to 1.5, zoom 5
// is halved to 2.5 and 1.25 with factor 4, and 0.2 is doubled to 0.8 with factor 0.25. The band
// should span at least a factor of two; in a narrower one the second loop can lift the zoom past
// highZoom again.
ZoomBand zoomBand(double zoom, double lowZoom, double highZoom) {
    ZoomBand band{1, zoom};
    // Without these checks the loops might not end: halving an infinite zoom, for instance, never
    // brings it below highZoom.
    if (!std::isfinite(zoom) || zoom <= 0 || !std::isfinite(lowZoom) || !std::isfinite(highZoom) ||
        lowZoom <= 0 || highZoom <= lowZoom)
        return band;
    while (highZoom <= band.zoom) {
        band.zoom *= 0.5;
        band.factor *= 2;
    }
    while (lowZoom > band.zoom) {
        band.zoom *= 2;
        band.factor *= 0.5;
    }
    return band;
}

// With several columns, a longer side of 1000, a pitch of 50 and 10 rows give 1000 / 500 = 2. With
// a single column and a shorter side of 400 the result is 400 / 50 = 8.
double minimumZoom(bool limitZoom, GridSize global, double screenWidth, double screenHeight,
                   double pitch) {
    if (!limitZoom)
        return 0;
    const bool several = global.height > 0 && global.width > 1;
    const double longer = std::max(screenWidth, screenHeight);
    const double shorter = std::min(screenWidth, screenHeight);
    const double side = several ? longer : shorter;
    const double n = static_cast<double>(several ? global.height : std::max(0LL, global.width));
    // A screen without size needs no zoom to be covered; 0 / 0 would be NaN.
    if (!(side > 0))
        return 0;
    const double cover = pitch * n;
    if (!(cover > 0))
        return std::numeric_limits<double>::infinity();
    return side / cover;
}

double messageBoxShift(double screenWidth, double screenHeight) {
    const double longer = std::max(screenWidth, screenHeight);
    // For a longer side of 667 this is 272.3 - 263, rounded up to 10; for 1024 it is negative and
    // the shift becomes 0.
    const double shift = std::ceil(418 * longer / 1024 - (longer - 141) / 2);
    return std::isfinite(shift) && shift > 0 ? shift : 0;
}

// Both jobs share one pass, which cannot stop at a match because the remaining records still need
// their positions. A match on the identifier wins over the dates.
GridPosition placeRecordsAndChooseCentre(const Map& global, const QString& centreIdentifier) {
    static const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    QDateTime latestDate = referenceDate;
    GridPosition latest{0, 0};
    std::optional<GridPosition> centre;
    for (std::size_t r = 0; r < global.places.size(); ++r) {
        const Map::Row& row = global.places[r];
        for (std::size_t c = 0; c < row.size(); ++c) {
            auto* record = ImageInfo::fromPlace(row[c].get());
            if (!record)
                continue;
            const GridPosition cell{static_cast<long long>(c), static_cast<long long>(r)};
            record->setMapPosition({cell.x, cell.y});
            const auto& created = record->creationDate();
            // Strictly later, so the first of several equal dates keeps its place. A record with
            // no date, or one not after the reference date, can never be chosen here.
            if (created && *created > latestDate) {
                latestDate = *created;
                latest = cell;
            }
            // An empty identifier means no particular centre is wanted, so the assets are not
            // looked up at all.
            if (!centreIdentifier.isEmpty()) {
                const auto asset = record->asset();
                if (asset && asset->localIdentifier() == centreIdentifier)
                    centre = cell;
            }
        }
    }
    return centre.value_or(latest);
}

}  // namespace vorla
