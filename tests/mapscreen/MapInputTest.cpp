// The map's input on its own, on a map view without a screen: the zoom floor
// on every way of zooming out, when a drag asks for a normalisation, the
// glide after a fast drag, its path and its stop, and the wheel's three uses.

#include "mapscreen/MapInput.h"

#include "MapInputTestSupport.h"
#include "mapview/MapView.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace vorla {
namespace {

using test::FloorHost;
using test::wheelEvent;

class Input : public ::testing::Test {
  protected:
    void SetUp() override { view.setViewController(host); }
    MapInput::Screen screen() {
        return {[this] { ++normalizations; }};
    }
    double pitch() const { return view.imageSize().width() + view.border(); }

    MapView view;
    double floor = 1.0;
    std::shared_ptr<FloorHost> host = std::make_shared<FloorHost>(floor);
    int normalizations = 0;
    MapInput input{view, screen()};
};

TEST_F(Input, EveryWayOfZoomingOutStopsAtTheFloor) {
    using State = UIGestureRecognizerState;
    struct Case {
        const char* name;
        std::function<void()> zoomOutFar;
    };
    const Case cases[] = {
        {"key", [&] { input.zoomOut(); }},
        {"Ctrl and the wheel", [&] { input.wheel(wheelEvent(AppEvent::flagControl, 0, -500)); }},
        {"pinch",
         [&] {
             input.pinch(State::began, 1, 2);
             input.pinch(State::changed, 0.01, 2);
             input.pinch(State::ended, 1, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.setZoom(floor * 1.1);
        normalizations = 0;
        c.zoomOutFar();
        EXPECT_DOUBLE_EQ(view.zoom(), floor);
        EXPECT_GE(normalizations, 1);
        EXPECT_FALSE(view.isZooming.load());
    }
    // Zooming in leaves the floor behind; from below a floor that rose
    // meanwhile (a new map) it lands on the floor at least.
    view.setZoom(floor);
    input.zoomIn();
    EXPECT_DOUBLE_EQ(view.zoom(), floor * MapInput::zoomStep);
    floor = view.zoom() * 2;
    input.zoomIn();
    EXPECT_DOUBLE_EQ(view.zoom(), floor);
}

TEST_F(Input, ADragAsksForANormalisationBeyondFourCellsAndAtItsEnd) {
    using State = UIGestureRecognizerState;
    view.setZoom(1.5);
    view.setOffset({0, 0});
    input.pan(State::began, {}, {}, {});
    // Four cells and a half are within the limit, a fifth beyond it.
    input.pan(State::changed, {pitch() * 4.5, 0}, {}, {});
    EXPECT_EQ(normalizations, 0);
    EXPECT_DOUBLE_EQ(view.offset().x(), pitch() * 4.5);
    input.pan(State::changed, {pitch(), 0}, {}, {});
    EXPECT_EQ(normalizations, 1);
    // Not finite: ignored.
    input.pan(State::changed, {std::nan(""), 0}, {}, {});
    EXPECT_DOUBLE_EQ(view.offset().x(), pitch() * 5.5);
    // A slow end normalises and does not glide.
    input.pan(State::ended, {}, {MapInput::inertiaStartSpeed / 2, 0}, {10, 0});
    EXPECT_EQ(normalizations, 2);
    EXPECT_FALSE(input.isGliding());
    EXPECT_FALSE(input.stopGlide());
}

TEST_F(Input, AFastDragGlidesOnUntilItSlowsOrIsStopped) {
    using State = UIGestureRecognizerState;
    view.setOffset({0, 0});
    const QPointF fast(MapInput::inertiaStartSpeed * 4, 0);
    input.pan(State::ended, {}, fast, fast);
    ASSERT_TRUE(input.isGliding());
    EXPECT_EQ(normalizations, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !input.isGliding(); }, 5000));
    // It moved on, slowing, and asked for a normalisation at its end.
    EXPECT_GT(view.offset().x(), fast.x() * MapInput::inertiaInterval);
    EXPECT_GE(normalizations, 1);

    input.pan(State::ended, {}, fast, fast);
    ASSERT_TRUE(input.isGliding());
    EXPECT_TRUE(input.stopGlide());
    EXPECT_FALSE(input.isGliding());
    // A velocity that is not finite starts no glide.
    input.pan(State::ended, {}, fast, {std::nan(""), 0});
    EXPECT_FALSE(input.isGliding());
}

// The glide's path: at whole intervals the sum of one step per interval, the
// velocity decaying after each; in between, the interval's own speed.
TEST(GlidePath, MovesAtEachIntervalsSpeedUntilTheStopSpeed) {
    const double interval = MapInput::inertiaInterval;
    const double start = MapInput::inertiaStartSpeed;
    // From the start speed: five moving intervals at 166.7, 133.3, 106.7,
    // 85.3 and 68.3 points per second; the sixth speed, 54.6, is below the
    // stop speed.
    const double five =
        (start + start * 0.8 + start * 0.64 + start * 0.512 + start * 0.4096) * interval;
    struct Case {
        const char* name;
        QPointF velocity;
        double seconds;
        QPointF travel;
    };
    const Case cases[] = {
        {"nothing before the release", {start, 0}, 0, {0, 0}},
        {"half the first interval", {start, 0}, interval / 2, {start * interval / 2, 0}},
        {"one interval", {start, 0}, interval, {start * interval, 0}},
        {"into the second, slower",
         {start, 0},
         interval * 1.5,
         {start * interval * 1.5 - start * 0.2 * interval / 2, 0}},
        {"five intervals", {start, 0}, interval * 5, {five, 0}},
        {"long after: no more", {start, 0}, 10, {five, 0}},
        {"upwards and left", {0, -start}, interval * 5, {0, -five}},
        {"one axis fast keeps both moving",
         {start, 10},
         interval * 2,
         {start * 1.8 * interval, 18 * interval}},
        {"at the stop speed: still", {MapInput::inertiaStopSpeed, 0}, 1, {0, 0}},
        {"not finite: still", {std::nan(""), 0}, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPointF travel = glideTravel(c.velocity, c.seconds);
        EXPECT_NEAR(travel.x(), c.travel.x(), 1e-9);
        EXPECT_NEAR(travel.y(), c.travel.y(), 1e-9);
    }
    EXPECT_NEAR(glideDuration({start, 0}), interval * 5, 1e-12);
    EXPECT_NEAR(glideDuration({0, -start * 4}), interval * 11, 1e-12);
    EXPECT_EQ(glideDuration({MapInput::inertiaStopSpeed, 0}), 0);
    EXPECT_EQ(glideDuration({std::numeric_limits<double>::infinity(), 0}), 0);
}

TEST_F(Input, AGlideFollowsItsPathToItsEnd) {
    using State = UIGestureRecognizerState;
    view.setZoom(1.5);
    view.setOffset({0, 0});
    const QPointF fast(MapInput::inertiaStartSpeed * 4, 0);
    std::vector<double> offsets;
    QElapsedTimer clock;
    clock.start();
    input.pan(State::ended, {}, fast, fast);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (offsets.empty() || offsets.back() != view.offset().x())
                offsets.push_back(view.offset().x());
            return !input.isGliding();
        },
        5000));
    // The whole path, forwards only, ending where one step per interval
    // ends, however late the frames came; and not before the path's end.
    EXPECT_NEAR(view.offset().x(), glideTravel(fast, 10).x(), 1e-6);
    EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
    EXPECT_GE(static_cast<double>(clock.elapsed()), glideDuration(fast) * 1000 - 1);
    EXPECT_GE(normalizations, 1);
}

