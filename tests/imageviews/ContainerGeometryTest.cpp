#include "imageviews/ContainerGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorla {
namespace {

using namespace ContainerGeometry;

void expectRect(const QRectF& got, const QRectF& want, const char* what) {
    EXPECT_NEAR(got.x(), want.x(), 1e-6) << what;
    EXPECT_NEAR(got.y(), want.y(), 1e-6) << what;
    EXPECT_NEAR(got.width(), want.width(), 1e-6) << what;
    EXPECT_NEAR(got.height(), want.height(), 1e-6) << what;
}

bool finite(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

const QRectF container(0, 0, 1000, 750);
const double scale2MaxZoom = 3.0 / 2;

TEST(ContainerGeometry, FittedCenterFrameHoldsZoomAspectSizeAndCoverage) {
    const struct {
        const char* what;
        QRectF rect;
        QSizeF imgSize;
        QRectF frame;
        unsigned mask;
    } rows[] = {
        // Five times the pixel size on a scale-2 screen: scaled by 0.3 about
        // the container's middle to zoom 1.5, then clamped.
        {"zoom 5", {-2000, -1500, 5000, 3750}, {1000, 750}, {-250, -187.5, 1500, 1125}, 45},
        // Portrait in landscape: narrowed to the image, but not below the container.
        {"portrait", container, {3000, 4000}, container, 47},
        // Panned so far right that a strip on the left is uncovered.
        {"strip on the left", {100, 0, 1500, 1125}, {1000, 750}, {0, -0, 1500, 1125}, 45},
        {"strip on the right", {-600, -100, 1500, 1125}, {1000, 750}, {-500, -100, 1500, 1125}, 45},
        // Smaller than the container after zooming out.
        {"zoomed out", {200, 150, 500, 375}, {2000, 1500}, container, 47},
        // A wide image zoomed: the frame keeps the image's aspect.
        {"wide zoomed", {-100, -100, 1400, 1400}, {2000, 1000}, {-100, 0, 1400, 750}, 45},
    };
    for (const auto& row : rows) {
        const double ratio = row.imgSize.width() / row.imgSize.height();
        const FittedFrame fitted =
            fittedCenterFrame(row.rect, row.imgSize, ratio, container, scale2MaxZoom);
        expectRect(fitted.frame, row.frame, row.what);
        EXPECT_EQ(fitted.autoresizingMask, row.mask) << row.what;
        EXPECT_LE(zoomOf(fitted.frame.size(), row.imgSize), scale2MaxZoom + 1e-9) << row.what;
    }
}

TEST(ContainerGeometry, ZeroSizesAndAnUnlaidContainerGiveNoNaN) {
    const QRectF empty(0, 0, 0, 0);
    for (QSizeF imgSize : {QSizeF(0, 0), QSizeF(0, 100), QSizeF(100, 0), QSizeF(100, 100)}) {
        for (const QRectF& c : {empty, container}) {
            for (const QRectF& rect : {empty, QRectF(0, 0, 10, 0), container}) {
                for (double ratio : {0.0, 1.0}) {
                    const FittedFrame fitted =
                        fittedCenterFrame(rect, imgSize, ratio, c, scale2MaxZoom);
                    EXPECT_TRUE(finite(fitted.frame));
                    EXPECT_TRUE(finite(fitImageSize(rect, ratio, c.size())));
                    EXPECT_TRUE(finite(doubleTapTarget(rect, c, imgSize, 1.05, {1, 1})));
                }
            }
        }
        EXPECT_EQ(zoomOf({1000, 750}, imgSize),
                  imgSize.width() > 0 && imgSize.height() > 0 ? 7.5 : 0.0);
    }
    EXPECT_EQ(verticalDragFactor(10, 0, container), 10);
    EXPECT_TRUE(chooseByExtent(container, empty, {}, {}, 0, {1000, 800}).tooSmall);
}

TEST(ContainerGeometry, AlignmentFlags) {
    const CenterAlignment all = centerAlignment(container, container);
    EXPECT_TRUE(all.left && all.right && all.top && all.bottom);
    const CenterAlignment zoomed = centerAlignment({-250, -187.5, 1500, 1125}, container);
    EXPECT_FALSE(zoomed.left || zoomed.right || zoomed.top || zoomed.bottom);
    const CenterAlignment atRightEdge = centerAlignment({-500, 0, 1500, 750}, container);
    EXPECT_FALSE(atRightEdge.left);
    EXPECT_TRUE(atRightEdge.right && atRightEdge.top && atRightEdge.bottom);
}

// A pinch back to the fitted size leaves the centre's frame off by rounding.
TEST(ContainerGeometry, RoundingNoiseCountsAsTheContainersEdges) {
    const QSizeF imgSize(1000, 750);
    const QRectF noisy[] = {
        {-4.54747e-13, -3.41061e-13, 1000 + 9.1e-13, 750 + 6.8e-13},
        {2e-12, 1e-12, 1000 - 2e-12, 750 - 1e-12},
        {-1e-9, 0, 1000 + 1e-9, 750},
    };
    for (const QRectF& f : noisy) {
        EXPECT_TRUE(containsRect(container, f)) << f.x();
        const CenterAlignment a = centerAlignment(f, container);
        EXPECT_TRUE(a.left && a.right && a.top && a.bottom) << f.x();
        const FittedFrame fitted = fittedCenterFrame(f, imgSize, 4.0 / 3, container, 1.5);
        EXPECT_EQ(fitted.frame, container) << f.x();
        EXPECT_EQ(fitted.autoresizingMask, fittedCenterMask) << f.x();
        // A double tap zooms in (1.05 / 1), not "back" to the container.
        EXPECT_NEAR(doubleTapTarget(f, container, imgSize, 1.05, {500, 375}).width(), 1050, 1e-6)
            << f.x();
    }
    // A thousandth of a point is a real zoom.
    const QRectF zoomed(-0.001, -0.00075, 1000.002, 750.0015);
    EXPECT_FALSE(containsRect(container, zoomed));
    EXPECT_FALSE(centerAlignment(zoomed, container).left);
    EXPECT_EQ(fittedCenterFrame(zoomed, imgSize, 4.0 / 3, container, 1.5).autoresizingMask,
              zoomedCenterMask);
}

TEST(ContainerGeometry, NeighboursSitBesideTheCentreLevelWithTheContainer) {
    const QRectF box(0, 0, 400, 300);
    // (520, 150) beside a 300-point centre; with its frame fitted to ratio
    // 1.5 first, (570, 150).
    const QPointF right = neighbourCenter(BorderType::right, {300, 300}, {50, 0, 300, 300}, box);
    EXPECT_NEAR(right.x(), 520, 1e-9);
    EXPECT_NEAR(right.y(), 150, 1e-9);
    const QRectF fitted = fitRatioInto(box, 1.5);
    expectRect(fitted, {0, 50.0 / 3, 400, 800.0 / 3}, "fitted");
    EXPECT_NEAR(neighbourCenter(BorderType::right, fitted.size(), {50, 0, 300, 300}, box).x(), 570,
                1e-9);
    EXPECT_NEAR(neighbourCenter(BorderType::left, {300, 300}, {50, 0, 300, 300}, box).x(),
                200 - 170 - 150, 1e-9);

    // The horizontal reference of the top and bottom neighbours.
    const struct {
        QRectF center;
        double yRef, xRef;
    } rows[] = {
        {{-100, -50, 600, 400}, 150, 200},  // both side edges outside
        {{40, 0, 600, 300}, 150, 240},      // left edge moved inside
        {{-300, 0, 600, 300}, 150, 100},    // right edge moved inside by 100
        {{50, 0, 300, 300}, 150, 200},      // not wider: its own centre
    };
    for (const auto& row : rows) {
        EXPECT_NEAR(neighbourCenter(BorderType::left, {100, 100}, row.center, box).y(), row.yRef,
                    1e-9);
        EXPECT_NEAR(neighbourCenter(BorderType::top, {100, 100}, row.center, box).x(), row.xRef,
                    1e-9);
        EXPECT_NEAR(neighbourCenter(BorderType::bottom, {100, 100}, row.center, box).y(),
                    row.center.center().y() + row.center.height() / 2 + 20 + 50, 1e-9);
    }
}

TEST(ContainerGeometry, ProgressIndicatorAtTheImagesLowerRightCorner) {
    // 36 points on a pad: its centre 36 left of and above the image's corner.
    const QPointF pad = progressViewCenter({0, 0, 360, 270}, 360.0 / 270, 36);
    EXPECT_NEAR(pad.x(), 324, 1e-9);
    EXPECT_NEAR(pad.y(), 234, 1e-9);
    // Letter-boxed: the corner of the visible image, not of the view.
    const QPointF boxed = progressViewCenter({0, 0, 400, 300}, 1.0, 22);
    EXPECT_NEAR(boxed.x(), 350 - 22, 1e-9);
    EXPECT_NEAR(boxed.y(), 300 - 22, 1e-9);
    // A zoomed centre view: held inside the safe area and above 44 points of toolbar.
    const QPointF held = centerProgressViewCenter({0, 0, 1500, 1125}, 1500.0 / 1125, 36,
                                                  {-250, -187.5}, container, 44);
    EXPECT_NEAR(held.x(), 1000 - 36 + 250, 1e-9);
    EXPECT_NEAR(held.y(), 750 - 44 - 36 + 187.5, 1e-9);
    // A fitted one well inside keeps its corner.
    const QPointF inside =
        centerProgressViewCenter({0, 0, 1000, 750}, 4.0 / 3, 36, {0, 0}, container, 0);
    EXPECT_NEAR(inside.x(), 964, 1e-9);
    EXPECT_NEAR(inside.y(), 714, 1e-9);
}

TEST(ContainerGeometry, DragSpeedsResistanceAndReleaseModes) {
    const struct {
        double speed, released;
    } speeds[] = {{-375, -300}, {-125, -100}, {1100, 800}, {-1100, -800},
                  {60, 0},      {-62.5, -50}, {0, 0}};
    for (const auto& row : speeds)
        EXPECT_DOUBLE_EQ(releaseSpeed(row.speed), row.released) << row.speed;
    // 800 points per second glide for 0.2 s and move 160 points.
    EXPECT_DOUBLE_EQ(glideDuration(800, -100), 0.2);
    EXPECT_DOUBLE_EQ(800 * glideDuration(800, 0), 160);
    EXPECT_DOUBLE_EQ(glideDuration(0, 0), 0);

    const CenterAlignment fitted{true, true, true, true};
    const CenterAlignment zoomed{false, false, true, true};
    EXPECT_EQ(releaseBrowseMode(-300, fitted), BrowseMode::animated);
    EXPECT_EQ(releaseBrowseMode(-100, fitted), BrowseMode::byExtent);
    EXPECT_EQ(releaseBrowseMode(-200, fitted), BrowseMode::byExtent);
    EXPECT_EQ(releaseBrowseMode(-300, zoomed), BrowseMode::none);
    EXPECT_EQ(releaseBrowseMode(300, fitted), BrowseMode::animated);
    EXPECT_EQ(releaseBrowseMode(300, zoomed), BrowseMode::none);
    EXPECT_EQ(releaseBrowseMode(0, zoomed), BrowseMode::byExtent);

    // Resistance: a tenth at most, none without a gap.
    EXPECT_NEAR(verticalDragFactor(30, 750, {0, 100, 1000, 750}), 30 * 350.0 / 750, 1e-9);
    EXPECT_NEAR(verticalDragFactor(30, 750, {0, 200, 1000, 750}), 3, 1e-9);
    EXPECT_NEAR(verticalDragFactor(30, 750, {0, -100, 1000, 750}), 30 * 350.0 / 750, 1e-9);
    EXPECT_EQ(verticalDragFactor(30, 750, container), 30);
}

TEST(ContainerGeometry, PinchScalesAboutThePivotAndFadesTheNeighbours) {
    const QRectF scaled = scaledAbout(container, {500, 375}, 0.5);
    expectRect(scaled, {250, 187.5, 500, 375}, "half about the middle");
    const QRectF aboutCorner = scaledAbout({100, 100, 400, 300}, {100, 100}, 2);
    expectRect(aboutCorner, {100, 100, 800, 600}, "double about the corner");
    EXPECT_DOUBLE_EQ(pinchScale(200, 100), 0.5);
    EXPECT_DOUBLE_EQ(pinchScale(150, 150), 1);  // parallel fingers
    EXPECT_DOUBLE_EQ(pinchScale(0.2, 0.5), 1);  // below a point counts as one
    EXPECT_NEAR(*neighbourAlphaForRatio(0.5), 0.64375, 1e-12);
    EXPECT_NEAR(*neighbourAlphaForRatio(0), 0.05, 1e-12);
    EXPECT_FALSE(neighbourAlphaForRatio(0.8).has_value());
    EXPECT_FALSE(neighbourAlphaForRatio(1.2).has_value());
    EXPECT_LT(0.5, exitOnShrinkFactor);
}

TEST(ContainerGeometry, DoubleTapZoomsAboutTheTouchAndBack) {
    // Scale 2: touchZoom 1.05; a 2000 x 1500 photo fitted at zoom 0.5.
    const QSizeF photo(2000, 1500);
    const QRectF middle = doubleTapTarget(container, container, photo, 1.05, {500, 375});
    expectRect(middle, {-550, -412.5, 2100, 1575}, "middle");
    EXPECT_NEAR(zoomOf(middle.size(), photo), 1.05, 1e-12);
    // Near the edge: the touched point aims at the middle, and the fitted
    // frame pulls the image back so no strip is uncovered.
    const QRectF corner = doubleTapTarget(container, container, photo, 1.05, {100, 100});
    expectRect(corner, {290, 165, 2100, 1575}, "corner target");
    const FittedFrame fitted = fittedCenterFrame(corner, photo, 4.0 / 3, container, 1.5);
    expectRect(fitted.frame, {0, 0, 2100, 1575}, "corner fitted");
    // Enlarged: back to the container.
    expectRect(doubleTapTarget(fitted.frame, container, photo, 1.05, {100, 100}), container,
               "back");
}

TEST(ContainerGeometry, ByExtentNeedsHalfTheScreen) {
    const QSizeF screen(1000, 800);
    const NeighbourFrame none;
    const struct {
        double rightEdge;
        double dx;
        BorderType target;
    } rows[] = {
        {400, 0, BorderType::right},  // reach 600 >= 500
        {500, 0, BorderType::right},  // exactly half
        {600, 0, BorderType::none},   // reach 400 < 500
        {600, -150, BorderType::right},
    };
    for (const auto& row : rows) {
        const NeighbourFrame right{true, {row.rightEdge, 0, 1000, 750}};
        const ExtentChoice choice =
            chooseByExtent(container, container, none, right, row.dx, screen);
        EXPECT_FALSE(choice.tooSmall);
        EXPECT_EQ(choice.target, row.target) << row.rightEdge << " " << row.dx;
    }
    // The left neighbour by its right edge.
    const NeighbourFrame left{true, {-400, 0, 1000, 750}};
    EXPECT_EQ(chooseByExtent(container, container, left, none, 0, screen).target, BorderType::left);
    // A neighbour without an image never counts.
    const NeighbourFrame emptyRight{false, {0, 0, 1000, 750}};
    EXPECT_EQ(chooseByExtent(container, container, none, emptyRight, 0, screen).target,
              BorderType::none);
    // Pinched below 0.6 of the container's width.
    EXPECT_TRUE(
        chooseByExtent({300, 200, 590, 442}, container, none, {true, {0, 0, 1000, 750}}, 0, screen)
            .tooSmall);
}

TEST(ContainerGeometry, SlidingBrowsePushesNeighboursOutAndCorrectsTheOffset) {
    SlotFrames frames;
    frames.center = {500, 0, 1000, 750};
    frames.left = {200, 0, 400, 300};
    frames.right = {1520, 0, 1000, 750};
    frames.top = {0, -770, 1000, 750};
    frames.bottom = {0, 770, 1000, 750};
    SlotImages images{true, true, false, false};
    const SlotFrames moved = browseAnimationFrames(frames, images, {-500, 0}, container);
    expectRect(moved.center, {0, 0, 1000, 750}, "centre");
    // Moved to -300 it would still overlap: pushed to its width left of 0.
    expectRect(moved.left, {-400, 0, 400, 300}, "left");
    expectRect(moved.right, {1020, 0, 1000, 750}, "right");
    // Only the left was pushed: the others move by the offset less its right edge (100).
    expectRect(moved.top, {-600, -770, 1000, 750}, "top");
    expectRect(moved.bottom, {-600, 770, 1000, 750}, "bottom");
    // Without an image nothing is pushed.
    const SlotFrames plain = browseAnimationFrames(frames, SlotImages{}, {-500, 0}, container);
    expectRect(plain.left, {-300, 0, 400, 300}, "left without image");
    expectRect(plain.top, {-500, -770, 1000, 750}, "top without correction");
}

}  // namespace
}  // namespace vorla
