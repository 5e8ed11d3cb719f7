#include "platform/geo/MercatorProjection.h"

#include "platform/system/PlaneGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorla {

namespace {

constexpr double pi = std::numbers::pi;

// The latitude span that a world rectangle of `height` centred at `y` covers,
// with the rectangle cut at the square's edges.
double latitudeSpanOf(double y, double height) {
    double top = std::clamp(y - height / 2, 0.0, 1.0);
    double bottom = std::clamp(y + height / 2, 0.0, 1.0);
    return latitudeForMercatorY(top) - latitudeForMercatorY(bottom);
}

}  // namespace

double wrapLongitude(double longitude) {
    if (!std::isfinite(longitude))
        return longitude;
    double wrapped = std::fmod(longitude + 180, 360);
    if (wrapped < 0)
        wrapped += 360;
    return wrapped - 180;
}

double mercatorYForLatitude(double latitude) {
    double clamped = std::clamp(latitude, -mercatorMaximumLatitude, mercatorMaximumLatitude);
    double phi = radians(clamped);
    return 0.5 - std::log(std::tan(pi / 4 + phi / 2)) / (2 * pi);
}

double latitudeForMercatorY(double y) {
    double clamped = std::clamp(y, 0.0, 1.0);
    return degrees(std::atan(std::sinh(pi * (1 - 2 * clamped))));
}

QPointF mercatorPoint(const CLLocationCoordinate2D& coordinate) {
    return {(coordinate.longitude + 180) / 360, mercatorYForLatitude(coordinate.latitude)};
}

CLLocationCoordinate2D coordinateForMercatorPoint(const QPointF& point) {
    return {latitudeForMercatorY(point.y()), wrapLongitude(point.x() * 360 - 180)};
}

QRectF mercatorRectForRegion(const MKCoordinateRegion& region) {
    QPointF centre = mercatorPoint(region.center);
    double width = region.span.longitudeDelta / 360;
    // The span grows with the height, so halving the interval finds the
    // height whose span is the region's; 2 covers the whole square from any
    // centre.
    double low = 0;
    double high = 2;
    double wanted = region.span.latitudeDelta;
    if (latitudeSpanOf(centre.y(), high) <= wanted) {
        // Past the poles: the smallest height that reaches both edges.
        double reach = 2 * std::max(centre.y(), 1 - centre.y());
        return {centre.x() - width / 2, centre.y() - reach / 2, width, reach};
    }
    for (int step = 0; step < 80; ++step) {
        double middle = (low + high) / 2;
        if (latitudeSpanOf(centre.y(), middle) < wanted)
            low = middle;
        else
            high = middle;
    }
    double height = (low + high) / 2;
    return {centre.x() - width / 2, centre.y() - height / 2, width, height};
}

MKCoordinateRegion regionForMercatorRect(const QRectF& rect) {
    QPointF centre = rect.center();
    MKCoordinateRegion region;
    region.center = coordinateForMercatorPoint(centre);
    region.span.longitudeDelta = rect.width() * 360;
    region.span.latitudeDelta = latitudeSpanOf(centre.y(), rect.height());
    return region;
}

MKCoordinateRegion regionThatFits(const MKCoordinateRegion& region, const QSizeF& size) {
    if (!isUsableRegion(region) || !(size.width() > 0) || !(size.height() > 0))
        return region;
    QRectF rect = mercatorRectForRegion(region);
    if (!(rect.height() > 0))
        return region;
    double aspect = size.width() / size.height();
    QPointF centre = rect.center();
    if (rect.width() / rect.height() < aspect)
        rect.setWidth(rect.height() * aspect);
    else
        rect.setHeight(rect.width() / aspect);
    rect.moveCenter(centre);
    MKCoordinateRegion fitted = regionForMercatorRect(rect);
    // The centre is the one asked for, not its round trip through the square.
    fitted.center = region.center;
    return fitted;
}

}  // namespace vorla
