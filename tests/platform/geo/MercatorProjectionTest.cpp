// The Mercator maths and the camera: round trips near the square's edges and
// across the antimeridian, regions fitted to three aspects, the zoom limits.
#include "platform/geo/MapCamera.h"
#include "platform/geo/MercatorProjection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorla {
namespace {

struct RoundTripRow {
    double latitude;
    double longitude;
    double wrappedLongitude;
};

class MercatorRoundTrip : public ::testing::TestWithParam<RoundTripRow> {};

TEST_P(MercatorRoundTrip, PointAndBack) {
    const RoundTripRow& row = GetParam();
    QPointF point = mercatorPoint({row.latitude, row.longitude});
    CLLocationCoordinate2D back = coordinateForMercatorPoint(point);
    EXPECT_NEAR(back.latitude, row.latitude, 1e-9);
    EXPECT_NEAR(back.longitude, row.wrappedLongitude, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MercatorRoundTrip,
    ::testing::Values(RoundTripRow{85, 179.999, 179.999}, RoundTripRow{-85, -179.999, -179.999},
                      RoundTripRow{85.05, 180.5, -179.5}, RoundTripRow{-85.05, -180.5, 179.5},
                      RoundTripRow{0, 540, -180}, RoundTripRow{47.37, 8.54, 8.54}));

TEST(MercatorProjection, EdgesOfTheSquare) {
    EXPECT_NEAR(mercatorYForLatitude(mercatorMaximumLatitude), 0, 1e-12);
    EXPECT_NEAR(mercatorYForLatitude(-mercatorMaximumLatitude), 1, 1e-12);
    // Beyond the square's edges latitudes are clamped, not extrapolated.
    EXPECT_NEAR(mercatorYForLatitude(90), 0, 1e-12);
    EXPECT_NEAR(latitudeForMercatorY(-3), mercatorMaximumLatitude, 1e-9);
    EXPECT_NEAR(mercatorPoint({0, 0}).x(), 0.5, 1e-12);
    EXPECT_NEAR(mercatorPoint({0, 0}).y(), 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(wrapLongitude(180), -180);
    EXPECT_DOUBLE_EQ(wrapLongitude(-540.25), 179.75);
}

TEST(MercatorProjection, RegionRectangleRoundTrip) {
    for (double latitude : {-85.0, -60.0, 0.0, 47.0, 85.0}) {
        MKCoordinateRegion region{{latitude, 179.9}, {0.5, 0.4}};
        MKCoordinateRegion back = regionForMercatorRect(mercatorRectForRegion(region));
        EXPECT_NEAR(back.span.latitudeDelta, 0.5, 1e-9) << latitude;
        EXPECT_NEAR(back.span.longitudeDelta, 0.4, 1e-9) << latitude;
        EXPECT_NEAR(back.center.longitude, 179.9, 1e-9) << latitude;
    }
}

struct FitRow {
    QSizeF size;
    MKCoordinateSpan span;
    MKCoordinateSpan fitted;  // the spans after fitting, at the equator
};

class RegionThatFits : public ::testing::TestWithParam<FitRow> {};

TEST_P(RegionThatFits, WidensTheSmallerSpan) {
    const FitRow& row = GetParam();
    MKCoordinateRegion region{{0, 10}, row.span};
    MKCoordinateRegion fitted = regionThatFits(region, row.size);
    EXPECT_NEAR(fitted.span.latitudeDelta, row.fitted.latitudeDelta, 1e-3);
    EXPECT_NEAR(fitted.span.longitudeDelta, row.fitted.longitudeDelta, 1e-3);
    EXPECT_DOUBLE_EQ(fitted.center.latitude, 0);
    EXPECT_DOUBLE_EQ(fitted.center.longitude, 10);
    // The fitted region has the view's aspect in the square.
    QRectF rect = mercatorRectForRegion(fitted);
    EXPECT_NEAR(rect.width() / rect.height(), row.size.width() / row.size.height(), 1e-6);
}

// Near the equator the Mercator square is close to degrees, so the fitted
// spans are close to a plain widening.
INSTANTIATE_TEST_SUITE_P(Aspects, RegionThatFits,
                         ::testing::Values(FitRow{{400, 400}, {0.01, 0.02}, {0.02, 0.02}},
                                           FitRow{{800, 400}, {0.01, 0.01}, {0.01, 0.02}},
                                           FitRow{{400, 800}, {0.01, 0.01}, {0.02, 0.01}}));

TEST(MercatorProjection, RegionThatFitsAwayFromTheEquator) {
    // At 60° north a degree of latitude is twice as tall as a degree of
    // longitude is wide, so a square view of a 1° by 1° region widens the
    // longitude span to about 2°.
    MKCoordinateRegion fitted = regionThatFits({{60, 0}, {1, 1}}, {500, 500});
    EXPECT_NEAR(fitted.span.latitudeDelta, 1, 1e-9);
    EXPECT_NEAR(fitted.span.longitudeDelta, 2, 0.01);
}

TEST(MercatorProjection, UnusableRegionsAndSizes) {
    double nan = std::numeric_limits<double>::quiet_NaN();
    double inf = std::numeric_limits<double>::infinity();
    for (MKCoordinateRegion region :
         {MKCoordinateRegion{{nan, 0}, {1, 1}}, MKCoordinateRegion{{0, inf}, {1, 1}},
          MKCoordinateRegion{{0, 0}, {0, 1}}, MKCoordinateRegion{{0, 0}, {1, -1}},
          MKCoordinateRegion{{0, 0}, {nan, 1}}}) {
        EXPECT_FALSE(isUsableRegion(region));
        EXPECT_FALSE(MapCamera::forRegion(region, {400, 300}).has_value());
    }
    EXPECT_FALSE(MapCamera::forRegion({{0, 0}, {1, 1}}, {0, 300}).has_value());
}

TEST(MapCamera, RegionRoundTripAcrossTheAntimeridian) {
    QSizeF size(640, 480);
    auto camera = MapCamera::forRegion({{-16.5, 179.8}, {2, 2}}, size);
    ASSERT_TRUE(camera);
    MKCoordinateRegion region = camera->region(size);
    EXPECT_NEAR(region.center.latitude, -16.5, 1e-9);
    EXPECT_NEAR(region.center.longitude, 179.8, 1e-9);
    EXPECT_NEAR(region.span.latitudeDelta, 2, 1e-6);
    // A drag of a quarter of the view to the left moves the centre east,
    // past 180, to the wrapped side.
    MapCamera moved = camera->panned({-160, 0}).constrained(size);
    MKCoordinateRegion after = moved.region(size);
    EXPECT_LT(after.center.longitude, -179);
    EXPECT_NEAR(after.span.longitudeDelta, region.span.longitudeDelta, 1e-9);
}

TEST(MapCamera, ZoomKeepsTheAnchorAndStopsAtTheLimits) {
    QSizeF size(800, 600);
    MapCamera camera = *MapCamera::forRegion({{48, 11}, {1, 1}}, size);
    QPointF anchor(200, 150);
    QPointF before = camera.worldPoint(anchor, size);
    MapCamera zoomed = camera.zoomed(2, anchor, size);
    EXPECT_NEAR(zoomed.worldPerPoint, camera.worldPerPoint / 2, 1e-15);
    QPointF after = zoomed.worldPoint(anchor, size);
    EXPECT_NEAR(after.x(), before.x(), 1e-12);
    EXPECT_NEAR(after.y(), before.y(), 1e-12);

    MapCamera deepest = camera.zoomed(1e9, anchor, size);
    MKCoordinateRegion deepRegion = deepest.region(size);
    EXPECT_NEAR(deepRegion.span.longitudeDelta * 600 / 800, MapCamera::minimumSpan, 1e-9);

    MapCamera widest = camera.zoomed(1e-9, anchor, size);
    MKCoordinateRegion wideRegion = widest.region(size);
    EXPECT_NEAR(wideRegion.span.longitudeDelta, 360, 1e-9);
    // The view stays inside the square...
    QRectF shown = widest.worldRect(size);
    EXPECT_GE(shown.top(), -1e-12);
    EXPECT_LE(shown.bottom(), 1 + 1e-12);
    // ...unless it is taller than the square, which then sits in its middle.
    QSizeF portrait(300, 600);
    EXPECT_NEAR(camera.zoomed(1e-9, anchor, portrait).center.y(), 0.5, 1e-12);
}

}  // namespace
}  // namespace vorla
