/*
 * Drives an image container through scripted touches, a clock set by hand, fake timers and held
 * animations, then checks which photo ends in the centre, where the views lie and what the
 * delegate was told. A test feeds points to touch() and moves `now` between them, which makes the
 * speeds exact. It then fires a timer or calls finishAnimations() to let the delayed part run.
 * Animated frames and alphas can be read at their end values at once; only the clean-up waits for
 * finishAnimations(). Browsing gives the views new roles, so tests look them up by role again
 * afterwards.
 */
#include "imageviews/ContainerGeometry.h"
#include "imageviews/ImgContainerCore.h"

#include "model/Settings.h"
#include "model/ViewerSettings.h"

#include "ImageViewTestSupport.h"

#include <gtest/gtest.h>

namespace vorla::test {
namespace {

using Phase = ContainerTouch::Phase;

// A container of 1000 x 750 points on a 1000 x 800 screen of scale 2, its
// centre showing a 2000 x 1500 photo and both neighbours a photo each; the
// views' requests are held (nothing loads).
class ImgContainerCoreTest : public ::testing::Test {
  protected:
    // The recorder has to be shared and holding before the first fill(), because giving a view an
    // asset makes requests at once. The calls are cleared last, so each test sees only what its
    // own steps caused.
    void SetUp() override {
        recorder_->setHolding(true);
        ImageViewRequests::setShared(recorder_);
        container_.setDelegate(&delegate_);
        fill(BorderType::none, "centre");
        fill(BorderType::left, "left");
        fill(BorderType::right, "right");
        container_.layoutSubviews();
        delegate_.calls.clear();
    }
    // The shared requests are static state that outlives the fixture, so they are reset here;
    // otherwise this test's recorder would still be installed when the next one starts.
    void TearDown() override { ImageViewRequests::setShared(nullptr); }

    // The default photo has the container's 4:3 shape: 2000 pixels across 1000 points is a zoom of
    // 0.5 when fitted. The view is found by its present role, so after a browse the same call
    // fills whichever view now has that role.
    void fill(BorderType type, const QString& id, QSize size = {2000, 1500}) {
        container_.viewFor(type)->setAsset(makeAsset(id, "/" + id + ".jpg", size));
    }
    // Looked up on each call, since a browse puts another view in the centre. A reference kept
    // from before a browse would go on naming the old view.
    FakeImgView& center() { return container_.slot(BorderType::none); }
    QString centreId() const { return container_.centerView->asset()->localIdentifier(); }
    // A one-finger drag in steps of `step` points, 10 ms apart.
    void drag(QPointF from, QPointF step, int steps) {
        // The clock moves only before each move, so the speed is step / 0.01 s: a step of 5 points
        // gives 500 points per second. The finger lifts at the last point with no time passing,
        // which leaves the speed of the last move to decide what follows.
        container_.touch(Phase::began, {from});
        QPointF p = from;
        for (int i = 0; i < steps; ++i) {
            container_.now += 0.01;
            p += step;
            container_.touch(Phase::moved, {p});
        }
        container_.touch(Phase::ended, {p});
    }

