#pragma once
// Web Mercator on the unit square ("world" coordinates): x runs from 0 at
// longitude -180 to 1 at +180, y from 0 at the northern limit to 1 at the
// southern one. Latitudes beyond ±mercatorMaximumLatitude (where the square
// ends) are clamped; x outside 0..1 is a longitude past ±180, which wraps.
//
// Regions and world rectangles: a region's world rectangle is centred on the
// region's centre; its width is the longitude span over 360, its height the
// Mercator height whose top and bottom latitudes lie the latitude span apart
// (so a region and its rectangle convert back and forth without loss, and a
// latitude span reaching past a pole is cut at the square's edge).
//
// Pure functions, safe on any thread.

#include "platform/geo/MKCoordinateRegion.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace vorla {

inline constexpr double mercatorMaximumLatitude = 85.05112877980659;

// -180 <= result < 180; a non-finite longitude stays as it is.
double wrapLongitude(double longitude);

QPointF mercatorPoint(const CLLocationCoordinate2D& coordinate);
// The longitude wrapped, the latitude of a y outside 0..1 clamped.
CLLocationCoordinate2D coordinateForMercatorPoint(const QPointF& point);
double latitudeForMercatorY(double y);
double mercatorYForLatitude(double latitude);

QRectF mercatorRectForRegion(const MKCoordinateRegion& region);
MKCoordinateRegion regionForMercatorRect(const QRectF& rect);

// The region widened to the aspect of `size`: the span that is too small for
// the aspect grows about the same centre, the other stays. An unusable region
// or an empty size comes back unchanged.
MKCoordinateRegion regionThatFits(const MKCoordinateRegion& region, const QSizeF& size);

}  // namespace vorla