TEST_F(Input, TheWheelPansZoomsAndTilts) {
    struct Case {
        const char* name;
        int32_t flags, dx, dy;
        QPointF offset;
        double zoom, angle;
        bool normalizes;
    };
    const Case cases[] = {
        {"pan", 0, 10, -4, {5, -2}, 1.5, 25, true},
        {"zoom", AppEvent::flagControl, 0, 25, {0, 0}, 2.0, 25, true},
        {"tilt", AppEvent::flagAlt, 0, 8, {0, 0}, 1.5, 23, false},
        {"Shift does nothing", AppEvent::flagShift, 40, 40, {0, 0}, 1.5, 25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.setOffset({0, 0});
        view.setZoom(1.5);
        view.setAngle(25);
        normalizations = 0;
        input.wheel(wheelEvent(c.flags, c.dx, c.dy));
        EXPECT_NEAR(view.offset().x(), c.offset.x(), 1e-9);
        EXPECT_NEAR(view.offset().y(), c.offset.y(), 1e-9);
        EXPECT_NEAR(view.zoom(), c.zoom, 1e-9);
        EXPECT_NEAR(view.angle(), c.angle, 1e-9);
        EXPECT_EQ(normalizations > 0, c.normalizes);
    }
}

}  // namespace
}  // namespace vorla
