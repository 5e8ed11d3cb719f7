// The image views as views of a shown viewport: the container's structure,
// mouse taps, drags and double clicks through the view tree's raw touches,
// the views' indicator, and a live photo's motion.
#include "imageviews/CircularProgressView.h"
#include "imageviews/ImgContainerView.h"
#include "imageviews/ImgView.h"
#include "imageviews/LivePhotoView.h"

#include "platform/imagemanager/PHImageManager.h"
#include "platform/ui/MediaTime.h"
#include "platform/ui/UIViewport.h"

#include "ImageViewTestSupport.h"
#include "MediaFixtures.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vorla::test {
namespace {

// Runs the real container in a raster viewport with real image files. The left, centre and right
// photos are red, green and blue, so one grabbed pixel tells which is on screen. Gesture times
// come from now_, while waitUntil() lets real time pass.
class ContainerOnScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        manager_ = std::make_unique<PHImageManager>(PHImageManagerConfiguration{});
        recorder_ = std::make_shared<RecordingRequests>(manager_.get());
        // Installed before any asset is set, so the views' first requests already go through the
        // recorder.
        ImageViewRequests::setShared(recorder_);
        setMediaTimeSourceForTesting([this] { return now_; });
        viewport_.resize(1000, 750);
        viewport_.show();
        // Mouse events and grabs need a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewport_));
        // Fills the viewport from its origin, so the mouse points of the tests are container
        // points too.
        container_ = new ImgContainerView(QRectF(0, 0, 1000, 750));
        viewport_.rootView()->addSubview(container_);
        container_->setDelegate(&delegate_);
        const QColor colours[] = {QColor(200, 40, 40), QColor(40, 200, 40), QColor(40, 40, 200)};
        for (int i = 0; i < 3; ++i) {
            const QString path = dir_.filePath(QStringLiteral("p%1.jpg").arg(i));
            // 800 x 600 has the 4:3 shape of the container, so the fitted photo is enlarged 1.25
            // times to exactly 1000 x 750, with no margins.
            QImage image(800, 600, QImage::Format_RGB32);
            image.fill(colours[i]);
            ASSERT_TRUE(writeJpeg(path, image, 90));
            assets_.push_back(makeAsset(QStringLiteral("p%1").arg(i), path, {800, 600}));
        }
        container_->leftView->setAsset(assets_[0]);
        container_->centerView->setAsset(assets_[1]);
        container_->rightView->setAsset(assets_[2]);
        // Forces the pending layout now, so each test starts from final frames.
        container_->layoutIfNeeded();
    }
    // The clock function captures this fixture, and the recorder points to manager_. Both are
    // global settings and must go before the members do.
    void TearDown() override {
        setMediaTimeSourceForTesting({});
        ImageViewRequests::setShared(nullptr);
    }

    // Events are sent to the inner widget of the viewport, not to the viewport object itself.
    QWidget* surface() { return viewport_.viewport(); }
    void press(QPoint p) { QTest::mousePress(surface(), Qt::LeftButton, {}, p); }
    void move(QPoint p) { QTest::mouseMove(surface(), p); }
    void release(QPoint p) { QTest::mouseRelease(surface(), Qt::LeftButton, {}, p); }
    // Both clicks fall on the same now_, so no media time passes between them. A test that needs
    // two separate double clicks has to advance now_ itself.
    void doubleClick(QPoint p) {
        press(p);
        release(p);
        press(p);
        release(p);
    }
    // A double click zooms the fitted 800 x 600 photo to touchZoom 2.1 at
    // scale 1: 2.1 screen points per image pixel.
    void expectZoomedByDoubleClick() {
        ASSERT_TRUE(delegate_.calls.contains("willZoom"));
        // 800 * 2.1 is 1680 points, up from 1000 when fitted. The width is checked before the wait
        // because the frame takes its end value as the animation starts.
        EXPECT_NEAR(container_->centerView->frame().width(), 800 * 2.1, 0.01);
        // The zoom has to end before the next click. A failed ASSERT leaves only this helper; the
        // calling test goes on.
        ASSERT_TRUE(waitUntil([&] { return !container_->animationRunning; }));
    }
    // The point is used as a pixel of the grabbed image, which fits a device pixel ratio of 1.
    QColor shownAt(QPoint p) { return viewport_.grab().toImage().pixelColor(p); }

    double now_ = 100;
    QTemporaryDir dir_;
    ImageViewEnvironmentScope environment_{{1, {1000, 750}}, true};
    std::unique_ptr<PHImageManager> manager_;
    std::shared_ptr<RecordingRequests> recorder_;
    UIViewport viewport_{UIViewport::Kind::raster};
    ImgContainerView* container_ = nullptr;
    FakeDelegate delegate_;
    std::vector<PHAsset> assets_;
};

