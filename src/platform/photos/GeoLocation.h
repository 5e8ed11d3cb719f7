#pragma once
// A capture location: latitude and longitude in degrees (WGS 84), an optional
// altitude in metres above sea level. A plain value, safe to copy between
// threads.

#include <optional>

namespace vorla {

struct GeoLocation {
    double latitude = 0;
    double longitude = 0;
    std::optional<double> altitude;

    // Great-circle distance in metres to `other` (haversine on a sphere of the
    // Earth's mean radius); altitudes are ignored.
    double distance(const GeoLocation& other) const;

    bool operator==(const GeoLocation&) const = default;
};

}  // namespace vorla
