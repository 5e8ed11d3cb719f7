// The map screen's arithmetic: grid sizes, window sizes, the cut with wrap,
// the zoom band, the minimum zoom, the message-box shift, the centre choice,
// and the projection's round trip and horizon as the pinch uses it.

#include "mapscreen/MapScreenGeometry.h"
#include "model/ImageInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorla {
namespace {

// Checks the map screen's geometry functions by plain calls, with no window or photo library.
// Number-only functions get local tables of inputs and expected results, and SCOPED_TRACE names
// the failing row. The cell functions work on maps built in memory, whose records carry
// identifiers that let a test recognise a cell after a fill or a centre choice. Infinity and NaN
// feed the degenerate rows, which pin down what each function returns when a plain division would
// break down.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The height grows before the width. For 5 records the whole root is 2; 2 x 2 is too small, so the
// grid becomes 2 x 3. For 7 records even 2 x 3 is too small, and it becomes 3 x 3.
TEST(MapScreenGeometry, GridSizeHoldsEveryRecordWithAtMostOneMoreRowAndColumn) {
    struct Case {
        long long n;
        GridSize grid;
    };
    // The larger rows sit on the edges where the grid changes: 1024 fills 32 x 32 exactly, 1056
    // fills 32 x 33, and one record more than either needs the next size. A negative count is
    // treated like zero.
    const Case cases[] = {
        {0, {0, 0}},      {-3, {0, 0}},         {1, {1, 1}},      {2, {1, 2}},
        {5, {2, 3}},      {7, {3, 3}},          {10, {3, 4}},     {16, {4, 4}},
        {1000, {32, 32}}, {1024, {32, 32}},     {1025, {32, 33}}, {1056, {32, 33}},
        {1057, {33, 33}}, {100000, {316, 317}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(globalMapGridSize(c.n), c.grid);
    }
    // The table fixes exact sizes at chosen counts; this sweep checks only the bounds, but for
    // every count up to just past the square 1024. ASSERT stops at the first bad count instead of
    // reporting hundreds.
    for (long long n = 1; n <= 1025; ++n) {
        const GridSize g = globalMapGridSize(n);
        const long long s = static_cast<long long>(std::sqrt(static_cast<double>(n)));
        ASSERT_GE(g.width * g.height, n) << n;
        ASSERT_LE(g.width, s + 1) << n;
        ASSERT_LE(g.height, s + 1) << n;
    }
}

// The expected sizes fit three screens of cells plus 4, rounded down, made odd and capped at 639.
// For 1440 x 900 with 80 point cells, 18 columns give 54 + 4 = 58, raised to 59, and 11.25 rows
// give 37.75, cut to 37. An odd size matters because the centre cell then has equally many
// neighbours on both sides.
TEST(MapScreenGeometry, WindowSizeIsOddAboutThreeScreensAndCapped) {
    struct Case {
        const char* name;
        double width, height;
        QSizeF image;
        double zoom;
        GridSize window;
    };
    // The three rows near the cap step the screen by one cell: 210 cells give 634 and become 635,
    // 211 give 637 and stay, 212 give 640 and are held at 639. An unusable zoom or cell size
    // yields 5 x 5, the same as a screen of no size, and one bad cell side is enough to shrink
    // both directions.
    const Case cases[] = {
        {"screen1440x900", 1440, 900, {40, 40}, 2, {59, 37}},
        {"tinyCellCapped", 2560, 900, {4, 4}, 1, {639, 639}},
        {"evenBecomesOdd", 80, 80, {40, 40}, 1, {11, 11}},
        {"634To635", 210 * 40, 40, {40, 40}, 1, {635, 7}},
        {"637Stays", 211 * 40, 40, {40, 40}, 1, {637, 7}},
        {"640To639", 212 * 40, 40, {40, 40}, 1, {639, 7}},
        {"zoomZero", 1440, 900, {40, 40}, 0, {5, 5}},
        {"negativeZoom", 1440, 900, {40, 40}, -1, {5, 5}},
        {"nanZoom", 1440, 900, {40, 40}, nan, {5, 5}},
        {"zeroHeightCell", 1440, 900, {40, 0}, 2, {5, 5}},
        {"infiniteScreen", inf, 900, {40, 40}, 2, {639, 37}},
        {"zeroScreen", 0, 0, {40, 40}, 2, {5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(viewMapSize(c.width, c.height, c.image, c.zoom), c.window);
    }
}

// The centre must be at least half a window from zero so that the origin is not negative. Half of
// 59 x 37 is (29, 18), so (5, 3) goes up by one map size of 32 to (37, 35), and the origin is (37
// - 29, 35 - 18) = (8, 17).
TEST(MapScreenGeometry, TheCutRaisesTheCentreAndWrapsAroundTheTorus) {
    const auto cut = viewMapCut({5, 3}, {59, 37}, {32, 32});
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->centre, (GridPosition{37, 35}));
    EXPECT_EQ(cut->origin, (GridPosition{8, 17}));
    // The window's centre cell (29, 18) is global cell (5, 3).
    EXPECT_EQ(globalCell({29, 18}, cut->origin, {32, 32}), (GridPosition{5, 3}));

    // A centre far below zero is raised in whole multiples, at once.
    const auto far = viewMapCut({-1000003, -7}, {5, 5}, {10, 10});
    ASSERT_TRUE(far);
    EXPECT_EQ(far->centre, (GridPosition{7, 3}));
    // A centre already high enough stays.
    EXPECT_EQ(viewMapCut({100, 50}, {5, 5}, {10, 10})->centre, (GridPosition{100, 50}));

    // A map without columns or rows has nothing to wrap around, so there is no cut; one zero side
    // is enough.
    EXPECT_FALSE(viewMapCut({0, 0}, {5, 5}, {0, 0}));
    EXPECT_FALSE(viewMapCut({0, 0}, {5, 5}, {3, 0}));
}

// Makes a record with no file behind it. Without a date it counts as undated, which the centre
// choice relies on.
std::shared_ptr<ImageInfo> recordWithId(const QString& id,
                                        std::optional<QDateTime> created = std::nullopt) {
    auto data = std::make_shared<PHAssetData>();
    data->localIdentifier = id;
    data->creationDate = created;
    return std::make_shared<ImageInfo>(PHAsset(data), created, created);
}

// Names each record "column,row", so a cell's identifier tells where in the global map it came
// from.
Map gridOfIds(int cols, int rows) {
    Map map;
    for (int r = 0; r < rows; ++r) {
        Map::Row row;
        for (int c = 0; c < cols; ++c)
            row.push_back(recordWithId(QStringLiteral("%1,%2").arg(c).arg(r)));
        map.places.push_back(row);
    }
    return map;
}

// Takes the column first, while the storage is indexed by row first. A cell that holds another
// type or has no asset gives an empty string, so a wrong fill shows up as a failed comparison
// rather than a crash.
QString idAt(const Map& map, int c, int r) {
    auto* record = dynamic_cast<ImageInfo*>(map.places[r][c].get());
    return record && record->asset() ? record->asset()->localIdentifier() : QString();
}

// The centre (0, 0) is raised to (3, 2), which puts the origin at (1, 0). Window cell (4, 4) is
// therefore column 5 % 3 = 2 and row 4 % 2 = 0, the record "2,0".
TEST(MapScreenGeometry, AWindowLargerThanTheMapRepeatsItsRecordsAndIsRefilledInPlace) {
    const Map global = gridOfIds(3, 2);
    const auto cut = viewMapCut({0, 0}, {5, 5}, {3, 2});
    ASSERT_TRUE(cut);
    Map window;
    fillWindowCells(window, global, {5, 5}, cut->origin);
    ASSERT_EQ(window.rows(), 5);
    ASSERT_EQ(window.cols(), 5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(
                idAt(window, c, r),
                QStringLiteral("%1,%2").arg((c + cut->origin.x) % 3).arg((r + cut->origin.y) % 2));
    // The same record object, not a copy.
    EXPECT_EQ(window.places[0][0].get(), global.places[cut->origin.y % 2][cut->origin.x % 3].get());

    // The same size keeps the rows' storage; another size makes new rows.
    const auto* firstRow = window.places.data();
    fillWindowCells(window, global, {5, 5}, {1, 1});
    EXPECT_EQ(window.places.data(), firstRow);
    EXPECT_EQ(idAt(window, 0, 0), "1,1");
    fillWindowCells(window, global, {7, 3}, {0, 0});
    EXPECT_EQ(window.rows(), 3);
    EXPECT_EQ(window.cols(), 7);

    // An empty global map leaves the window as it was, so the earlier cells remain instead of
    // being cleared.
    Map untouched = gridOfIds(2, 2);
    fillWindowCells(untouched, Map{}, {5, 5}, {0, 0});
    EXPECT_EQ(untouched.rows(), 2);
}

TEST(MapScreenGeometry, TheZoomBandScalesByPowersOfTwo) {
    struct Case {
        double zoom, low, high;
        double factor, result;
    };
    // Zero, infinity and negative zooms can't be brought into the band by any power of two, so
    // they come back unchanged with factor 1. The row with 40000 needs fourteen halvings.
    const Case cases[] = {
        {2.6, 1.25, 2.5, 2, 1.3},
        {1.0, 1.25, 2.5, 0.5, 2.0},
        {0.3, 1.25, 2.5, 0.125, 2.4},
        {2.5, 1.25, 2.5, 2, 1.25},
        {1.25, 1.25, 2.5, 1, 1.25},
        {2.0, 1.25, 2.5, 1, 2.0},
        {1.3, 0.625, 1.25, 2, 0.65},
        {0, 1.25, 2.5, 1, 0},
        {inf, 1.25, 2.5, 1, inf},
        {-2, 1.25, 2.5, 1, -2},
        {40000, 1.25, 2.5, 16384, 40000.0 / 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        const ZoomBand band = zoomBand(c.zoom, c.low, c.high);
        EXPECT_DOUBLE_EQ(band.factor, c.factor);
        EXPECT_DOUBLE_EQ(band.zoom, c.result);
    }
    // NaN is unequal even to itself, so it can't be a table row and is checked with isnan.
    EXPECT_TRUE(std::isnan(zoomBand(nan, 1.25, 2.5).zoom));
    EXPECT_EQ(zoomBand(nan, 1.25, 2.5).factor, 1);
}

TEST(MapScreenGeometry, MinimumZoomCoversTheScreen) {
    struct Case {
        const char* name;
        bool limit;
        GridSize global;
        double width, height, pitch;
        double expected;
    };
    // An empty map or a zero pitch gives an infinite minimum, but a screen of no size gives 0 even
    // over an empty map, where a plain 0 / 0 would be NaN.
    const Case cases[] = {
        {"40x30", true, {40, 30}, 1440, 900, 42, 1440.0 / (42 * 30)},
        {"oneColumn", true, {1, 5}, 1440, 900, 42, 900.0 / 42},
        {"notLimited", false, {40, 30}, 1440, 900, 42, 0},
        {"emptyMap", true, {0, 0}, 1440, 900, 42, inf},
        {"zeroScreen", true, {40, 30}, 0, 0, 42, 0},
        {"zeroScreenEmptyMap", true, {0, 0}, 0, 0, 42, 0},
        {"zeroPitch", true, {40, 30}, 1440, 900, 0, inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double z = minimumZoom(c.limit, c.global, c.width, c.height, c.pitch);
        EXPECT_FALSE(std::isnan(z));
        EXPECT_DOUBLE_EQ(z, c.expected);
    }
    EXPECT_NEAR(minimumZoom(true, {40, 30}, 1440, 900, 42), 1.143, 0.0005);
    EXPECT_NEAR(minimumZoom(true, {1, 5}, 1440, 900, 42), 21.4, 0.05);
}

TEST(MapScreenGeometry, TheMessageBoxSitsLowerOnSmallScreens) {
    struct Case {
        double width, height, shift;
    };
    // Height alone does not decide the shift: 667 x 375 is lower than 320 x 568 and still gets the
    // smaller one. The shift stops at 0 on large screens, and NaN sizes also give 0.
    const Case cases[] = {{320, 568, 19}, {667, 375, 10}, {768, 1024, 0},
                          {1440, 900, 0}, {0, 0, 71},     {nan, nan, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(messageBoxShift(c.width, c.height), c.shift);
    }
}

QDateTime at(int year) {
    return QDateTime(QDate(year, 6, 1), QTime(12, 0), Qt::UTC);
}

// One call does two things: it writes each record's own cell into it and returns the cell to
// centre on. The checks on "newest" and on the record without an asset show that positions are
// written to records that are not chosen too.
TEST(MapScreenGeometry, TheCentreIsTheImageShownBeforeOrTheNewest) {
    Map map;
    auto old = recordWithId("old", at(2005));
    auto newest = recordWithId("newest", at(2020));
    auto sameDate = recordWithId("sameDate", at(2020));
    auto undated = recordWithId("undated");
    auto copyOfOld = old->clone();
    auto empty = std::make_shared<ImageInfo>();
    map.places = {Map::Row{old, newest, undated}, Map::Row{sameDate, copyOfOld, empty}};

    // The last match in row-major order wins: the filler copy at (1, 1).
    EXPECT_EQ(placeRecordsAndChooseCentre(map, "old"), (GridPosition{1, 1}));
    EXPECT_EQ(newest->mapPosition(), (ImageMapPosition{1, 0}));
    EXPECT_EQ(empty->mapPosition(), (ImageMapPosition{2, 1}));
    // Gone or unset: the newest; of equal dates the first.
    EXPECT_EQ(placeRecordsAndChooseCentre(map, "gone"), (GridPosition{1, 0}));
    EXPECT_EQ(placeRecordsAndChooseCentre(map, QString()), (GridPosition{1, 0}));

    // Nothing dated after 2001-01-01: cell (0, 0).
    Map undatedMap;
    // The first record is dated exactly at the limit, which doesn't count, as only a later date
    // does.
    undatedMap.places = {Map::Row{
        recordWithId("a", QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC)), recordWithId("b")}};
    EXPECT_EQ(placeRecordsAndChooseCentre(undatedMap, "x"), (GridPosition{0, 0}));
    EXPECT_EQ(placeRecordsAndChooseCentre(Map{}, "x"), (GridPosition{0, 0}));
}

TEST(MapScreenGeometry, TheProjectionRoundTripsAndHasNoPointBeyondTheHorizon) {
    // The points stay well in front of the horizon at each angle, since a point beyond it has no
    // map point to return from.
    const QPointF points[] = {{0, 0}, {300, 200}, {-500, -100}, {720, 450}};
    for (double angle : {0.0, 25.0, 50.0}) {
        for (double zoom : {0.7, 2.0}) {
            for (const QPointF& p : points) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3,%4")
                                 .arg(angle)
                                 .arg(zoom)
                                 .arg(p.x())
                                 .arg(p.y())
                                 .toStdString());
                const auto map = viewToMapPoint(p, angle, zoom, 40);
                ASSERT_TRUE(map);
                const auto back = mapToViewPoint(*map, angle, zoom, 40);
                ASSERT_TRUE(back);
                EXPECT_NEAR(back->x(), p.x(), 1e-6);
                EXPECT_NEAR(back->y(), p.y(), 1e-6);
            }
        }
    }
    // At 50 degrees the horizon lies at y = -cos a / (0.002 sin a) above the
    // horizon shift; at and beyond it there is no map point, and never a
    // non-finite one.
    const double a = 50.0 / 180 * M_PI;
    // At 50 degrees this is about -419.5. One unit below it the map point is far away but must
    // still be finite.
    const double horizon = -std::cos(a) / (0.002 * std::sin(a));
    EXPECT_FALSE(viewToMapPoint({0, horizon}, 50, 2, 0));
    EXPECT_FALSE(viewToMapPoint({0, horizon - 100}, 50, 2, 0));
    // At zoom 0 the whole map shrinks to one point, so the projection can't be undone.
    EXPECT_FALSE(viewToMapPoint({0, 0}, 25, 0, 0));
    const auto near = viewToMapPoint({0, horizon + 1}, 50, 2, 0);
    ASSERT_TRUE(near);
    EXPECT_TRUE(std::isfinite(near->y()));
}

}  // namespace
}  // namespace vorla