    // Declared first because members are built in this order: the container takes its zoom limits
    // from the screen while it is constructed, so the environment must already be in place.
    ImageViewEnvironmentScope environment_{{2, {1000, 800}}};
    std::shared_ptr<RecordingRequests> recorder_ = std::make_shared<RecordingRequests>();
    FakeContainer container_;
    FakeDelegate delegate_;
    const QRectF frame_{0, 0, 1000, 750};
};

TEST_F(ImgContainerCoreTest, ConstructionOnAScale2Screen) {
    FakeContainer fresh;
    // Zoom is points of frame per pixel of photo. The fixture's photo fits at 0.5, below highZoom,
    // and a double tap takes it to touchZoom, which is 1.05 x 2000 = 2100 points wide.
    EXPECT_DOUBLE_EQ(fresh.maxZoom, 1.5);
    EXPECT_DOUBLE_EQ(fresh.touchZoom, 1.05);
    EXPECT_DOUBLE_EQ(fresh.highZoom, 0.6);
    // Added top, bottom, left, right, centre: the centre lies in front.
    ASSERT_EQ(fresh.order.size(), 5u);
    EXPECT_EQ(fresh.order.back(), fresh.centerView);
    EXPECT_EQ(fresh.order.front(), fresh.topView);
    // All five views start with the same full frame, so until a layout places the neighbours only
    // the hidden flag keeps them from covering one another.
    for (BorderType type : EnumSequence<BorderType>::allCases()) {
        EXPECT_EQ(fresh.viewFor(type)->borderType(), type);
        EXPECT_EQ(fresh.viewFor(type)->autoresizingMask(), 63u);
        EXPECT_EQ(fresh.viewFor(type)->isHidden(), type != BorderType::none);
        EXPECT_EQ(fresh.viewFor(type)->frame(), frame_);
    }
}

TEST_F(ImgContainerCoreTest, LayoutFitsTheCentreAndPlacesTheNeighbours) {
    EXPECT_EQ(center().frame(), frame_);
    EXPECT_EQ(center().autoresizingMask(), ContainerGeometry::fittedCenterMask);
    // The neighbour's near edge lies 20 points beyond the container: a centre at 1520 less half of
    // 1000 gives a left edge at 1020. The left view mirrors this about the centre.
    EXPECT_EQ(container_.slot(BorderType::right).center(), QPointF(500 + 520 + 500, 375));
    EXPECT_EQ(container_.slot(BorderType::left).center(), QPointF(500 - 520 - 500, 375));
    // The fitted photo has exactly the container's frame, so it touches all four edges at the same
    // time.
    container_.updateCenterAlignment();
    EXPECT_TRUE(container_.centerIsAlignedLeft && container_.centerIsAlignedRight &&
                container_.centerIsAlignedTop && container_.centerIsAlignedBottom);
    // Idle while a gesture runs.
    center().setFrame({-50, 0, 1000, 750});
    // With this flag set a layout must keep the shifted frame. Refitting here would pull the photo
    // back under the finger in the middle of a drag.
    container_.singleTouchAction = true;
    container_.layoutSubviews();
    EXPECT_EQ(center().frame(), QRectF(-50, 0, 1000, 750));
}

TEST_F(ImgContainerCoreTest, HighZoomLoadsTheFullResolutionOnceAndNeedsADelegate) {
    // This container has a zoom above the limit but no delegate, so the missing delegate is the
    // only thing that can hold the load back.
    FakeContainer alone;
    alone.centerView->setAsset(makeAsset("a", "/a.jpg", {2000, 1500}));
    alone.centerView->setFrame({0, 0, 1400, 1050});  // zoom 0.7 > 0.6
    alone.checkHighZoom();
    EXPECT_FALSE(alone.centerView->isHighResolution());

    center().setFrame({0, 0, 1400, 1050});
    // The requests made by fill() are dropped first, so the count of one below belongs to the zoom
    // check alone.
    recorder_->clear();
    container_.checkHighZoom();
    EXPECT_TRUE(center().isHighResolution());
    ASSERT_EQ(recorder_->requests().size(), 1u);
    EXPECT_EQ(recorder_->requests().front().targetSize, QSize(2000, 1500));
    // The frame is still above the limit, but the view is already marked as high resolution, so a
    // second check asks for nothing. Without that mark each move of a long pinch could start
    // another request.
    container_.checkHighZoom();
    EXPECT_EQ(recorder_->requests().size(), 1u);
}

TEST_F(ImgContainerCoreTest, TapDragAndTheTolerance) {
    // 5 points and lift: a tap, confirmed once by its timer.
    container_.touch(Phase::began, {{500, 400}});
    container_.touch(Phase::moved, {{505, 405}});
    container_.touch(Phase::ended, {{505, 405}});
    EXPECT_TRUE(container_.singleTapPending);
    ASSERT_EQ(container_.timers.size(), 1u);
    EXPECT_DOUBLE_EQ(container_.timers.back()->seconds, 0.3);
    container_.timers.back()->fire();
    EXPECT_EQ(delegate_.calls, QStringList{"toggleBars"});
    EXPECT_FALSE(container_.singleTapPending);

    // 6 points: a drag, the image follows sideways only.
    delegate_.calls.clear();
    container_.touch(Phase::began, {{500, 400}});
    container_.now += 0.01;
    // The finger moved 6 points right and 3 down; the frame takes the whole 6 and none of the 3.
    container_.touch(Phase::moved, {{506, 403}});
    EXPECT_TRUE(container_.touchesMoved);
    EXPECT_EQ(center().frame(), QRectF(6, 0, 1000, 750));
}

TEST_F(ImgContainerCoreTest, EachSingleTapIsConfirmedOnceEvenWhenItsTimerIsReplaced) {
    for (int i = 0; i < 2; ++i) {
        container_.touch(Phase::began, {{500, 400}});
        container_.touch(Phase::ended, {{500, 400}});
    }
    ASSERT_EQ(container_.timers.size(), 2u);
    // Both timers fire only after the second tap, when the first has already been replaced. Two
    // toggles in total mean that no tap was lost and none was counted twice.
    container_.timers[0]->fire();
    container_.timers[1]->fire();
    EXPECT_EQ(delegate_.calls, (QStringList{"toggleBars", "toggleBars"}));
    // An overlay open: the tap closes it instead.
    delegate_.calls.clear();
    delegate_.historyOverlay = true;
    container_.touch(Phase::began, {{500, 400}});
    container_.touch(Phase::ended, {{500, 400}});
    container_.timers.back()->fire();
    EXPECT_EQ(delegate_.calls, QStringList{"hideOverlays"});
}

TEST_F(ImgContainerCoreTest, SwipeDownPopsTheViewer) {
    drag({500, 300}, {0, 5}, 10);  // 500 points per second, less the resistance
    EXPECT_TRUE(container_.swipeDownInProgress);
    EXPECT_TRUE(delegate_.calls.contains("pop"));
    // Straight down, the image moved only vertically, with resistance.
    EXPECT_EQ(center().frame().x(), 0);
    EXPECT_GT(center().frame().y(), 0);
    // The finger travelled 10 x 5 = 50 points, so a smaller offset shows that the resistance was
    // applied.
    EXPECT_LT(center().frame().y(), 50);
}

TEST_F(ImgContainerCoreTest, FlicksBrowseAnimatedSlowDragsByExtent) {
    // -375 points per second, damped to -300: animated browse to the next photo.
    delegate_.onDidBrowse = [](BorderType) {};
    // Four steps of 3.75 move the finger only 15 points, so the browse is decided by speed and not
    // by distance.
    drag({600, 400}, {-3.75, 0}, 4);
    EXPECT_EQ(delegate_.calls.first(), "willBrowse");
    EXPECT_EQ(centreId(), "right");
    ASSERT_FALSE(container_.animations().empty());
    EXPECT_DOUBLE_EQ(container_.animations().back().duration, 0.25);
    EXPECT_TRUE(container_.animationRunning);
    container_.finishAnimations();
    EXPECT_FALSE(container_.animationRunning);
    EXPECT_EQ(delegate_.calls.last(), "didBrowse 2");
    // The old centre is the left neighbour now; the old left view was emptied
    // as the new right one, hidden while the views moved and shown again.
    EXPECT_EQ(container_.leftView->asset()->localIdentifier(), "centre");
    // Three views serve the row: centre becomes left, right becomes centre, and the old left is
    // reused on the far side. It has to be emptied, or the photo from two places back would appear
    // as the next one.
    EXPECT_FALSE(container_.rightView->hasImage());
    EXPECT_FALSE(container_.rightView->isHidden());
    EXPECT_EQ(center().frame(), frame_);

    // -125 damped to -100: by extent, and the neighbour is too far: a glide back.
    fill(BorderType::right, "next");
    container_.layoutSubviews();
    delegate_.calls.clear();
    // Twelve steps of 1.25 again make 15 points, the same travel as the flick above, so only the
    // lower speed can account for the different outcome.
    drag({600, 400}, {-1.25, 0}, 12);
    EXPECT_NEAR(container_.moveSpeedX, -100, 1e-6);
    EXPECT_FALSE(delegate_.calls.contains("willBrowse"));
    EXPECT_EQ(centreId(), "right");
    container_.finishAnimations();
    EXPECT_EQ(center().frame(), frame_);
    EXPECT_FALSE(container_.singleTouchAction);
}

TEST_F(ImgContainerCoreTest, AZoomedEdgeGlidesAndSettlesInsteadOfBrowsing) {
    // The right edge starts at -380 + 1400 = 1020, so 20 points of the photo are still hidden
    // there. The finger's 15 points do not use them up, and the flick is spent on the photo
    // itself.
    center().setFrame({-380, -150, 1400, 1050});
    container_.layoutSubviews();
    drag({600, 400}, {-3.75, 0}, 4);
    EXPECT_FALSE(delegate_.calls.contains("willBrowse"));
    // Speed -300 for 0.075 s: the glide, then the 0.3 s settle.
    ASSERT_GE(container_.animations().size(), 1u);
    EXPECT_NEAR(container_.animations().back().duration, 300.0 / 800 * 0.2, 1e-9);
    container_.finishAnimations();
    // Finishing the glide starts a second animation, so the last entry is now the settle and no
    // longer the glide checked above.
    EXPECT_DOUBLE_EQ(container_.animations().back().duration, 0.3);
    EXPECT_FALSE(container_.animationRunning);
    EXPECT_EQ(center().frame().right(), 1000);  // pulled back to the edge
    EXPECT_EQ(centreId(), "centre");
}

TEST_F(ImgContainerCoreTest, APinchToHalfWidthFadesTheNeighboursAndLiftingLeaves) {
    container_.touch(Phase::began, {{300, 375}, {700, 375}});
    container_.now += 0.01;
    // The fingers go from 400 to 200 points apart, a factor of 0.5, which takes the width from
    // 1000 to 500.
    container_.touch(Phase::moved, {{400, 375}, {600, 375}});
    EXPECT_NEAR(center().frame().width(), 500, 1e-9);
    EXPECT_NEAR(container_.slot(BorderType::left).alpha(), 0.64375, 1e-12);
    EXPECT_TRUE(container_.abortTouches);
    // The speed is zero after the pinch, so lifting the fingers cannot be taken for a flick; the
    // small width alone makes the viewer leave.
    EXPECT_EQ(container_.moveSpeedX, 0);
    container_.touch(Phase::ended, {{400, 375}, {600, 375}});
    EXPECT_EQ(delegate_.calls, QStringList{"pop"});
}

TEST_F(ImgContainerCoreTest, ParallelFingersNeitherZoomNorPan) {
    container_.touch(Phase::began, {{300, 375}, {700, 375}});
    // Both fingers shift by the same amount, so they stay 400 points apart while their midpoint
    // wanders by (50, 25). Neither the constant distance nor the moving midpoint may change the
    // frame.
    for (int i = 1; i <= 5; ++i) {
        container_.now += 0.01;
        container_.touch(Phase::moved,
                         {{300.0 + 10 * i, 375.0 + 5 * i}, {700.0 + 10 * i, 375.0 + 5 * i}});
    }
    EXPECT_EQ(center().frame(), frame_);
}

TEST_F(ImgContainerCoreTest, TheTouchpadPinchPivotsOnTheMousePosition) {
    // The pointer is set well away from the fingers' midpoint of (500, 375), so a zoom about the
    // wrong point would give a different origin. With factor 2 the left edge goes to 100 - 2 x 100
    // = -100.
    container_.mousePosition = {100, 100};
    container_.touch(Phase::began, {{400, 375}, {600, 375}});
    container_.now += 0.01;
    container_.touch(Phase::moved, {{300, 375}, {700, 375}});
    // Doubled about (100, 100): the point under the pointer stays.
    EXPECT_NEAR(center().frame().x(), -100, 1e-9);
    EXPECT_NEAR(center().frame().y(), -100, 1e-9);
    EXPECT_NEAR(center().frame().width(), 2000, 1e-9);
    // The first finger is placed relative to the pointer as well: half of the new distance of 400
    // to its left.
    EXPECT_EQ(container_.tap1Pos, QPointF(100 - 200, 100));
}

TEST_F(ImgContainerCoreTest, DoubleTapZoomsInAndOut) {
    // The last argument is the tap count. The first lift reports 1 and the second 2, with no timer
    // fired between them, so the single tap is still unconfirmed when the double tap arrives.
    const auto doubleTap = [&](QPointF p) {
        container_.touch(Phase::began, {p});
        container_.touch(Phase::ended, {p}, 1);
        container_.touch(Phase::began, {p});
        container_.touch(Phase::ended, {p}, 2);
    };
    doubleTap({500, 375});
    EXPECT_EQ(delegate_.calls.first(), "willZoom");
    // The tap is in the middle of the container, so the growth is shared equally: (1000 - 2100) /
    // 2 = -550.
    EXPECT_NEAR(center().frame().width(), 2100, 1e-9);
    EXPECT_NEAR(center().frame().x(), -550, 1e-9);
    EXPECT_DOUBLE_EQ(container_.animations().back().duration, 0.3);
    // Zoomed past the container: the bars go, once.
    EXPECT_TRUE(delegate_.calls.contains("toggleBars"));
    container_.finishAnimations();
    EXPECT_FALSE(container_.animationRunning);
    // 1.05 > 0.6: the full resolution is asked for.
    EXPECT_TRUE(center().isHighResolution());
    doubleTap({500, 375});
    container_.finishAnimations();
    EXPECT_EQ(center().frame(), frame_);
}

TEST_F(ImgContainerCoreTest, FullScreenOffOrBarsAlreadyHiddenLeaveTheBars) {
    const auto doubleTap = [&] {
        container_.touch(Phase::began, {{500, 375}});
        container_.touch(Phase::ended, {{500, 375}}, 1);
        container_.touch(Phase::began, {{500, 375}});
        container_.touch(Phase::ended, {{500, 375}}, 2);
        container_.finishAnimations();
    };
    ViewerSettings::setEnterFullScreenWhenZooming(false);
    doubleTap();
    // Turned on again before the later double taps, so that the last one has the hidden bars as
    // its only reason to leave them alone.
    ViewerSettings::setEnterFullScreenWhenZooming(true);
    EXPECT_FALSE(delegate_.calls.contains("toggleBars"));
    EXPECT_TRUE(container_.browsingDidBegan);
    doubleTap();  // back to the fitted frame
    delegate_.calls.clear();
    delegate_.barsHidden = true;
    doubleTap();
    EXPECT_FALSE(delegate_.calls.contains("toggleBars"));
}

TEST_F(ImgContainerCoreTest, ButtonsBrowseAtOnceAndTheLastPhotoStays) {
    container_.browsePrevious();
    EXPECT_EQ(centreId(), "left");
    EXPECT_FALSE(container_.animationRunning);
    EXPECT_EQ(delegate_.calls, (QStringList{"willBrowse", "didBrowse 1"}));
    EXPECT_TRUE(container_.animations().empty());
    // The old centre is the right neighbour; the old right view is the empty spare.
    EXPECT_EQ(container_.rightView->asset()->localIdentifier(), "centre");
    // Going back mirrors the flick: this time the old right view is emptied and becomes the left
    // one. Nothing refills it here.
    EXPECT_FALSE(container_.leftView->hasImage());

    delegate_.calls.clear();
    container_.browseNext();
    container_.browseNext();  // no photo after "centre" now
    EXPECT_EQ(centreId(), "centre");
    EXPECT_EQ(delegate_.calls, (QStringList{"willBrowse", "didBrowse 2"}));
}

TEST_F(ImgContainerCoreTest, ByExtentAtFourAndSixHundredPointsAndBelowSixTenths) {
    container_.touch(Phase::began, {{500, 375}});
    // The neighbour's left edge is set by hand in place of a drag. At 400 it covers 600 of the
    // 1000 points and wins; at 600 further down it covers 400 and does not.
    container_.slot(BorderType::right).setFrame({400, 0, 1000, 750});
    EXPECT_TRUE(container_.browse(BrowseMode::byExtent, 0, 0));
    EXPECT_EQ(centreId(), "right");
    container_.finishAnimations();

    fill(BorderType::right, "far");
    container_.layoutSubviews();
    container_.slot(BorderType::right).setFrame({600, 0, 1000, 750});
    EXPECT_FALSE(container_.browse(BrowseMode::byExtent, 0, 0));

    // Pinched below 0.6 of the width: never, and a slideshow goes on.
    container_.startSlideshow();
    container_.centerView->setFrame({250, 190, 590, 442});
    // The neighbour covers the whole container, which would be more than enough by extent. Only
    // the centre's width, 590 / 1000 = 0.59, can refuse the browse.
    container_.slot(BorderType::right).setFrame({0, 0, 1000, 750});
    EXPECT_FALSE(container_.browse(BrowseMode::byExtent, 0, 0));
    EXPECT_NE(container_.slideshowTimer, nullptr);
}

TEST_F(ImgContainerCoreTest, SlideshowCrossFadesEachTickAndEndsAtTheLastPhoto) {
    Settings::slideshowTime.set(2.5);
    // Counts the browses so that only the first refills the right view. After "third" the row is
    // therefore empty, which the last tick needs.
    int next = 0;
    delegate_.onDidBrowse = [&](BorderType) {
        // The viewer refills the far view, as it does after every browse.
        if (next++ == 0) {
            fill(BorderType::right, "third");
            container_.placeNeighbourViews();
        }
    };
    container_.startSlideshow();
    ASSERT_NE(container_.slideshowTimer, nullptr);
    EXPECT_TRUE(container_.moveAndEndTouchBlocking);
    FakeTimer* timer = container_.timers.back();
    EXPECT_DOUBLE_EQ(timer->seconds, 2.5);
    EXPECT_TRUE(timer->repeats);

    timer->fire();
    EXPECT_EQ(centreId(), "right");
    EXPECT_DOUBLE_EQ(container_.animations().back().duration, 0.6);
    // The photo left behind fades out in front, the new centre fills the container.
    EXPECT_EQ(container_.leftView->alpha(), 0);
    EXPECT_EQ(container_.order.back(), container_.leftView);
    EXPECT_EQ(center().frame(), frame_);
    // The clean-up matters because the faded view stays in use as the left neighbour: its alpha
    // returns to 1 and the centre comes to the front again.
    container_.finishAnimations();
    EXPECT_EQ(container_.leftView->alpha(), 1);
    EXPECT_EQ(container_.leftView->borderType(), BorderType::left);
    EXPECT_EQ(container_.order.back(), container_.centerView);

    timer->fire();
    container_.finishAnimations();
    EXPECT_EQ(centreId(), "third");
    timer->fire();  // nothing after "third"
    EXPECT_EQ(container_.slideshowTimer, nullptr);
    EXPECT_EQ(delegate_.calls.last(), "stopSlideshow");
}

TEST_F(ImgContainerCoreTest, ATouchDuringAFadeStillEndsTheFadeItBegan) {
    container_.startSlideshow();
    container_.timers.back()->fire();
    ASSERT_EQ(container_.leftView->alpha(), 0);
    // The touch stops the slideshow while the photos fade.
    container_.touch(Phase::began, {{500, 375}});
    ASSERT_EQ(container_.slideshowTimer, nullptr);
    // The fade's completion must not depend on the slideshow still running. If it did, the left
    // view would keep alpha 0 and be invisible when the user went back to it.
    container_.finishAnimations();
    EXPECT_EQ(container_.leftView->alpha(), 1);
    EXPECT_EQ(container_.leftView->borderType(), BorderType::left);
}

TEST_F(ImgContainerCoreTest, ATouchDuringASlideshowOnlyStopsIt) {
    container_.startSlideshow();
    container_.touch(Phase::began, {{500, 375}});
    EXPECT_EQ(container_.slideshowTimer, nullptr);
    EXPECT_EQ(delegate_.calls, QStringList{"stopSlideshow"});
    // A move of 200 points would normally drag the photo. The rest of the touch that stopped the
    // slideshow is ignored until the finger lifts.
    container_.touch(Phase::moved, {{300, 375}});
    container_.touch(Phase::ended, {{300, 375}});
    EXPECT_EQ(center().frame(), frame_);
    EXPECT_EQ(delegate_.calls, QStringList{"stopSlideshow"});
    // The next touch works normally.
    container_.touch(Phase::began, {{500, 375}});
    container_.now += 0.01;
    container_.touch(Phase::moved, {{480, 375}});
    EXPECT_EQ(center().frame().x(), -20);
}

TEST_F(ImgContainerCoreTest, AZoomedStartRefitsTheCentreFirst) {
    center().setFrame({-200, -150, 1400, 1050});
    container_.startSlideshow();
    // Only the refit has been started at this point; the running timer is checked once that
    // animation has finished.
    ASSERT_EQ(container_.animations().size(), 1u);
    EXPECT_DOUBLE_EQ(container_.animations().back().duration, 0.3);
    EXPECT_EQ(center().frame(), frame_);
    container_.finishAnimations();
    EXPECT_NE(container_.slideshowTimer, nullptr);
}

TEST_F(ImgContainerCoreTest, DestroyingTheContainerEndsTheSlideshowAndLateCompletions) {
    auto container = std::make_unique<FakeContainer>();
    container->setDelegate(&delegate_);
    container->startSlideshow();
    FakeTimer* timer = container->timers.back();
    EXPECT_TRUE(timer->isValid());
    container.reset();  // the timer goes with it
    // A delegate that is gone is skipped.
    FakeContainer other;
    {
        // The container does not keep its delegate alive. It must notice when the object goes,
        // since a plain stored pointer would still look valid after this scope.
        FakeDelegate shortLived;
        other.setDelegate(&shortLived);
        EXPECT_EQ(other.delegate(), &shortLived);
    }
    EXPECT_EQ(other.delegate(), nullptr);
    other.touch(Phase::began, {{500, 375}});
    other.touch(Phase::ended, {{500, 375}});
    other.timers.back()->fire();  // no delegate: nothing happens
}

}  // namespace
}  // namespace vorla::test
