#pragma once
// A record's cell on the global map; (-1, -1) when it is not placed.

namespace vorla {

struct ImageMapPosition {
    long long x = -1;
    long long y = -1;
    bool operator==(const ImageMapPosition&) const = default;
};

}  // namespace vorla