TEST_F(ContainerOnScreen, FiveImageViewsWithTheCentreInFrontAndItsPhotoOnScreen) {
    const std::vector<UIView*>& subviews = container_->subviews();
    ASSERT_EQ(subviews.size(), 5u);
    // The last subview is drawn on top, so the centre view covers its neighbours.
    EXPECT_EQ(subviews.back(), viewOf(*container_->centerView));
    for (ImgViewProtocol* side : {container_->leftView, container_->rightView, container_->topView,
                                  container_->bottomView}) {
        EXPECT_TRUE(side->isHidden());
        // 63 has all of its six low bits set; the centre view's 47 below lacks the bit of value
        // 16.
        EXPECT_EQ(side->autoresizingMask(), 63u);
    }
    // A 800 x 600 photo shown in full in a 1000 x 750 container at scale 1.
    EXPECT_EQ(container_->centerView->imgSize(), QSizeF(800, 600));
    EXPECT_EQ(container_->centerView->displayedImageSize(), QSizeF(800, 600));
    EXPECT_EQ(container_->centerView->frame(), QRectF(0, 0, 1000, 750));
    EXPECT_EQ(container_->centerView->autoresizingMask(), 47u);
    // The neighbours lie 20 points beyond the centre view, level with it.
    EXPECT_EQ(container_->rightView->center(), QPointF(1000 + 20 + 500, 375));
    const QColor shown = shownAt({500, 375});
    // JPEG loses some precision and the photo is enlarged, so the colour (40, 200, 40) is matched
    // within 12 per channel.
    EXPECT_NEAR(shown.green(), 200, 12);
    EXPECT_NEAR(shown.red(), 40, 12);
    // Each view's indicator is a hidden 36-point subview.
    auto* centre = static_cast<ImgView*>(container_->centerView);
    ASSERT_NE(centre->progressView(), nullptr);
    // A local image needs no download: the indicator stays transparent.
    EXPECT_TRUE(centre->progressView()->isHidden() || centre->progressView()->alpha() == 0);
    EXPECT_EQ(centre->progressView()->frame().size(), QSizeF(36, 36));
}

TEST_F(ContainerOnScreen, AClickIsATapConfirmedLater) {
    press({500, 375});
    release({500, 375});
    // Nothing is reported at release, since a second click could still turn this one into a double
    // click.
    EXPECT_TRUE(delegate_.calls.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return delegate_.calls.contains("toggleBars"); }));
    // Comparing the whole list also rules out a zoom or a browse from the same click.
    EXPECT_EQ(delegate_.calls, QStringList{"toggleBars"});
}

TEST_F(ContainerOnScreen, AFastDragToTheLeftBrowsesToTheNextPhoto) {
    // Taken before the drag, as the container reassigns its view pointers when it browses.
    ImgViewProtocol* next = container_->rightView;
    press({700, 375});
    // Eight moves of 50 points at 0.01 s each: 400 points in 0.08 s, or 5000 points a second. now_
    // advances before each move, so no two share a time.
    for (int x = 650; x >= 300; x -= 50) {
        now_ += 0.01;
        move({x, 375});
    }
    release({300, 375});
    ASSERT_TRUE(waitUntil([&] { return delegate_.calls.contains("didBrowse 2"); }));
    // The neighbour itself becomes the centre view, already loaded; its photo is not handed to
    // another view.
    EXPECT_EQ(container_->centerView, next);
    EXPECT_EQ(container_->centerView->frame(), QRectF(0, 0, 1000, 750));
    EXPECT_EQ(container_->subviews().back(), viewOf(*next));
    const QColor shown = shownAt({500, 375});
    EXPECT_NEAR(shown.blue(), 200, 12);
}

TEST_F(ContainerOnScreen, ADoubleClickZoomsInAndAnotherBackOut) {
    doubleClick({500, 375});
    expectZoomedByDoubleClick();
    // A second later: a new pair of clicks, not the third and fourth of one.
    now_ += 1;
    doubleClick({500, 375});
    // Needs no wait for the animation, because the frame is set when the animation starts.
    EXPECT_EQ(container_->centerView->frame(), QRectF(0, 0, 1000, 750));
}

