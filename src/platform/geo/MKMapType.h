#pragma once
// What the map view draws: the platform's numbering of its map types.
// Without imagery offline, satellite is an imagery-like palette without
// borders and names, and hybrid the same with them.

namespace vorla {

enum class MKMapType : int { standard = 0, satellite = 1, hybrid = 2 };

// The type of a stored number; a number outside 0 to 2 is standard.
inline MKMapType mapTypeFromInt(int value) {
    return value == 1 ? MKMapType::satellite : value == 2 ? MKMapType::hybrid : MKMapType::standard;
}

}  // namespace vorla
