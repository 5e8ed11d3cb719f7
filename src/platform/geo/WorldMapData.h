#pragma once
// The contents of the resource "WorldMap" as stored: one level per map scale
// (110m, 50m, 10m: Natural Earth's 1:110, 1:50 and 1:10 million), each with
// its points in ten-millionths of a degree, the land's rings and the borders
// between countries as runs of those points with their bounding boxes, and
// the countries' names at their label points with their ISO 3166-1 codes.
//
// Plain values; WorldMapFormat.h reads and writes them, WorldMap.h projects
// them for drawing.

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace vorla {

// Degrees times 10^7: ±180° fits an int32.
inline constexpr double worldMapUnitsPerDegree = 1e7;

struct WorldMapPoint {
    std::int32_t longitude = 0;
    std::int32_t latitude = 0;
    bool operator==(const WorldMapPoint&) const = default;
};

struct WorldMapBox {
    WorldMapPoint minimum;
    WorldMapPoint maximum;
    bool operator==(const WorldMapBox&) const = default;
};

// `count` points of the level's point list from `first` on. A ring is closed
// (its last point repeats its first).
struct WorldMapRun {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    WorldMapBox box;
    bool operator==(const WorldMapRun&) const = default;
};

struct WorldMapName {
    QByteArray name;  // UTF-8
    WorldMapPoint position;
    // The country's largest part's area in square degrees times 10^3: the
    // larger the country, the earlier its name is placed.
    std::uint32_t weight = 0;
    // The country's ISO 3166-1 numeric code (1 to 999), or 0 for a country
    // without one (the map names a few disputed areas that have none).
    std::uint16_t code = 0;
    bool operator==(const WorldMapName&) const = default;
};

struct WorldMapLevelData {
    std::uint32_t resolution = 0;  // 110, 50 or 10
    std::vector<WorldMapPoint> points;
    std::vector<WorldMapRun> rings;
    std::vector<WorldMapRun> borders;
    std::vector<WorldMapName> names;
    bool operator==(const WorldMapLevelData&) const = default;
};

struct WorldMapData {
    std::vector<WorldMapLevelData> levels;
    bool operator==(const WorldMapData&) const = default;
};

// The box of `count` points from `first` (all zero for no points).
WorldMapBox boxOfPoints(const std::vector<WorldMapPoint>& points, std::uint32_t first,
                        std::uint32_t count);

}  // namespace vorla
