// The map view's geometry: tables of the edge rows of each function.

#include "mapview/MapGeometry.h"
#include "mapview/MapSelection.h"
#include "model/ImageInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorla {
namespace {

// Checks view geometry with worked results at the borders of each range, from tilt and zoom limits
// to the image record under a position. Table tests loop over a local Row struct and trace its
// values, so a failure names its row; shorter ones call the functions directly. The tests share no
// changing state and can run in any order. NaN and infinity, defined here, stand for bad input,
// which must end as zero, a limit or no result. The last test uses the record factory and the
// non-image place defined just above it.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(MapGeometry, TiltFadesOutBetweenHalfAndFullFlatteningSize) {
    struct Row {
        double zoom, width, expected;
    };
    // The fade depends on zoom times width, the size on screen: full tilt up to 4.6875 x 40 =
    // 187.5 points, none from 375. Halfway, 281.25 points leave half of 25 degrees. The 80-wide
    // row shows that width counts as much as zoom.
    for (const Row row : {Row{2, 40, 25}, Row{4.6875, 40, 25}, Row{7.03125, 40, 12.5},
                          Row{9.375, 40, 0}, Row{16, 40, 0}, Row{1.25, 80, 25}}) {
        SCOPED_TRACE(row.zoom * row.width);
        EXPECT_NEAR(fadedTiltAngle(25, row.zoom, row.width), row.expected, 1e-12);
    }
}

TEST(MapGeometry, HorizonShiftOnlyWhereTheFarMapFallsShort) {
    struct Row {
        double height, angle;
        bool adjust;
        double expected;
    };
    for (const Row row : {Row{600, 25, true, 0}, Row{800, 50, true, -128.26}, Row{800, 0, true, 0},
                          Row{800, 50, false, 0}, Row{0, 50, true, 0}}) {
        SCOPED_TRACE(testing::Message() << row.height << " at " << row.angle);
        // The expected shift is written to two decimals, so the tolerance is half of the last one.
        EXPECT_NEAR(horizonOffsetY(row.height, row.angle, row.adjust), row.expected, 0.005);
    }
}

TEST(MapGeometry, TiltAndZoomLimits) {
    EXPECT_EQ(limitedTiltAngle(-5, true, false), 0);
    // The two flags choose the cap: 60 with neither, 40 with the second alone, 50 with both. NaN
    // ends at the lower limit, 0.
    EXPECT_EQ(limitedTiltAngle(70, true, true), 50);
    EXPECT_EQ(limitedTiltAngle(70, false, true), 40);
    EXPECT_EQ(limitedTiltAngle(70, false, false), 60);
    EXPECT_EQ(limitedTiltAngle(33, false, false), 33);
    EXPECT_EQ(limitedTiltAngle(nan, false, false), 0);

    const MapResolutionSizes normal = MapResolutionSizes::normal();
    EXPECT_EQ(clampedZoom(20, 40, normal), 16);        // 800 points > 640
    EXPECT_EQ(clampedZoom(0.1, 40, normal), 0.15625);  // 4 points < 5 x 1.25
    EXPECT_EQ(clampedZoom(2, 40, normal), 2);
    EXPECT_EQ(clampedZoom(inf, 40, normal), 16);
    const MapResolutionSizes high = MapResolutionSizes::highResolution();
    // The limits are sizes in points divided by the cell width, so wider cells reach them at a
    // lower zoom: 375 / 80 = 4.6875 here, against 640 / 40 = 16 in the normal set.
    EXPECT_EQ(clampedZoom(10, 80, high), 375.0 / 80);
    EXPECT_EQ(clampedZoom(0.01, 80, high), 10 * 0.625 / 80);
}

