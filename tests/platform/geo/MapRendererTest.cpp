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
        QRgb sea = image.pixel(5, 5);
        // The island's middle, 5° either side of 180°, is land.
        QPointF west = camera.viewPoint(mercatorPoint({0, 175}), {400, 300});
        QPointF east = camera.viewPoint(mercatorPoint({0, 185}), {400, 300});
        EXPECT_NE(image.pixel(west.toPoint()), sea);
        EXPECT_NE(image.pixel(east.toPoint()), sea);
        QPointF beyond = camera.viewPoint(mercatorPoint({3, 197}), {400, 300});
        EXPECT_EQ(image.pixel(beyond.toPoint()), sea);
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
