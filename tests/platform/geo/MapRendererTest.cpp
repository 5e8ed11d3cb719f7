// Drawing the map: without a world map there is still sea, a graticule and
// the scale bar; land of a tiny map shows where it lies, also across the
// antimeridian; the graticule's steps and the scale bar's round lengths.
#include "platform/geo/MapRenderer.h"
#include "platform/geo/MercatorProjection.h"
#include "platform/geo/WorldMap.h"
#include "platform/geo/WorldMapFormat.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vorla {
namespace {

QImage render(const MapCamera& camera, const WorldMap* map, MKMapType type = MKMapType::standard,
              bool overlay = false) {
    QImage image(400, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    renderMap(painter, image.size(), camera, type, map);
    if (overlay)
        drawMapOverlay(painter, image.size(), camera, type);
    return image;
}

int pixelsOf(const QImage& image, QRgb color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == color;
    }
    return count;
}

// Land from 170°E to 170°W (across the antimeridian, as two rings) and
// 10°S to 10°N.
std::shared_ptr<const WorldMap> islandAcrossTheAntimeridian() {
    auto degrees = [](double lon, double lat) {
        return WorldMapPoint{static_cast<std::int32_t>(lon * 1e7),
                             static_cast<std::int32_t>(lat * 1e7)};
    };
    WorldMapLevelData level;
    level.resolution = 110;
    level.points = {degrees(170, -10), degrees(180, -10),  degrees(180, 10),   degrees(170, 10),
                    degrees(170, -10), degrees(-180, -10), degrees(-170, -10), degrees(-170, 10),
                    degrees(-180, 10), degrees(-180, -10)};
    level.rings = {{0, 5, boxOfPoints(level.points, 0, 5)},
                   {5, 5, boxOfPoints(level.points, 5, 5)}};
    WorldMapData data;
    data.levels.push_back(level);
    return WorldMap::fromData(data);
}

TEST(MapRenderer, WithoutAWorldMapSeaGraticuleAndScale) {
    MapCamera camera = *MapCamera::forRegion({{47, 8}, {10, 10}}, {400, 300});
    QImage plain = render(camera, nullptr);
    int sea = pixelsOf(plain, plain.pixel(5, 5));
    EXPECT_GT(sea, 400 * 300 * 9 / 10);
    EXPECT_LT(sea, 400 * 300) << "graticule lines cross the sea";
    QImage withOverlay = render(camera, nullptr, MKMapType::standard, true);
    // The scale bar's dark line near the bottom left corner.
    bool bar = false;
    for (int x = 12; x < 60; ++x)
        bar = bar || qGray(withOverlay.pixel(x, 300 - 14)) < 100;
    EXPECT_TRUE(bar);
}

TEST(MapRenderer, LandShowsOnBothSidesOfTheAntimeridian) {
    auto map = islandAcrossTheAntimeridian();
    ASSERT_TRUE(map);
    MapCamera camera = *MapCamera::forRegion({{0, 180}, {60, 60}}, {400, 300});
    for (MKMapType type : {MKMapType::standard, MKMapType::satellite}) {
        QImage image = render(camera, map.get(), type);
        // Against the same view without land, graticule and all.
        QImage sea = render(camera, nullptr, type);
        // The island's middle, 5° either side of 180°, is land.
        QPoint west = camera.viewPoint(mercatorPoint({0, 175}), {400, 300}).toPoint();
        QPoint east = camera.viewPoint(mercatorPoint({0, 185}), {400, 300}).toPoint();
        EXPECT_NE(image.pixel(west), sea.pixel(west));
        EXPECT_NE(image.pixel(east), sea.pixel(east));
        QPoint beyond = camera.viewPoint(mercatorPoint({3, 197}), {400, 300}).toPoint();
        EXPECT_EQ(image.pixel(beyond), sea.pixel(beyond));
    }
}

// A ring of many points (so that whole stretches of it lie beyond the view's
// sides and are passed over) drawn at views on its edge and inside it: the
// land drawn is the land a point-in-polygon test finds at the pixels.
TEST(MapRenderer, LongRingsCutToTheViewKeepTheirArea) {
    WorldMapLevelData level;
    level.resolution = 10;
    constexpr int count = 4096;
    for (int i = 0; i <= count; ++i) {
        double angle = 2 * std::numbers::pi * (i % count) / count;
        // A wobbly ring, so that its edge is not straight at any zoom.
        double radius = 20 + 2 * std::sin(angle * 37);
        level.points.push_back({static_cast<std::int32_t>(radius * std::cos(angle) * 1e7),
                                static_cast<std::int32_t>(radius * std::sin(angle) * 1e7)});
    }
    level.rings = {{0, count + 1, boxOfPoints(level.points, 0, count + 1)}};
    WorldMapData data;
    data.levels.push_back(level);
    auto map = WorldMap::fromData(data);
    ASSERT_TRUE(map);
    const QSizeF size(400, 300);
    for (auto [region, landShare] : {std::pair{MKCoordinateRegion{{0, 20}, {6, 6}}, -1.0},
                                     std::pair{MKCoordinateRegion{{14, 14}, {2, 2}}, -1.0},
                                     std::pair{MKCoordinateRegion{{0, 0}, {0.5, 0.5}}, 1.0},
                                     std::pair{MKCoordinateRegion{{40, 40}, {1, 1}}, 0.0}}) {
        MapCamera camera = *MapCamera::forRegion(region, size);
        QImage image = render(camera, map.get());
        QImage sea = render(camera, nullptr);
        QPolygonF polygon;
        for (const QPointF& point : map->finestLevel().points)
            polygon << camera.viewPoint(point, size);
        int drawn = 0, expected = 0, pixels = 0;
        for (int y = 2; y < 300; y += 4) {
            for (int x = 2; x < 400; x += 4) {
                ++pixels;
                // Land differs from the same view without land.
                drawn += qAbs(qGray(image.pixel(x, y)) - qGray(sea.pixel(x, y))) > 20;
                expected += polygon.containsPoint(QPointF(x + 0.5, y + 0.5), Qt::OddEvenFill);
            }
        }
        if (landShare >= 0)
            EXPECT_NEAR(expected, landShare * pixels, 1)
                << "the region is meant to be " << landShare << " land";
        EXPECT_NEAR(drawn, expected, pixels * 0.02)
            << region.center.latitude << ", " << region.center.longitude;
    }
}

// Rings as some of the data has them: one that steps straight across ±180°
// (an island there) and one once around the world (a polar cap).
TEST(MapRenderer, RingsSteppingAcrossTheAntimeridian) {
    auto degrees = [](double lon, double lat) {
        return WorldMapPoint{static_cast<std::int32_t>(lon * 1e7),
                             static_cast<std::int32_t>(lat * 1e7)};
    };
    WorldMapLevelData level;
    level.resolution = 110;
    level.points = {degrees(170, -10), degrees(-170, -10), degrees(-170, 10),
                    degrees(170, 10),  degrees(170, -10),  degrees(-180, -60),
                    degrees(-60, -60), degrees(60, -60),   degrees(180, -60)};
    level.rings = {{0, 5, boxOfPoints(level.points, 0, 5)},
                   {5, 4, boxOfPoints(level.points, 5, 4)}};
    WorldMapData data;
    data.levels.push_back(level);
    auto map = WorldMap::fromData(data);
    ASSERT_TRUE(map);
    const QSizeF size(400, 300);
    auto landAt = [&](const MapCamera& camera, const QImage& image, double lat, double lon) {
        QImage sea = render(camera, nullptr);
        QPointF p = camera.viewPoint(mercatorPoint({lat, lon}), size);
        // The copy of the world nearest the view.
        double world = 1 / camera.worldPerPoint;
        p.rx() -= std::round((p.x() - size.width() / 2) / world) * world;
        return qAbs(qGray(image.pixel(p.toPoint())) - qGray(sea.pixel(p.toPoint()))) > 20;
    };
    MapCamera island = *MapCamera::forRegion({{0, 180}, {60, 60}}, size);
    QImage image = render(island, map.get());
    EXPECT_TRUE(landAt(island, image, 0, 175));
    EXPECT_TRUE(landAt(island, image, 0, -175));
    EXPECT_FALSE(landAt(island, image, 0, 160));
    // Away from 180° there is no island's sliver across the world.
    MapCamera atZero = *MapCamera::forRegion({{0, 0}, {60, 60}}, size);
    image = render(atZero, map.get());
    EXPECT_FALSE(landAt(atZero, image, 3, 3));
    EXPECT_FALSE(landAt(atZero, image, 9, 20));
    // The cap covers the south at every longitude, and not the north of it
    // (sampled off the graticule lines).
    for (double lon : {-150.0, 0.0, 179.0}) {
        MapCamera south = *MapCamera::forRegion({{-60, lon}, {20, 20}}, size);
        image = render(south, map.get());
        EXPECT_TRUE(landAt(south, image, -66, lon + 1.3)) << lon;
        EXPECT_FALSE(landAt(south, image, -54, lon + 1.3)) << lon;
    }
}

TEST(MapRenderer, GraticuleStepsAndScaleBars) {
    EXPECT_DOUBLE_EQ(graticuleStep(360), 30);
    EXPECT_DOUBLE_EQ(graticuleStep(40), 10);
    EXPECT_DOUBLE_EQ(graticuleStep(0.01), 0.002);
    EXPECT_DOUBLE_EQ(graticuleStep(0.0001), 0.0005);
    struct Row {
        double metresPerPoint;
        double metres;
        const char* label;
    };
    for (const Row& row : {Row{1000, 100000, "100 km"}, Row{130, 10000, "10 km"},
                           Row{0.5, 50, "50 m"}, Row{3.5, 500, "500 m"}}) {
        ScaleBar bar = scaleBarFor(row.metresPerPoint, 150);
        EXPECT_DOUBLE_EQ(bar.metres, row.metres) << row.label;
        EXPECT_EQ(bar.label, QString::fromLatin1(row.label));
        EXPECT_LE(bar.points, 150);
    }
    EXPECT_EQ(scaleBarFor(std::nan(""), 150).points, 0);
}

}  // namespace
}  // namespace vorla