TEST(MapGeometry, ProjectionRoundTripsAndStopsAtTheHorizon) {
    struct Row {
        double angle, zoom, fixed;
    };
    for (const Row row :
         {Row{0, 2, 0}, Row{25, 2, 0}, Row{50, 1.3, -128.26}, Row{60, 0.7, 0}, Row{42, 16, -20}}) {
        for (const QPointF point :
             {QPointF(0, 0), QPointF(-300, 200), QPointF(640, -150), QPointF(-10, 400)}) {
            SCOPED_TRACE(testing::Message() << row.angle << " " << point.x() << "," << point.y());
            const auto map = viewToMapPoint(point, row.angle, row.zoom, row.fixed);
            // Both conversions return an optional; the test must stop here before an empty one is
            // dereferenced.
            ASSERT_TRUE(map);
            const auto back = mapToViewPoint(*map, row.angle, row.zoom, row.fixed);
            ASSERT_TRUE(back);
            EXPECT_NEAR(back->x(), point.x(), 1e-9);
            EXPECT_NEAR(back->y(), point.y(), 1e-9);
        }
    }
    // At 25 degrees the horizon lies 500 cot a above the centre: no map point
    // at or beyond it, none at a zoom of 0, none for NaN.
    const double horizon = -500 / std::tan(25.0 / 180 * M_PI);
    EXPECT_TRUE(viewToMapPoint({0, horizon + 1}, 25, 2, 0));
    EXPECT_FALSE(viewToMapPoint({0, horizon}, 25, 2, 0));
    EXPECT_FALSE(viewToMapPoint({0, horizon - 100}, 25, 2, 0));
    EXPECT_FALSE(viewToMapPoint({0, 0}, 25, 0, 0));
    EXPECT_FALSE(viewToMapPoint({nan, 0}, 25, 2, 0));
    // Half the size is added and the last pair subtracted: 10 + 100 - 3 = 107 and -5 + 50 - 4 =
    // 41.
    EXPECT_EQ(mapViewPoint({10, -5}, {200, 100}, {3, 4}), QPointF(107, 41));
}

