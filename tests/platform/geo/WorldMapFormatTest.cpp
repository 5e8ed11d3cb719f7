// The resource "WorldMap": a tiny generated map written and read back, then
// projected; every cut of it, and damaged counts, runs, points and names, are
// refused without a crash; a missing file gives no map.
#include "platform/geo/MapRenderer.h"
#include "platform/geo/MercatorProjection.h"
#include "platform/geo/WorldMap.h"
#include "platform/geo/WorldMapFormat.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

namespace vorla {
namespace {

// Coordinates are whole ten-millionths of a degree: 7.5 becomes 75,000,000, and even 180 becomes
// 1,800,000,000, which still fits a signed 32-bit integer.
WorldMapPoint degrees(double longitude, double latitude) {
    return {static_cast<std::int32_t>(longitude * 1e7), static_cast<std::int32_t>(latitude * 1e7)};
}

// Two levels: a square island with a border across it, and its name.
WorldMapData tinyMap() {
    // The offsets further down are worked out from this exact content. Adding a point, ring or
    // border to the first level moves the fields behind it, so those constants must change along
    // with it.
    WorldMapData data;
    // The finest level comes first here, while the loader test expects the coarsest at the front,
    // so that test also covers the ordering.
    for (std::uint32_t resolution : {10u, 110u}) {
        WorldMapLevelData level;
        level.resolution = resolution;
        // Rings and borders share one list of points and refer to it by first index and count.
        // Points 0 to 4 are the island, closed by repeating its first corner, and points 5 and 6
        // are the border.
        level.points = {degrees(0, 0), degrees(10, 0), degrees(10, 10), degrees(0, 10),
                        degrees(0, 0), degrees(5, 0),  degrees(5, 10)};
        level.rings.push_back({0, 5, boxOfPoints(level.points, 0, 5)});
        level.borders.push_back({5, 2, boxOfPoints(level.points, 5, 2)});
        level.names.push_back({QByteArray("Quadratien"), degrees(2.5, 5), 100, 304});
        // The ü takes two bytes in UTF-8, so a reader that took bytes for characters would fail
        // the comparison of this name after loading.
        level.names.push_back({QByteArray("K\xc3\xbcste"), degrees(7.5, 5), 50, 0});
        data.levels.push_back(level);
    }
    return data;
}

TEST(WorldMapFormat, WritesAndReadsBack) {
    WorldMapData data = tinyMap();
    auto back = decodeWorldMap(encodeWorldMap(data));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, data);
}

TEST(WorldMapFormat, EveryCutIsRefused) {
    QByteArray bytes = encodeWorldMap(tinyMap());
    // Stops one short of the full size, so that each proper prefix is tried, from no bytes at all
    // up to a single missing byte.
    for (qsizetype length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(decodeWorldMap(QByteArrayView(bytes).first(length))) << length;
    EXPECT_FALSE(decodeWorldMap(bytes + QByteArray(1, '\0'))) << "a byte left over";
}

// Offsets into the tiny map's first level (see WorldMapFormat.h).
constexpr qsizetype levelStart = 8;
constexpr qsizetype pointCountAt = levelStart + 4;
constexpr qsizetype pointsAt = pointCountAt + 4;
// Seven points of two 32-bit values each take 56 bytes, which puts the ring count at 72 and the
// first ring at 76.
constexpr qsizetype ringCountAt = pointsAt + 7 * 8;
constexpr qsizetype ringAt = ringCountAt + 4;
// A ring is 24 bytes: first index, point count and four box values. A border takes the same room,
// so the name count lies at 128.
constexpr qsizetype borderCountAt = ringAt + 24;
constexpr qsizetype nameCountAt = borderCountAt + 4 + 24;
// Skips the name count and the 12 bytes of the first name's position and weight, reaching 144.
constexpr qsizetype nameCodeAt = nameCountAt + 4 + 12;
constexpr qsizetype nameLengthAt = nameCodeAt + 2;

void putU32(QByteArray& bytes, qsizetype at, std::uint32_t value) {
    // Calling data() on the non-const array detaches it from the copy it shares its bytes with, so
    // the undamaged original keeps its contents.
    std::memcpy(bytes.data() + at, &value, 4);
}

void putU16(QByteArray& bytes, qsizetype at, std::uint16_t value) {
    std::memcpy(bytes.data() + at, &value, 2);
}

struct DamageRow {
    const char* what;
    std::function<void(QByteArray&)> damage;
};

TEST(WorldMapFormat, DamagedContentsAreRefused) {
    const QByteArray good = encodeWorldMap(tinyMap());
    // Each row breaks one rule and leaves the rest intact. The wrapping ring starts at 0xfffffffe
    // with 5 points, whose sum in 32 bits is 3, so a plain check of the sum against the 7 points
    // would let it through.
    const DamageRow rows[] = {
        {"magic", [](QByteArray& b) { b[0] = 'X'; }},
        {"no levels", [](QByteArray& b) { putU32(b, 4, 0); }},
        {"too many levels", [](QByteArray& b) { putU32(b, 4, 9); }},
        {"point count past the end", [](QByteArray& b) { putU32(b, pointCountAt, 0x7fffffff); }},
        {"longitude past 180", [](QByteArray& b) { putU32(b, pointsAt, 1'800'000'001u); }},
        {"latitude past 90", [](QByteArray& b) { putU32(b, pointsAt + 4, 900'000'001u); }},
        {"ring count past the end", [](QByteArray& b) { putU32(b, ringCountAt, 1000); }},
        {"ring past the points", [](QByteArray& b) { putU32(b, ringAt, 5); }},
        {"ring that wraps the index", [](QByteArray& b) { putU32(b, ringAt, 0xfffffffeu); }},
        {"ring of three points", [](QByteArray& b) { putU32(b, ringAt + 4, 3); }},
        {"point outside its box", [](QByteArray& b) { putU32(b, ringAt + 8 + 8, 1); }},
        {"border count past the end", [](QByteArray& b) { putU32(b, borderCountAt, 99); }},
        {"name count past the end", [](QByteArray& b) { putU32(b, nameCountAt, 99); }},
        {"country code past 999", [](QByteArray& b) { putU16(b, nameCodeAt, 1000); }},
        {"empty name", [](QByteArray& b) { b[nameLengthAt] = 0; }},
        {"name past the end", [](QByteArray& b) { b[nameLengthAt] = 120; }},
        {"name not UTF-8", [](QByteArray& b) { b[nameLengthAt + 2] = '\xff'; }},
    };
    for (const DamageRow& row : rows) {
        // A fresh copy for each row, so that a refusal comes from this row's damage and not from
        // an earlier one.
        QByteArray bytes = good;
        row.damage(bytes);
        EXPECT_FALSE(decodeWorldMap(bytes)) << row.what;
    }
}

// Bytes changed at random: each result is refused or reads as a map that
// projects and draws (the sanitizers of the test build watch both).
TEST(WorldMapFormat, ChangedBytesNeverCrashTheReaderOrTheDrawing) {
    const QByteArray good = encodeWorldMap(tinyMap());
    // The fixed seed makes each run change the same bytes, so a failure can be repeated.
    std::mt19937 random(20241216);
    QImage image(64, 48, QImage::Format_RGB32);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = good;
        // One to four bytes are overwritten. A byte may be hit twice or receive the value it
        // already had, so a round can leave the map unchanged.
        int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
            bytes[static_cast<qsizetype>(random() % bytes.size())] =
                static_cast<char>(random() % 256);
        auto data = decodeWorldMap(bytes);
        if (!data)
            continue;
        ++accepted;
        auto map = WorldMap::fromData(*data);
        // Whatever the decoder accepts must also be projected: a refusal is allowed only at the
        // decoding step.
        ASSERT_TRUE(map);
        QPainter painter(&image);
        // One view spans the whole world, the other is 2° by 4° inside the island and centred on
        // its border.
        for (double span : {360.0, 4.0})
            renderMap(painter, image.size(),
                      *MapCamera::forRegion({{5, 5}, {span / 2, span}}, image.size()),
                      MKMapType::hybrid, map.get());
    }
    // Points, weights and the name's letters may change and still read.
    EXPECT_GT(accepted, 100) << accepted;
}

TEST(WorldMapLoader, ProjectsTheTinyMapAndChoosesLevels) {
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("WorldMap"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encodeWorldMap(tinyMap()));
    // Closing writes out what QFile still holds in its buffer, so the loader sees the complete
    // map.
    file.close();

    auto map = WorldMap::load(path);
    ASSERT_TRUE(map);
    ASSERT_EQ(map->levels().size(), 2u);
    EXPECT_EQ(map->levels().front().resolution, 110);
    const WorldMap::Level& level = map->finestLevel();
    ASSERT_EQ(level.rings.size(), 1u);
    QPointF corner = mercatorPoint({10, 10});
    // Mercator y grows southwards, so the box's top is the island's northern edge at 10° and its
    // bottom is the equator, at 0.5.
    EXPECT_NEAR(level.rings[0].box.top(), corner.y(), 1e-12);
    EXPECT_NEAR(level.rings[0].box.right(), corner.x(), 1e-12);
    EXPECT_NEAR(level.rings[0].box.bottom(), 0.5, 1e-12);
    ASSERT_EQ(level.names.size(), 2u);
    EXPECT_EQ(level.names[0].text, QStringLiteral("Quadratien"));
    EXPECT_EQ(level.names[1].text, QStringLiteral("Küste"));

    EXPECT_EQ(map->levelForSpan(360).resolution, 110);
    // No 50m level: a 20° view takes the nearer of the two.
    EXPECT_EQ(map->levelForSpan(20).resolution, 10);
    EXPECT_EQ(map->levelForSpan(0.01).resolution, 10);
}

TEST(WorldMapLoader, MissingOrDamagedFileGivesNoMap) {
    QTemporaryDir folder;
    EXPECT_FALSE(WorldMap::load(folder.filePath(QStringLiteral("absent"))));
    QString path = folder.filePath(QStringLiteral("WorldMap"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Forty bytes end inside the point list, which starts at 16: only three of the seven announced
    // points are there.
    file.write(encodeWorldMap(tinyMap()).first(40));
    file.close();
    EXPECT_FALSE(WorldMap::load(path));
}

}  // namespace
}  // namespace vorla