TEST_F(ContainerOnScreen, AFrameOffByRoundingIsFittedAndADoubleClickZoomsIn) {
    // What the last step of a pinch back leaves; the view tree keeps a size
    // that close when it is set again.
    container_->centerView->setFrame({5, 4, 990, 742.5});
    // Coming from a width of 990, this is a real change and is stored, with an excess of about
    // 9e-13. The exact frame set next is too close to replace it.
    container_->centerView->setFrame({-4.5e-13, 0, 1000 + 9e-13, 750});
    container_->centerView->setFrame(container_->containerFrame());
    // Confirms that the excess is still there; with a width of exactly 1000 the rest would prove
    // nothing.
    ASSERT_NE(container_->centerView->frame().width(), 1000.0);
    // Marks the layout as due, so that the next call really lays out.
    container_->setNeedsLayout();
    container_->layoutIfNeeded();
    EXPECT_EQ(container_->centerView->autoresizingMask(), 47u);
    // Zooming in, not out, shows that the container counts the slightly too wide frame as fitted.
    doubleClick({500, 375});
    expectZoomedByDoubleClick();
}

TEST_F(ContainerOnScreen, TheIndicatorFollowsTheFrameToTheImagesCorner) {
    auto* centre = static_cast<ImgView*>(container_->centerView);
    centre->resetProgressView();
    // Setting the frame is what moves the indicator, here to (964, 714).
    centre->setFrame(QRectF(0, 0, 1000, 750));
    // The visible image fills the view: its corner less the indicator's side.
    EXPECT_EQ(centre->progressView()->center(), QPointF(1000 - 36, 750 - 36));
    centre->progressView()->setCurrentValue(0.25);
    // At full alpha the grabbed pixels show the indicator's own colours, not a blend with the
    // photo.
    centre->progressView()->setAlpha(1);
    // The wedge from the top to the right is white, the rest of the disc dark.
    const QImage shot = viewport_.grab().toImage();
    const QPointF c = centre->progressView()->center();
    // Y grows downwards, so (+6, -6) is up and to the right, inside the quarter that 0.25 fills.
    // It lies about 8.5 points from the centre, well within the radius of 18.
    EXPECT_EQ(shot.pixelColor(QPoint(int(c.x() + 6), int(c.y() - 6))), QColor(Qt::white));
    // The opposite side is unfilled. The green photo has a lightness of 120, so a value under 100
    // also shows that the disc covers it.
    EXPECT_LT(shot.pixelColor(QPoint(int(c.x() - 6), int(c.y() + 6))).lightness(), 100);
}

TEST(LivePhotoOnScreen, ALivePairShowsItsStillAndPlaysItsMotion) {
    QTemporaryDir dir;
    PhotoSpec still;
    still.width = 320;
    still.height = 240;
    ASSERT_TRUE(MediaFixtures::writeLivePhoto(dir.path(), "live", still));
    // The paths must match the names that writeLivePhoto() makes from the stem "live".
    const PHAsset asset =
        makeAsset("live", dir.filePath("live.HEIC"), {320, 240}, dir.filePath("live.MOV"));
    ImageViewEnvironmentScope environment{{1, {1000, 750}}, true};
    PHImageManager manager{PHImageManagerConfiguration{}};
    // Declared after the manager it forwards to, so it is destroyed first.
    auto recorder = std::make_shared<RecordingRequests>(&manager);
    ImageViewRequests::setShared(recorder);
    UIViewport viewport{UIViewport::Kind::raster};
    viewport.resize(640, 480);
    viewport.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewport));
    auto* view = new LivePhotoView(QRectF(0, 0, 640, 480));
    viewport.rootView()->addSubview(view);
    view->setAsset(asset);
    // Loading is asynchronous and reads both files, hence the longer limit.
    ASSERT_TRUE(waitUntil([&] { return view->livePhoto() != nullptr; }, 20000));
    EXPECT_EQ(view->displayedImageSize(), QSizeF(320, 240));
    EXPECT_FALSE(view->isUserInteractionEnabled());
    int ended = 0;
    // Set before playback starts, so no end can be missed.
    view->onPlaybackEnded = [&] { ++ended; };
    view->startPlayback(PHLivePhotoViewPlaybackStyle::full);
    // At least one frame must be drawn; an end alone would also be reported by a playback that
    // showed nothing.
    ASSERT_TRUE(waitUntil([&] { return view->playbackFramesShown() > 0; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return ended == 1; }, 20000));
    EXPECT_FALSE(view->isPlaying());
    view->startPlayback(PHLivePhotoViewPlaybackStyle::full);
    view->stopPlayback();
    // stopPlayback() reports the end before it returns, so the count is 2 without a wait, and the
    // live photo stays in the view.
    EXPECT_EQ(ended, 2);
    EXPECT_NE(view->livePhoto(), nullptr);
    ImageViewRequests::setShared(nullptr);
}

}  // namespace
}  // namespace vorla::test
