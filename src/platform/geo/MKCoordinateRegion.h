#pragma once
// A region of the map: a centre and the spans of latitude and longitude (in
// degrees) that the map shows around it. A region is usable when its centre is
// finite and both spans are finite and greater than 0; the map view refuses
// every other region.

#include "platform/geo/CLLocationCoordinate2D.h"

namespace vorla {

struct MKCoordinateSpan {
    CLLocationDegrees latitudeDelta = 0;
    CLLocationDegrees longitudeDelta = 0;
};

struct MKCoordinateRegion {
    CLLocationCoordinate2D center;
    MKCoordinateSpan span;
};

inline MKCoordinateSpan MKCoordinateSpanMake(CLLocationDegrees latitudeDelta,
                                             CLLocationDegrees longitudeDelta) {
    return {latitudeDelta, longitudeDelta};
}

inline MKCoordinateRegion MKCoordinateRegionMake(const CLLocationCoordinate2D& center,
                                                 const MKCoordinateSpan& span) {
    return {center, span};
}

inline bool isUsableRegion(const MKCoordinateRegion& region) {
    return std::isfinite(region.center.latitude) && std::isfinite(region.center.longitude) &&
           std::isfinite(region.span.latitudeDelta) && std::isfinite(region.span.longitudeDelta) &&
           region.span.latitudeDelta > 0 && region.span.longitudeDelta > 0;
}

}  // namespace vorla
