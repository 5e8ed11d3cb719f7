#pragma once
// What a map view of a given size shows: the world point at its middle and
// the world units per point (see MercatorProjection.h for world
// coordinates). The camera always has the view's aspect, so its region is a
// region that fits.
//
// Limits (`constrained`): the view shows at most one world across (a
// longitude span of 360) and at least `minimumSpan` degrees along its shorter
// side; the centre's x wraps into 0..1, and its y keeps the view inside the
// square while the view is lower than the square (else the square's middle).
//
// Plain values, safe on any thread.

#include "platform/geo/MKCoordinateRegion.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace vorla {

struct MapCamera {
    static constexpr double minimumSpan = 0.002;

    QPointF center{0.5, 0.5};
    double worldPerPoint = 1.0 / 256;

    // The camera that shows `region` (fitted to the aspect) in `size`; none
    // for an unusable region or an empty size.
    static std::optional<MapCamera> forRegion(const MKCoordinateRegion& region, const QSizeF& size);

    QRectF worldRect(const QSizeF& size) const;
    MKCoordinateRegion region(const QSizeF& size) const;
    // View points (top-left origin) and world coordinates, without wrapping.
    QPointF worldPoint(const QPointF& viewPoint, const QSizeF& size) const;
    QPointF viewPoint(const QPointF& worldPoint, const QSizeF& size) const;

    // Moved by a drag of `delta` points: the map follows the pointer.
    MapCamera panned(const QPointF& delta) const;
    // Zoomed by `factor` (above 1 zooms in) about `anchor`, which stays put.
    MapCamera zoomed(double factor, const QPointF& anchor, const QSizeF& size) const;
    MapCamera constrained(const QSizeF& size) const;

    bool operator==(const MapCamera&) const = default;
};

}  // namespace vorla
