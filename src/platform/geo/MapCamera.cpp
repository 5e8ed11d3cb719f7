/*
 * Converts between view points and a world whose full width and height are 1, using a centre and a
 * scale in world units per view point. The camera doesn't keep the view's size, so callers must
 * pass the same size to calls that belong together. Each change returns a new camera. Only zooming
 * applies the limits itself; a camera made from a region or panned needs a call to constrained for
 * them.
 */
#include "platform/geo/MapCamera.h"

#include "platform/geo/MercatorProjection.h"

#include <algorithm>
#include <cmath>

namespace vorla {

std::optional<MapCamera> MapCamera::forRegion(const MKCoordinateRegion& region,
                                              const QSizeF& size) {
    // The negated comparisons also reject NaN, which a plain test for <= 0 would let through.
    if (!isUsableRegion(region) || !(size.width() > 0) || !(size.height() > 0))
        return std::nullopt;
    QRectF rect = mercatorRectForRegion(regionThatFits(region, size));
    MapCamera camera;
    camera.center = mercatorPoint(region.center);
    camera.worldPerPoint = rect.width() / size.width();
    if (!std::isfinite(camera.worldPerPoint) || !(camera.worldPerPoint > 0))
        return std::nullopt;
    return camera;
}

QRectF MapCamera::worldRect(const QSizeF& size) const {
    QSizeF extent = size * worldPerPoint;
    // The rectangle may reach past 0 or 1 in x, since only the centre is wrapped: centre 0.1 and
    // width 0.5 give a left edge of -0.15.
    return {center.x() - extent.width() / 2, center.y() - extent.height() / 2, extent.width(),
            extent.height()};
}

MKCoordinateRegion MapCamera::region(const QSizeF& size) const {
    return regionForMercatorRect(worldRect(size));
}

QPointF MapCamera::worldPoint(const QPointF& viewPoint, const QSizeF& size) const {
    return center + (viewPoint - QPointF(size.width() / 2, size.height() / 2)) * worldPerPoint;
}

QPointF MapCamera::viewPoint(const QPointF& worldPoint, const QSizeF& size) const {
    return (worldPoint - center) / worldPerPoint + QPointF(size.width() / 2, size.height() / 2);
}

MapCamera MapCamera::panned(const QPointF& delta) const {
    MapCamera moved = *this;
    // Dragging the map right brings its western part into view, so the centre moves against the
    // drag.
    moved.center -= delta * worldPerPoint;
    return moved;
}

MapCamera MapCamera::zoomed(double factor, const QPointF& anchor, const QSizeF& size) const {
    if (!std::isfinite(factor) || !(factor > 0))
        return *this;
    QPointF fixed = worldPoint(anchor, size);
    MapCamera zoomedCamera = *this;
    zoomedCamera.worldPerPoint = worldPerPoint / factor;
    // Limits the scale before the centre is worked out from it; otherwise a zoom stopped at a
    // limit would still shift the map.
    zoomedCamera = zoomedCamera.constrained(size);
    // Keep the world point under the anchor where it was.
    zoomedCamera.center = fixed - (anchor - QPointF(size.width() / 2, size.height() / 2)) *
                                      zoomedCamera.worldPerPoint;
    return zoomedCamera.constrained(size);
}

MapCamera MapCamera::constrained(const QSizeF& size) const {
    MapCamera result = *this;
    if (!(size.width() > 0) || !(size.height() > 0))
        return result;
    double longest = 1 / size.width();
    double shortest = minimumSpan / 360 / std::min(size.width(), size.height());
    if (!std::isfinite(result.worldPerPoint) || !(result.worldPerPoint > 0))
        result.worldPerPoint = longest;
    // In a very flat view the lower limit can exceed the upper one, and std::clamp needs them in
    // order; the whole-world limit then wins.
    result.worldPerPoint = std::clamp(result.worldPerPoint, std::min(shortest, longest), longest);
    double x = std::isfinite(result.center.x()) ? result.center.x() : 0.5;
    // Wraps into 0 to 1: 1.25 becomes 0.25 and -0.25 becomes 0.75.
    x -= std::floor(x);
    double halfHeight = size.height() * result.worldPerPoint / 2;
    double y = std::isfinite(result.center.y()) ? result.center.y() : 0.5;
    // A view at least as tall as the world has no room to move, and clamping would get crossed
    // bounds, so it is centred. A 400 by 800 view showing the whole width is 2 worlds high.
    if (halfHeight * 2 >= 1)
        y = 0.5;
    else
        y = std::clamp(y, halfHeight, 1 - halfHeight);
    result.center = {x, y};
    return result;
}

}  // namespace vorla