TEST(MapGeometry, CellShiftInMultiplesFixedByTheBorder) {
    struct Row {
        QPointF offset;
        QSizeF imageSize;
        double border;
        GridPosition expected;
    };
    // The quotient of offset and pitch is cut toward zero, so both directions behave alike: -130 /
    // 42 gives -3, and 41.9 either way gives 0. With steps of two cells, 3.5 pitches give 2 and -3
    // give -2. An offset that is not finite or is too large for a cell count, or a pitch of 0,
    // gives no shift.
    const Row rows[] = {
        {{-130, 0}, {40, 40}, 2, {-3, 0}},
        {{130, 130}, {40, 40}, 2, {3, 3}},
        {{41.9, -41.9}, {40, 40}, 2, {0, 0}},
        // Border 1.25: whole shifts of 2 cells only (pitch 21.25).
        {{21.25 * 3.5, 21.25 * 5}, {20, 20}, 1.25, {2, 4}},
        {{-21.25 * 3, 21.25}, {20, 20}, 1.25, {-2, 0}},
        // Border 1.5: any whole shift (pitch 41.5).
        {{41.5 * 3, -41.5 * 3}, {40, 40}, 1.5, {3, -3}},
        {{nan, 10}, {40, 40}, 2, {0, 0}},
        {{10, inf}, {40, 40}, 2, {0, 0}},
        {{1e300, 0}, {40, 40}, 2, {0, 0}},
        {{100, 100}, {0, 0}, 0, {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.offset.x() << "," << row.offset.y() << " border " << row.border);
        EXPECT_EQ(cellShift(row.offset, row.imageSize, row.border), row.expected);
    }
}

TEST(MapGeometry, CellsAndTheirRectangles) {
    EXPECT_EQ(cellRect({0, 0}, {40, 40}, 2), QRectF(1, 1, 40, 40));
    EXPECT_EQ(cellRect({3, 2}, {40, 40}, 2), QRectF(127, 85, 40, 40));
    // The inset before the first cell is 1 for a border of 2, but 0 rather than 0.625 for a border
    // of 1.25, so this cell starts exactly one pitch in.
    EXPECT_EQ(cellRect({1, 1}, {20, 20}, 1.25), QRectF(21.25, 21.25, 20, 20));
    EXPECT_EQ(mapSize({59, 37}, {40, 40}, 2), QSizeF(2478, 1554));
    EXPECT_EQ(mapSize({0, 0}, {40, 40}, 2), QSizeF(0, 0));
}

TEST(MapGeometry, StripsOfAShiftedRedraw) {
    struct Row {
        long long dx, dy;
        CellRange rows, columns;
    };
    const GridSize window{10, 8};
    // Ranges are half-open: x from and to, then y from and to. Row strips span the full width and
    // column strips leave those rows out, so no corner is drawn twice: a shift of (2, -1) exposes
    // row 7, then columns 0 and 1 of rows 0 to 6. Shifts beyond the window are cut to its size.
    const Row table[] = {
        {2, -1, {0, 10, 7, 8}, {0, 2, 0, 7}},  {0, 0, {0, 10, 0, 0}, {0, 0, 0, 8}},
        {15, 0, {0, 10, 0, 0}, {0, 10, 0, 8}}, {-3, 2, {0, 10, 0, 2}, {7, 10, 2, 8}},
        {0, -20, {0, 10, 0, 8}, {0, 0, 0, 0}}, {-12, 9, {0, 10, 0, 8}, {0, 10, 8, 8}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(testing::Message() << row.dx << "," << row.dy);
        const ShiftStrips strips = shiftStrips(row.dx, row.dy, window);
        EXPECT_EQ(strips.rows, row.rows);
        EXPECT_EQ(strips.columns, row.columns);
    }
}

TEST(MapGeometry, MiniMapSizesAndOffset) {
    const MiniMapLayout large = miniMapLayout({100, 40});
    EXPECT_EQ(large.copiesX, 11);
    // Copies and pixel sizes are odd in these layouts: 27 x 40 = 1080 gains one pixel, while 5 x
    // 317 = 1585 below stays.
    EXPECT_EQ(large.copiesY, 27);
    EXPECT_EQ(large.width, 1101);
    EXPECT_EQ(large.height, 1081);
    const MiniMapLayout single = miniMapLayout({1, 1});
    EXPECT_EQ(single.copiesX, 1001);
    EXPECT_EQ(single.width, 1001);
    EXPECT_EQ(single.height, 1001);
    const MiniMapLayout library = miniMapLayout({316, 317});
    EXPECT_EQ(library.width * library.height, 1581 * 1585);
    EXPECT_EQ(miniMapLayout({0, 5}).width, 0);

    // Half the global map minus half the window, in whole cells, minus the window's position: 50 -
    // 29 - 8 = 13 and 20 - 18 - 17 = -15. The next case wraps the position first, 40 to 8 and 35
    // to 3.
    EXPECT_EQ(backgroundMapOffset({100, 40}, {59, 37}, {8, 17}), QPointF(13, -15));
    EXPECT_EQ(backgroundMapOffset({32, 32}, {59, 37}, {40, 35}), QPointF(16 - 29 - 8, 16 - 18 - 3));
    EXPECT_FALSE(backgroundMapOffset({0, 0}, {59, 37}, {8, 17}));
}

// A clone keeps its own identifier as the asset's, so a test can still tell which cell was found.
std::shared_ptr<ImageInfo> record(const QString& id, bool clone = false) {
    auto data = std::make_shared<PHAssetData>();
    data->localIdentifier = id;
    auto info = std::make_shared<ImageInfo>(PHAsset(data), std::nullopt, std::nullopt);
    if (clone)
        info->setCloneOfLocalIdentifier(id);
    return info;
}

// Shares the base class with image records, so a lookup has to check the type of the place it
// finds before using it as a record.
class NotAnImage : public MapPlace {
  public:
    std::span<const float> features() const override { return features_; }
    bool movable() const override { return true; }

  private:
    std::vector<float> features_;
};

TEST(MapGeometry, SelectedImageOnTheTorus) {
    // A 3 x 2 global map: "c,r" records, a filler copy at (2, 1), a foreign place at (1, 1).
    Map global;
    global.places = {{record("0,0"), record("1,0"), record("2,0")},
                     {record("0,1"), std::make_shared<NotAnImage>(), record("2,1", true)}};
    const QSizeF cell(40, 40);
    const GridSize visible{5, 3};
    const GridPosition offset{2, 1};  // window cell (0, 0) is global (2, 1)
    auto idAt = [&](QPointF position, bool fillHoles) -> QString {
        const auto info =
            infoOfSelectedImage(global, position, cell, 2, visible, offset, fillHoles);
        if (!info)
            return QStringLiteral("none");
        return info->asset()->localIdentifier();
    };
    EXPECT_EQ(idAt({10, 50}, true), "2,0");   // window (0, 1) -> global (2, 2 mod 2)
    EXPECT_EQ(idAt({50, 50}, true), "0,0");   // window (1, 1) -> (0, 0)
    EXPECT_EQ(idAt({0, 0}, true), "2,1");     // the filler copy, shown
    EXPECT_EQ(idAt({0, 0}, false), "none");   // hidden
    // 170 / 42 gives column 4, and 2 + 4 = 6 wraps to global column 0.
    EXPECT_EQ(idAt({170, 0}, true), "0,1");   // the last visible column wraps to the left edge
    EXPECT_EQ(idAt({90, 10}, true), "none");  // window (2, 0) -> global (1, 1): not an image
    // Cutting -0.5 / 42 to an integer would give column 0, so the sign has to be tested before the
    // conversion.
    EXPECT_EQ(idAt({-0.5, 10}, true), "none");
    EXPECT_EQ(idAt({210, 10}, true), "none");  // column 5 is past the window
    EXPECT_EQ(idAt({nan, 10}, true), "none");
    EXPECT_EQ(idAt({10, inf}, true), "none");
    // A map without places has no size to wrap by, and a remainder by zero is undefined; the
    // lookup must return null first.
    EXPECT_EQ(infoOfSelectedImage(Map(), {10, 10}, cell, 2, visible, offset, true), nullptr);
}

}  // namespace
}  // namespace vorla
