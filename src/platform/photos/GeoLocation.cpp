/*
 * Computes the distance between two coordinates with the haversine formula, working in radians.
 */
#include "platform/photos/GeoLocation.h"

#include <cmath>

namespace vorla {

double GeoLocation::distance(const GeoLocation& other) const {
    constexpr double earthRadius = 6371008.8;
    constexpr double toRadians = M_PI / 180.0;
    const double phi1 = latitude * toRadians;
    const double phi2 = other.latitude * toRadians;
    const double dPhi = phi2 - phi1;
    // Needs no wrapping at the date line: longitudes 179 and -179 differ by 358 degrees, but the
    // squared sine of half that equals the one for 2 degrees.
    const double dLambda = (other.longitude - longitude) * toRadians;
    const double a = std::sin(dPhi / 2) * std::sin(dPhi / 2) + std::cos(phi1) * std::cos(phi2) *
                                                                   std::sin(dLambda / 2) *
                                                                   std::sin(dLambda / 2);
    // Clamping keeps rounding from pushing asin out of its domain for
    // antipodal points.
    return 2 * earthRadius * std::asin(std::sqrt(std::min(1.0, a)));
}

}  // namespace vorla
