#pragma once
// The byte layout of the resource "WorldMap" (little-endian):
//
//   "VWM2", u32 level count (1 to 8), then per level:
//   u32 resolution; u32 point count, per point i32 longitude, i32 latitude
//   (WorldMapData.h's units); u32 ring count, per ring u32 first, u32 count,
//   box as four i32 (minimum longitude, latitude, maximum longitude,
//   latitude); u32 border count, the borders likewise; u32 name count, per
//   name i32 longitude, i32 latitude, u32 weight, u16 ISO 3166-1 numeric
//   code (0 for none), u16 byte length, UTF-8.
//
// Reading checks everything before it is used: every count against the bytes
// that remain, every point within ±180° and ±90°, every run within its
// level's points (rings of at least 4 points, borders of at least 2) and
// inside its box, codes up to 999, names of 1 to 200 bytes of valid UTF-8,
// and no byte left over. Anything else refuses the whole resource.
//
// Pure functions, safe on any thread.

#include "platform/geo/WorldMapData.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace vorla {

inline constexpr int worldMapMaximumLevels = 8;
inline constexpr int worldMapMaximumNameLength = 200;

QByteArray encodeWorldMap(const WorldMapData& data);
std::optional<WorldMapData> decodeWorldMap(QByteArrayView bytes);

}  // namespace vorla
