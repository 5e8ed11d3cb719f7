#pragma once
// A place on the earth in degrees (WGS 84): latitude north positive, longitude
// east positive. A coordinate is valid when both are finite, the latitude lies
// in -90..90 and the longitude in -180..180.

#include <cmath>

namespace vorla {

using CLLocationDegrees = double;

struct CLLocationCoordinate2D {
    CLLocationDegrees latitude = 0;
    CLLocationDegrees longitude = 0;
};

inline CLLocationCoordinate2D CLLocationCoordinate2DMake(CLLocationDegrees latitude,
                                                         CLLocationDegrees longitude) {
    return {latitude, longitude};
}

inline bool CLLocationCoordinate2DIsValid(const CLLocationCoordinate2D& coordinate) {
    return std::isfinite(coordinate.latitude) && std::isfinite(coordinate.longitude) &&
           std::abs(coordinate.latitude) <= 90 && std::abs(coordinate.longitude) <= 180;
}

}  // namespace vorla
