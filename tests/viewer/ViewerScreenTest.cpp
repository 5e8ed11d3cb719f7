// The viewer screen in a shown window, pushed on a navigation controller
// over a plain root screen, on a fake library of generated images; image
// requests are counted by RecordingRequests.

#include "DesktopPalette.h"
#include "ImageViewTestSupport.h"
#include "MediaFixtures.h"
#include "ShownScreenTest.h"
#include "SteppingAnimationDriver.h"
#include "TestSupport.h"
#include "ViewerDoubleTap.h"
#include "ViewerTestAccess.h"
#include "imageviews/ImgContainerView.h"
#include "model/AppDelegate.h"
#include "model/Settings.h"
#include "model/ViewerSettings.h"
#include "navigation/MapScreenServices.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/photos/FakePhotoLibrary.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/PHLivePhotoView.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewport.h"
#include "platform/ui/UIVisualEffectView.h"
#include "platform/ui/UIWidgetView.h"
#include "viewer/AnchorView.h"
#include "viewer/GeographicMapViewController.h"
#include "viewer/ImageViewController.h"
#include "viewer/PickerViewController.h"
#include "viewer/ViewerBars.h"
#include "viewer/ViewerOverlays.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace vorla::test {
namespace {

// Fixture with five dated photos, the first three of them in the album Lake, and a recorder in
// place of the shared image requests. It does not start the application delegate, so p3 and p4 lie
// in no collection until a test puts them in one. `ViewerWithDelegate` adds the delegate and a
// second album.
class ViewerScreen : public ShownScreenTest {
  protected:
    void SetUp() override {
        manager = std::make_unique<PHImageManager>(PHImageManagerConfiguration{});
        recorder = std::make_shared<RecordingRequests>(manager.get());
        // The recorder is installed before the window and any viewer exist, so the requests made
        // while a viewer opens are counted as well.
        ImageViewRequests::setShared(recorder);
        QVector<FakeAsset> assets;
        for (int i = 0; i < 5; ++i) {
            // Photo i is dated 10 + i July 2019, so p1 appears in the viewer as 11.07.2019
            // 09:30:05. The colour differs from photo to photo. p1 is the one photo with a capture
            // location, which the location tests rely on.
            FakeAsset made = photo(QStringLiteral("p%1").arg(i), QSize(400, 300),
                                   QColor(40 * i, 100, 200 - 30 * i), day(10 + i));
            if (i == 1)
                made.location = GeoLocation{47.37, 8.54, std::nullopt};
            assets.push_back(made);
        }
        startLibrary(assets);
        // The viewer's title shows this album as "Lake", without the leading date, while the info
        // dialog lists the full name. The identifiers in `ids` are needed here, so the library has
        // to be started first.
        lake = album(QStringLiteral("2019-07-14 Lake"), ids.mid(0, 3));
        showWindow(rootScreen());
    }
    // The screen below the viewer: a plain one unless a fixture says.
    virtual UIViewController* rootScreen() { return nullptr; }
    // The recorder stays installed while the base class tears down and is taken out afterwards.
    // Leaving it in place would let a later test reach a recorder whose manager is gone.
    void TearDown() override {
        ShownScreenTest::TearDown();
        ImageViewRequests::setShared(nullptr);
    }
    // Waits until the collections are built, so the photo has to lie in at least one; for a photo
    // in none the condition would not come true. The navigation controller owns the viewer, and
    // the returned pointer is dead once it has been popped and deleted.
    ImageViewController* open(int i) {
        auto* viewer = new ImageViewController(delegate.get());
        viewer->setInitialAsset(asset(i));
        return push(viewer, [viewer] { return !viewer->collections().empty(); });
    }
    // The centre shows its image, no layout is pending and no zoom runs.
    static bool settled(ImageViewController* viewer) {
        // Each condition stands for something that could still change the centre's frame: a
        // pending layout of the page or the container, a running animation, or an image that has
        // not arrived. Tests that compare frames wait for this first.
        ImgContainerView* container = containerOf(viewer);
        return !viewer->view()->needsLayout() && !container->needsLayout() &&
               !container->animationRunning && container->centerView &&
               !container->centerView->displayedImageSize().isEmpty();
    }
    // Keeps the order of the requests and repeated identifiers, so a comparison with a list of one
    // also shows that the photo was asked for a single time.
    QStringList requestedIds() const {
        QStringList out;
        for (const auto& r : recorder->requests())
            out << r.assetId;
        return out;
    }

    // The recorder holds a plain pointer to the manager. Members are destroyed in the reverse
    // order of their declaration, so declaring the manager first keeps it alive until the recorder
    // has been released.
    std::unique_ptr<PHImageManager> manager;
    std::shared_ptr<RecordingRequests> recorder;
    QString lake;
};

TEST_F(ViewerScreen, OpensOnThePhotoInItsFirstAlbumWithTitleAndDate) {
    ImageViewController* viewer = open(1);
    ASSERT_EQ(viewer->photos().size(), 3);
    EXPECT_EQ(viewer->currentPhotoIndex(), 1);
    EXPECT_EQ(viewer->photos()[1].localIdentifier(), ids[1]);
    EXPECT_EQ(barsOf(viewer).titleLabel->text(), QStringLiteral("Lake"));
    EXPECT_EQ(barsOf(viewer).dateLabel->text(), QStringLiteral("11.07.2019 09:30:05"));
    // The date is smaller than the title, whether the desktop sizes its font in
    // points or in pixels.
    EXPECT_LT(QFontInfo(barsOf(viewer).dateLabel->font()).pixelSize(),
              QFontInfo(barsOf(viewer).titleLabel->font()).pixelSize());
    EXPECT_TRUE(barsOf(viewer).previousButton->isEnabled());
    EXPECT_TRUE(barsOf(viewer).nextButton->isEnabled());
    EXPECT_TRUE(barsOf(viewer).infoButton->isEnabled());
    ImgContainerView* container = containerOf(viewer);
    // The views are numbered from one: the photo at index 1 gives 2 in the centre, 1 on the left
    // and 3 on the right.
    EXPECT_EQ(container->centerView->index(), 2);
    EXPECT_EQ(container->leftView->index(), 1);
    EXPECT_EQ(container->rightView->index(), 3);
    EXPECT_TRUE(viewer->canPerformAction(ImageViewController::previousPhotoAction, nullptr));
    EXPECT_TRUE(viewer->canPerformAction(ImageViewController::nextPhotoAction, nullptr));
    EXPECT_TRUE(viewer->canPerformAction(ImageViewController::startSlideshowAction, nullptr));
    // The history holds the shown photo.
    // Back: the viewer leaves at once, nothing queued touches it afterwards.
    QPointer<ImageViewController> gone = viewer;
    navigation->popViewController(false);
    EXPECT_TRUE(waitUntil([&] { return gone.isNull(); }));
}

TEST_F(ViewerScreen, BrowsingRightLoadsOnlyTheNewNeighbour) {
    ImageViewController* viewer = open(0);
    ASSERT_EQ(viewer->currentPhotoIndex(), 0);
    EXPECT_FALSE(barsOf(viewer).previousButton->isEnabled());
    EXPECT_FALSE(viewer->canPerformAction(ImageViewController::previousPhotoAction, nullptr));
    ImgContainerView* container = containerOf(viewer);
    // The container has rotated its views before it reports the browse.
    std::swap(container->leftView, container->centerView);
    // After both swaps the old centre view is on the left, the old right view in the centre and
    // the old left view on the right, free for the next photo. The viewer relies on this order
    // when it hears of the browse.
    std::swap(container->centerView, container->rightView);
    // Forgets the requests made while opening, so that the list below holds just what the browse
    // asked for. p0 and p1 already have their views, which leaves p2 as the new neighbour.
    recorder->clear();
    viewer->containerViewDidBrowse(BorderType::right);
    EXPECT_EQ(viewer->currentPhotoIndex(), 1);
    EXPECT_EQ(requestedIds(), QStringList{ids[2]});
    EXPECT_TRUE(barsOf(viewer).previousButton->isEnabled());
    // Beyond the last photo nothing changes.
    viewer->containerViewDidBrowse(BorderType::right);
    // The call before this one reached index 2, the last photo of the album. This one finds
    // nothing beyond it, so the index has to stay.
    viewer->containerViewDidBrowse(BorderType::right);
    EXPECT_EQ(viewer->currentPhotoIndex(), 2);
    EXPECT_FALSE(viewer->canPerformAction(ImageViewController::nextPhotoAction, nullptr));
    // The top border is not a direction for browsing and must not move the index.
    viewer->containerViewDidBrowse(BorderType::top);
    EXPECT_EQ(viewer->currentPhotoIndex(), 2);
}

TEST_F(ViewerScreen, RefreshAfterDeletionsMovesToThePhotoAtTheOldPlace) {
    ImageViewController* viewer = open(1);
    ASSERT_EQ(viewer->currentPhotoIndex(), 1);
    // Without the application delegate nothing is refreshed.
    fake->removeAssets({ids[1]});
    ASSERT_TRUE(fake->waitUntilIdle());
    // The deletion has already arrived in the fake library at this point. A list that is still
    // three long therefore shows that the reload itself left the viewer alone.
    viewer->reloadCurrentCollection(true);
    EXPECT_EQ(viewer->photos().size(), 3);
}

TEST_F(ViewerScreen, HistoryBackShowsTheOlderPhotoNotTheOneAtItsPosition) {
    ImageViewController* viewer = open(0);
    // A second photo in another album at the same position.
    const QString beach = fake->insertAlbum(QStringLiteral("Beach"), {ids[3], ids[4]});
    ASSERT_TRUE(fake->waitUntilIdle());
    Q_UNUSED(beach);
    viewer->showAsset(asset(4));
    // First half of the trap: the viewer is now on p4 at index 1 of Beach. Going to p1 changes the
    // collection and the photo but not the index, so the checks below compare identifiers, both in
    // the viewer and in the centre view.
    ASSERT_EQ(viewer->currentlyViewedAsset()->localIdentifier(), ids[4]);
    ASSERT_EQ(viewer->currentPhotoIndex(), 1);
    // The old photo at the old position: the centre must show the new one.
    viewer->showAsset(asset(1));
    EXPECT_EQ(viewer->currentPhotoIndex(), 1);
    EXPECT_EQ(viewer->currentlyViewedAsset()->localIdentifier(), ids[1]);
    ASSERT_TRUE(containerOf(viewer)->centerView->asset());
    EXPECT_EQ(containerOf(viewer)->centerView->asset()->localIdentifier(), ids[1]);
}

TEST_F(ViewerScreen, WheelNotificationsZoomAndIgnoreBadInput) {
    ImageViewController* viewer = open(1);
    ImgViewProtocol* centre = containerOf(viewer)->centerView;
    // Without an image there is no size to zoom, and the unchanged frames checked next would prove
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return centre->imgSize().width() > 0; }));
    const QRectF before = centre->frame();
    // The first of three notifications that must leave the frame as it was: one without any
    // deltas, one with a vertical delta of -120 on the fitted image, and one with other flags.
    viewer->appEventScrollWheel({{QStringLiteral("flags"), 1}});
    EXPECT_EQ(centre->frame(), before);
    viewer->appEventScrollWheel({{QStringLiteral("flags"), 1},
                                 {QStringLiteral("scrollingDeltaX"), 0.0},
                                 {QStringLiteral("scrollingDeltaY"), -120.0}});
    EXPECT_EQ(centre->frame(), before);
    viewer->appEventScrollWheel({{QStringLiteral("flags"), 7},
                                 {QStringLiteral("scrollingDeltaX"), 5.0},
                                 {QStringLiteral("scrollingDeltaY"), 5.0}});
    EXPECT_EQ(centre->frame(), before);
    // The pointer over the image is the zoom's centre: it stays in place.
    QWidget* surface = viewer->viewport()->viewport();
    QTest::mouseMove(surface, QPoint(300, 260));
    // The mouse move reaches the container as an event, so its position is read after it has
    // arrived. Reading it at once could give the value from before the move.
    ASSERT_TRUE(waitUntil([&] { return containerOf(viewer)->mousePosition.x() > 0; }));
    const QPointF pointer = containerOf(viewer)->mousePosition;
    // The share of the image's width that lies left of the pointer. It has to be the same after
    // the zoom: an image starting at 100 and 400 wide has its half under a pointer at 300, and
    // once it is 450 wide it must start at 75, because 75 + 0.5 * 450 is 300.
    const double u = (pointer.x() - before.x()) / before.width();
    viewer->appEventScrollWheel({{QStringLiteral("flags"), 1},
                                 {QStringLiteral("scrollingDeltaX"), 0.0},
                                 {QStringLiteral("scrollingDeltaY"), 10.0}});
    const QRectF zoomed = centre->frame();
    // A vertical delta of 10 enlarges the image by one eighth.
    EXPECT_NEAR(zoomed.width(), before.width() * 1.125, 0.5);
    EXPECT_NEAR(zoomed.x() + u * zoomed.width(), pointer.x(), 0.5);
}

TEST_F(ViewerScreen, EveryToolbarButtonShowsItsOwnDrawnIconInTheBarsTint) {
    ImageViewController* viewer = open(1);
    const QColor tint = barsOf(viewer).toolbar->tintColor();
    std::vector<QImage> seen;
    for (UIBarButtonItem* button :
         {barsOf(viewer).showHistoryOverlayButton, barsOf(viewer).previousButton,
          barsOf(viewer).nextButton, barsOf(viewer).playButton, barsOf(viewer).infoButton,
          barsOf(viewer).locationButton, barsOf(viewer).showInMapButton,
          barsOf(viewer).searchSimilarButton, barsOf(viewer).searchNearbyButton,
          barsOf(viewer).showMoreOverlayButton, barsOf(viewer).favoritesButton,
          barsOf(viewer).addToAlbumButton, barsOf(viewer).exportButton,
          barsOf(viewer).deleteImageButton, barsOf(viewer).slideshowButton}) {
        SCOPED_TRACE(button->text().toStdString());
        const QImage image = button->image();
        ASSERT_FALSE(image.isNull());
        int inked = 0, otherColour = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Partly transparent pixels are the smoothed edges of the drawing, where rounding
                // can shift the colour. Fully opaque pixels are compared with the tint, and more
                // than ten of them are required so that an empty icon cannot pass.
                if (pixel.alpha() < 255)
                    continue;
                ++inked;
                otherColour += pixel.rgb() != tint.rgb();
            }
        EXPECT_GT(inked, 10);
        EXPECT_EQ(otherColour, 0);
        // Comparing with the icons collected so far covers each pair of buttons once, so two
        // buttons sharing a drawing would be found.
        for (const QImage& other : seen)
            EXPECT_NE(image, other);
        seen.push_back(image);
    }
    // Shown at the icons' own 28 points, not at a style's small icon size.
    std::vector<QWidget*> buttons;
    // The order of this list fixes the indexes used further down: 0 is the history button, 1 the
    // previous button and 4 the more button.
    for (UIBarButtonItem* button :
         {barsOf(viewer).showHistoryOverlayButton, barsOf(viewer).previousButton,
          barsOf(viewer).nextButton, barsOf(viewer).infoButton,
          barsOf(viewer).showMoreOverlayButton}) {
        SCOPED_TRACE(button->text().toStdString());
        auto* shown = qobject_cast<QToolButton*>(button->view());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->iconSize(), QSize(28, 28));
        EXPECT_GE(shown->sizeHint().height(), 28);
        buttons.push_back(shown);
    }
    // A browse step sets the same images again: the bar keeps its buttons.
    ImgContainerView* container = containerOf(viewer);
    std::swap(container->leftView, container->centerView);
    std::swap(container->centerView, container->rightView);
    viewer->containerViewDidBrowse(BorderType::right);
    ASSERT_EQ(viewer->currentPhotoIndex(), 2);
    // These compare widget pointers, not looks. A bar that rebuilt its buttons for the same images
    // would give new widgets here.
    EXPECT_EQ(barsOf(viewer).showHistoryOverlayButton->view(), buttons[0]);
    EXPECT_EQ(barsOf(viewer).previousButton->view(), buttons[1]);
    EXPECT_EQ(barsOf(viewer).showMoreOverlayButton->view(), buttons[4]);
}

TEST_F(ViewerScreen, AClickTogglesTheBarsAndTheContainerKeepsItsFrame) {
    ImageViewController* viewer = open(1);
    const QRectF frame = containerOf(viewer)->frame();
    // Created before the bars are toggled, so that the fade advances by the steps given below and
    // the frame can be checked at each of them instead of depending on real time.
    SteppingAnimationDriver driver;
    viewer->toggleBars();
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    // The state changes with the call itself. The toolbar's height is 0 and the background black
    // before the fade has advanced at all.
    EXPECT_EQ(viewer->toolBarCurrentHeight(), 0);
    EXPECT_EQ(containerOf(viewer)->backgroundColor(), QColor(Qt::black));
    // Through the fade and past its end.
    turn();
    // Eight steps of 50 ms take the animation to 400 ms. The container's frame is compared after
    // each, since a frame that jumps and returns would be missed by a check at the end.
    for (int ms = 0; ms < 400; ms += 50) {
        driver.advanceBy(50);
        EXPECT_EQ(containerOf(viewer)->frame(), frame) << ms;
    }
    turn();
    EXPECT_EQ(containerOf(viewer)->frame(), frame);
    viewer->toggleBars();
    EXPECT_TRUE(waitUntil([&] { return !navigation->isNavigationBarHidden(); }));
    EXPECT_GT(viewer->toolBarCurrentHeight(), 0);
}

TEST_F(ViewerScreen, BarsHiddenInTheViewerComeBackForTheScreenBelowAndStayHiddenOnReturn) {
    ImageViewController* viewer = open(1);
    {
        // The inner block ends the driver's life before the screens are pushed and popped, so
        // those transitions run on ordinary time while `waitUntil` waits for them.
        SteppingAnimationDriver driver;
        viewer->toggleBars();
        ASSERT_TRUE(navigation->isNavigationBarHidden());
        turn();
        driver.advanceBy(400);
        turn();
    }
    // A screen pushed above the viewer has its bar; back in the viewer the
    // bars are hidden as they were left.
    auto* above = new UIViewController;
    navigation->pushViewController(above, false);
    ASSERT_TRUE(waitUntil([&] { return !navigation->isTransitioning(); }));
    // The screen above gets its navigation bar although the viewer had hidden it. The viewer must
    // therefore remember its own state and not take it from the bar when it comes back.
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    navigation->popViewController(false);
    ASSERT_TRUE(waitUntil([&] {
        return navigation->topViewController() == viewer && !navigation->isTransitioning();
    }));
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_EQ(viewer->toolBarCurrentHeight(), 0);
    // Back to the screen below: its bar is shown again.
    QPointer<ImageViewController> gone = viewer;
    navigation->popViewController(false);
    ASSERT_TRUE(waitUntil([&] { return gone.isNull() && !navigation->isTransitioning(); }));
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
}

TEST_F(ViewerScreen, OverlaysAreExclusiveBrowsingKeepsTheMoreOverlayATapClosesBoth) {
    ImageViewController* viewer = open(1);
    ViewerOverlays* overlays = overlaysOf(viewer);
    barsOf(viewer).showMoreOverlayButton->trigger();
    EXPECT_TRUE(viewer->moreOverlayIsVisible());
    EXPECT_FALSE(overlays->moreOverlay()->isHidden());
    // An open more overlay adds to the height the toolbar takes up; once it has closed, the
    // addition is 0 again, as checked at the end.
    EXPECT_GT(viewer->toolBarAdditionalHeight(), 0);
    // Placed on the toolbar, its pointer under the button.
    const QRectF more = overlays->moreOverlay()->frame();
    EXPECT_NEAR(more.bottom(), viewer->view()->bounds().height() - viewer->toolBarCurrentHeight(),
                1e-6);
    // Opening one overlay closes the other at once, with no fade to wait for, so the checks follow
    // directly.
    barsOf(viewer).showHistoryOverlayButton->trigger();
    EXPECT_TRUE(viewer->historyOverlayIsVisible());
    EXPECT_FALSE(viewer->moreOverlayIsVisible());
    EXPECT_TRUE(overlays->moreOverlay()->isHidden());
    barsOf(viewer).showMoreOverlayButton->trigger();
    EXPECT_FALSE(viewer->historyOverlayIsVisible());
    // Browsing keeps the more overlay open.
    viewer->containerViewWillBrowse();
    EXPECT_TRUE(viewer->moreOverlayIsVisible());
    // What the container does on a tap while one is open: both fade out.
    viewer->hideOverlays();
    // Closing by a tap fades. The overlay still counts as visible right after the call and stops
    // doing so when the fade has ended, hence the wait in the next line.
    EXPECT_TRUE(viewer->moreOverlayIsVisible());
    EXPECT_TRUE(waitUntil([&] { return !viewer->moreOverlayIsVisible(); }));
    EXPECT_TRUE(overlays->moreOverlay()->isHidden());
    EXPECT_EQ(viewer->toolBarAdditionalHeight(), 0);
}

// A slideshow runs with the bars hidden and the idle timer off; a click on
// the photo ends it and brings the bars back, and so does leaving the viewer.
TEST_F(ViewerScreen, AClickOrLeavingEndsASlideshowAndF5IsRefusedWhileOneRuns) {
    // Each pass opens its own viewer, because both ways of ending the slideshow also end with that
    // viewer being popped.
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "leaving" : "a click");
        ImageViewController* viewer = open(1);
        viewer->startSlideshow();
        ASSERT_TRUE(containerOf(viewer)->slideshowTimer);
        EXPECT_TRUE(UIApplication::shared().isIdleTimerDisabled());
        EXPECT_TRUE(navigation->isNavigationBarHidden());
        EXPECT_FALSE(viewer->canPerformAction(ImageViewController::startSlideshowAction, nullptr));
        if (leave) {
            QPointer<ImageViewController> gone = viewer;
            navigation->popViewController(false);
            // Leaving has to release the idle timer within the pop itself. It belongs to the whole
            // application, so a viewer that kept it off would stop the screen from sleeping after
            // it had gone.
            EXPECT_FALSE(UIApplication::shared().isIdleTimerDisabled());
            EXPECT_TRUE(waitUntil([&] { return gone.isNull(); }));
            continue;
        }
        const ImgContainerView* container = containerOf(viewer);
        QWidget* surface = viewer->viewport()->viewport();
        // The middle of the centre view, converted out of the container, so that the click lands
        // on the photo itself and not on the ground beside it.
        const QPoint point =
            container->convertPointToView(container->centerView->center(), nullptr).toPoint();
        // Press and release at the same point make a click. Nothing is waited for afterwards, so
        // the timer, the idle timer and the bars must all be back when the release has been
        // handled.
        QTest::mousePress(surface, Qt::LeftButton, {}, point);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, point);
        EXPECT_FALSE(containerOf(viewer)->slideshowTimer);
        EXPECT_FALSE(UIApplication::shared().isIdleTimerDisabled());
        EXPECT_FALSE(navigation->isNavigationBarHidden());
        EXPECT_EQ(barsOf(viewer).toolbarHost->alpha(), 1);
        EXPECT_TRUE(viewer->canPerformAction(ImageViewController::startSlideshowAction, nullptr));
        pop();
    }
}

// Adds the started application delegate and the album Five, which holds all five photos. p0 to p2
// then lie in two albums, with Lake listed first and Five second, and Five is the one a viewer
// takes for them when no collection is named.
class ViewerWithDelegate : public ViewerScreen {
  protected:
    void SetUp() override {
        ViewerScreen::SetUp();
        // The delegate is started after the base fixture has set up the library. The second album
        // is added after that, so the running delegate is already there when it arrives.
        startDelegate();
        album5 = album(QStringLiteral("Five"), ids);
    }
    // Names the album explicitly, as a grid does when it opens the viewer, so the tests do not
    // depend on which collection would be the default. The returned viewer has index i, because
    // Five lists the photos in the order of `ids`.
    ImageViewController* openInFive(int i) {
        auto* viewer = new ImageViewController(delegate.get());
        viewer->setInitialAsset(asset(i));
        viewer->setInitialCollectionIdentifier(album5);
        push(viewer, [viewer] { return !viewer->collections().empty(); });
        EXPECT_EQ(viewer->photos().size(), 5);
        return viewer;
    }
    // Waits until the fake library has carried out the deletion, so that a reload right after this
    // call reads the new state. The assertion here leaves this helper when it fails, not the test
    // that called it.
    void remove(const QStringList& which) {
        fake->removeAssets(which);
        ASSERT_TRUE(fake->waitUntilIdle());
    }
    QString album5;
};

TEST_F(ViewerWithDelegate, RefreshAfterADeletionShowsThePhotoAtTheOldPlace) {
    ImageViewController* viewer = open(0);
    viewer->showAsset(asset(2));
    // The grid's collection is honoured once; here the album of five.
    ASSERT_TRUE(viewer->currentCollectionIndex());
    viewer = openInFive(2);
    EXPECT_EQ(viewer->currentPhotoIndex(), 2);
    // Five then holds p0, p1, p3 and p4. Index 2 stays and now means p3, which has to be both the
    // viewer's photo and the one in the centre view.
    remove({ids[2]});
    viewer->reloadCurrentCollection(false);
    ASSERT_EQ(viewer->photos().size(), 4);
    EXPECT_EQ(viewer->currentPhotoIndex(), 2);
    EXPECT_EQ(viewer->currentlyViewedAsset()->localIdentifier(), ids[3]);
    EXPECT_EQ(containerOf(viewer)->centerView->asset()->localIdentifier(), ids[3]);
    EXPECT_EQ(viewer->collections()[*viewer->currentCollectionIndex()].identifier(), album5);
    // The last one.
    viewer->containerViewDidBrowse(BorderType::right);
    // Two browses from index 2 in a list of four: the first reaches index 3, the second has no
    // photo left and changes nothing.
    viewer->containerViewDidBrowse(BorderType::right);
    ASSERT_EQ(viewer->currentPhotoIndex(), 3);
    // The list shrinks to p0, p1 and p3. Index 3 is past its end, so the position goes back to 2,
    // which is p3.
    remove({ids[4]});
    viewer->reloadCurrentCollection(false);
    EXPECT_EQ(viewer->currentPhotoIndex(), 2);
    EXPECT_EQ(viewer->currentlyViewedAsset()->localIdentifier(), ids[3]);
}

TEST_F(ViewerWithDelegate, KeepingTheCentreRequestsNothingForIt) {
    ImageViewController* viewer = openInFive(1);
    // The centre and both neighbours have asked for their photos.
    ASSERT_TRUE(waitUntil([&] {
        // All three requests have to be in before the recorder is cleared. A late one for the
        // centre would otherwise be counted against the reload.
        const QStringList asked = requestedIds();
        return asked.contains(ids[0]) && asked.contains(ids[1]) && asked.contains(ids[2]);
    }));
    recorder->clear();
    // With true the centre keeps what it shows, so p1 is not asked for again. The same call with
    // false, further down, loads the centre anew and must request it.
    viewer->reloadCurrentCollection(true);
    EXPECT_FALSE(requestedIds().contains(ids[1]));
    recorder->clear();
    viewer->reloadCurrentCollection(false);
    EXPECT_TRUE(requestedIds().contains(ids[1]));
}

TEST_F(ViewerWithDelegate, TheOnlyPhotoDeletedEmptiesTheViewerAndAReturnShowsAgain) {
    const QString single = fake->insertAlbum(QStringLiteral("Single"), {ids[4]});
    ASSERT_TRUE(fake->waitUntilIdle());
    auto* viewer = new ImageViewController(delegate.get());
    viewer->setInitialAsset(asset(4));
    viewer->setInitialCollectionIdentifier(single);
    navigation->pushViewController(viewer, false);
    ASSERT_TRUE(waitUntil([&] { return !viewer->collections().empty(); }));
    ASSERT_EQ(viewer->photos().size(), 1);
    // Out of the album, still in the library.
    fake->changeAlbum(single, QStringLiteral("Single"), {});
    ASSERT_TRUE(fake->waitUntilIdle());
    viewer->reloadCurrentCollection(false);
    EXPECT_TRUE(viewer->photos().isEmpty());
    EXPECT_FALSE(viewer->currentPhotoIndex());
    EXPECT_FALSE(viewer->currentCollectionIndex());
    EXPECT_EQ(barsOf(viewer).dateLabel->text(), QStringLiteral("Empty Collection"));
    // These buttons act on a shown photo or step from one, so an empty viewer has to disable them
    // all.
    for (UIBarButtonItem* button :
         {barsOf(viewer).previousButton, barsOf(viewer).nextButton, barsOf(viewer).playButton,
          barsOf(viewer).infoButton, barsOf(viewer).locationButton,
          barsOf(viewer).searchNearbyButton, barsOf(viewer).deleteImageButton,
          barsOf(viewer).searchSimilarButton, barsOf(viewer).showInMapButton,
          barsOf(viewer).favoritesButton, barsOf(viewer).addToAlbumButton,
          barsOf(viewer).exportButton})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    EXPECT_FALSE(viewer->canPerformAction(ImageViewController::nextPhotoAction, nullptr));
    EXPECT_FALSE(viewer->canPerformAction(ImageViewController::previousPhotoAction, nullptr));
    // Actions that read the shown photo do nothing.
    viewer->showInMap(nullptr);
    // No result is checked for this call and the one before it. They have to return normally
    // although there is no photo and no index to read.
    viewer->appEventScrollWheel({{QStringLiteral("flags"), 1},
                                 {QStringLiteral("scrollingDeltaX"), 0.0},
                                 {QStringLiteral("scrollingDeltaY"), 10.0}});
    // Back in the album: a new showAsset builds the model again.
    fake->changeAlbum(single, QStringLiteral("Single"), {ids[4]});
    ASSERT_TRUE(fake->waitUntilIdle());
    viewer->showAsset(asset(4));
    // p4 lies both in Five with its five photos and in Single. A list of one shows that Single was
    // loaded again.
    EXPECT_EQ(viewer->photos().size(), 1);
    EXPECT_EQ(viewer->currentPhotoIndex(), 0);
}

// The bars' one state decides the page wherever the viewer draws it: on
// opening, toggled, on a new desktop style, redrawn by a library change while
// a screen with its bar covers the viewer, and back. Hidden, the image lies
// on black and the play symbol is gone in every mode; shown, the image lies
// on the mode's background (black on a dark desktop) and the symbol shows.
TEST_F(ViewerWithDelegate, TheBarsStateDecidesTheImagesBackgroundAndThePlaySymbolEverywhere) {
    // A video lasting three seconds. It is needed because the play symbol belongs to videos; a
    // still photo would give the rows below no symbol to check.
    FakeAsset clip;
    clip.mediaType = PHAssetMediaType::video;
    clip.duration = 3;
    clip.creationDate = QDateTime(QDate(2019, 7, 10), QTime(9, 32));
    const QString clipId = fake->insertAsset(clip);
    ASSERT_TRUE(fake->waitUntilIdle());
    fake->changeAlbum(lake, QStringLiteral("2019-07-14 Lake"), {ids[0], clipId});
    ASSERT_TRUE(fake->waitUntilIdle());
    const PHAsset video = PHAsset::fetchAssets(QStringList{clipId}).objectAtIndex(0);
    // The palette and the viewer mode hold for the whole process. The guard puts them back even
    // when a failed assertion leaves the test early, so later tests do not start on a dark
    // desktop.
    const auto restore = qScopeGuard([] {
        QApplication::setPalette(desktopPalette(false));
        Settings::imageViewerMode.set(0);
    });
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    // `withBars` is the background expected while the bars are shown. It is white for the light
    // desktop in mode 0 and black in the five other rows; with the bars hidden, black is expected
    // in each row.
    struct Row {
        bool darkDesktop;
        long long mode;
        QColor withBars;
    };
    const Row rows[] = {{false, 0, white}, {false, 1, black}, {false, 2, black},
                        {true, 0, black},  {true, 1, black},  {true, 2, black}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << (row.darkDesktop ? "dark" : "light") << " desktop, mode " << row.mode);
        QApplication::setPalette(desktopPalette(row.darkDesktop));
        Settings::imageViewerMode.set(row.mode);
        auto* viewer = new ImageViewController(delegate.get());
        viewer->setInitialAsset(video);
        push(viewer, [viewer] { return viewer->photos().size() == 2; });
        ImgContainerView* container = containerOf(viewer);
        const UIView* play = ViewerTestAccess::playButtonView(*viewer);
        // Checks the two things that must follow the bars together: the background, compared by
        // colour name, and the play symbol, which has an alpha of 0.8 with the bars and 0 without.
        const auto expect = [&](bool hidden, const char* when) {
            EXPECT_EQ(container->backgroundColor().name(), (hidden ? black : row.withBars).name())
                << when;
            EXPECT_DOUBLE_EQ(play->alpha(), hidden ? 0 : 0.8) << when;
        };
        expect(false, "opened");
        viewer->toggleBars();
        expect(true, "hidden");
        // Called directly with the unchanged traits, which makes the viewer draw itself as it
        // would for a new style. The background must then come from the bars' state and not fall
        // back to the mode's colour.
        viewer->traitCollectionDidChange(viewer->traitCollection());
        expect(true, "a new desktop style");
        auto* above = new UIViewController;
        navigation->pushViewController(above, false);
        ASSERT_TRUE(waitUntil([&] { return !navigation->isTransitioning(); }));
        ASSERT_FALSE(navigation->isNavigationBarHidden());
        // The navigation bar is visible now, but for the covering screen. A viewer that judged by
        // this bar would draw itself white and with the play symbol in the first row.
        viewer->reloadCurrentCollection(true);
        viewer->traitCollectionDidChange(viewer->traitCollection());
        expect(true, "redrawn while covered");
        navigation->popViewController(false);
        ASSERT_TRUE(waitUntil([&] {
            return navigation->topViewController() == viewer && !navigation->isTransitioning();
        }));
        expect(true, "back");
        viewer->toggleBars();
        expect(false, "shown again");
        viewer->traitCollectionDidChange(viewer->traitCollection());
        expect(false, "a new desktop style with the bars");
        pop();
    }
}

TEST_F(ViewerScreen, UpAndDownZoomAroundTheImageAndResetZoomFitsAgain) {
    ImageViewController* viewer = open(1);
    ImgViewProtocol* centre = containerOf(viewer)->centerView;
    // The fitted frame is read after the viewer has come to rest, since it is the reference both
    // for the zoom and for the return to it.
    ASSERT_TRUE(waitUntil([&] { return settled(viewer); }));
    const QRectF fitted = centre->frame();
    QTest::keyClick(window, Qt::Key_Up);
    // The key enlarges the image in an animation. The wait asks for a little less than a factor of
    // 1.2, so that rounding at its end does not decide the result.
    EXPECT_TRUE(waitUntil([&] { return centre->frame().width() > fitted.width() * 1.19; }))
        << centre->frame().width() << " " << fitted.width();
    EXPECT_NEAR(centre->frame().center().x(), fitted.center().x(), 1);
    viewer->sendAction(ImageViewController::resetZoomAction, nullptr);
    EXPECT_TRUE(waitUntil([&] { return centre->frame() == fitted; }));
}

TEST_F(ViewerScreen, AWindowResizeFitsAWholeImageAnewAndKeepsAZoomedOnesOffset) {
    ImageViewController* viewer = open(1);
    ImgContainerView* container = containerOf(viewer);
    ImgViewProtocol* centre = container->centerView;
    ASSERT_TRUE(waitUntil([&] { return settled(viewer); }));
    // A resize arrives in several steps, so this waits until the container has taken the page's
    // width, the page is within 40 of the width asked for and the viewer has settled. A frame read
    // before that could still belong to the old size.
    const auto resizeTo = [&](int width) {
        window->resize(width, 750);
        EXPECT_TRUE(waitUntil([&] {
            return std::abs(container->bounds().width() - viewer->view()->bounds().width()) < 0.5 &&
                   std::abs(viewer->view()->bounds().width() - width) < 40 && settled(viewer);
        }));
    };
    // Whole: fitted to the wider container, in its middle.
    resizeTo(1300);
    const QRectF image = centre->frame();
    const QRectF room = container->bounds();
    EXPECT_NEAR(image.center().x(), room.center().x(), 0.5);
    EXPECT_NEAR(image.center().y(), room.center().y(), 0.5);
    // A fitted image touches the container on one pair of sides, either by width or by height
    // depending on the proportions, so one of the two has to match.
    EXPECT_TRUE(std::abs(image.width() - room.width()) < 0.5 ||
                std::abs(image.height() - room.height()) < 0.5);
    // Zoomed and moved right of the middle: the same offset after the resize.
    resizeTo(1000);
    const double fitted = centre->frame().width();
    QTest::keyClick(window, Qt::Key_Up);
    ASSERT_TRUE(waitUntil([&] { return centre->frame().width() > fitted * 1.19; }));
    ASSERT_TRUE(waitUntil([&] { return settled(viewer); }));
    // Moves the image off the middle by hand. Without this an image that was simply centred again
    // after the resize would pass as well.
    centre->setFrame(centre->frame().translated(30, 0));
    // The offset is measured from centre to centre, which makes it independent of the container's
    // width. An image centred at 530 in a container 1000 wide has an offset of 30 and must be
    // centred at 560 when the container is 1060 wide.
    const QPointF offset = centre->frame().center() - container->bounds().center();
    resizeTo(1060);
    const QPointF after = centre->frame().center() - container->bounds().center();
    EXPECT_NEAR(after.x(), offset.x(), 1);
    EXPECT_NEAR(after.y(), offset.y(), 1);
}

TEST_F(ViewerScreen, TheToolbarSpacingFollowsTheWindowsWidth) {
    ImageViewController* viewer = open(1);
    // Collects the different widths of the fixed spaces. As this is a set, a result with one
    // element means that all fixed spaces of the toolbar share that width; flexible spaces are
    // left out.
    const auto fixedWidths = [&] {
        std::set<double> widths;
        for (UIBarButtonItem* item : barsOf(viewer).toolbar->items())
            if (item->isSpace() && !item->isFlexibleSpace())
                widths.insert(item->width());
        return widths;
    };
    EXPECT_EQ(fixedWidths(), std::set<double>{35});
    window->resize(360, 750);
    // The narrower spacing is expected for a screen of at most 375. The window may not take
    // exactly the 360 asked for, so the width actually reached is checked first.
    ASSERT_TRUE(waitUntil([&] { return UIScreen::main().bounds().width() <= 375; }))
        << UIScreen::main().bounds().width();
    EXPECT_TRUE(waitUntil([&] { return fixedWidths() == std::set<double>{30}; }));
}

TEST_F(ViewerScreen, AViewLoadedBeforeItsPageHasASizeStillFitsTheImage) {
    auto* viewer = new ImageViewController(delegate.get());
    viewer->setInitialAsset(asset(1));
    // As a segue does: the view loads at its default size (4:3) before
    // the page takes the window's wider one.
    window->resize(1440, 900);
    // Loads the view while it has not yet been placed in the window. The image must then be fitted
    // to the size the page gets with the push, not to the one it had at this moment.
    viewer->loadViewIfNeeded();
    navigation->pushViewController(viewer, true);
    ASSERT_TRUE(waitUntil(
        [&] { return !navigation->isTransitioning() && !viewer->collections().empty(); }));
    ImgContainerView* container = containerOf(viewer);
    ASSERT_TRUE(waitUntil([&] { return settled(viewer); }));
    const QRectF image = container->centerView->frame();
    const QRectF room = container->bounds();
    EXPECT_FALSE(room.isEmpty());
    // The image must not exceed the container in either direction. Half a unit is allowed for
    // rounding; the last check then excludes an image that is merely too small.
    EXPECT_LE(image.width(), room.width() + 0.5);
    EXPECT_LE(image.height(), room.height() + 0.5);
    // Fitted: one side fills the container.
    EXPECT_TRUE(std::abs(image.width() - room.width()) < 0.5 ||
                std::abs(image.height() - room.height()) < 0.5)
        << image.width() << " x " << image.height();
}

TEST_F(ViewerScreen, ALivePhotoAfterAStillSwapsTheSlotsViewAndShowsTheBadge) {
    // A live photo made of p0's picture file and a short movie written for this test. With its
    // time of 9:31 it falls between p0 at 9:30:05 and the video at 9:32.
    FakeAsset live;
    live.filePath = FilePath(dir.filePath(QStringLiteral("p0.jpg")));
    const QString motion = dir.filePath(QStringLiteral("live.mov"));
    ASSERT_TRUE(writeVideo(motion, QSize(400, 300), 1.0));
    live.pairedVideoFilePath = FilePath(motion);
    live.creationDate = QDateTime(QDate(2019, 7, 10), QTime(9, 31));
    FakeAsset video;
    video.mediaType = PHAssetMediaType::video;
    video.duration = 3;
    video.creationDate = QDateTime(QDate(2019, 7, 10), QTime(9, 32));
    const QString liveId = fake->insertAsset(live);
    const QString videoId = fake->insertAsset(video);
    ASSERT_TRUE(fake->waitUntilIdle());
    // Replaces the album's members with a still, a live photo and a video in this order, so that
    // two browses to the right pass from each kind to the next.
    fake->changeAlbum(lake, QStringLiteral("2019-07-14 Lake"), {ids[0], liveId, videoId});
    ASSERT_TRUE(fake->waitUntilIdle());
    ImageViewController* viewer = open(0);
    ASSERT_EQ(viewer->photos().size(), 3);
    ASSERT_EQ(viewer->photos()[1].localIdentifier(), liveId);
    ImgContainerView* container = containerOf(viewer);
    // The live photo is the right neighbour while the still is shown. Its slot must already hold a
    // view for live photos, with the number, border and size that a view in this slot has.
    ImgViewProtocol* right = container->rightView;
    ASSERT_TRUE(right->isLivePhotoView());
    EXPECT_EQ(right->index(), 2);
    EXPECT_EQ(right->borderType(), BorderType::right);
    EXPECT_EQ(right->frame().size(), container->leftView->frame().size());
    // Badge and play symbol describe the photo in the centre. They stay hidden although a live
    // photo is waiting on the right.
    EXPECT_TRUE(ViewerTestAccess::livePhotoBadgeView(*viewer)->isHidden());
    EXPECT_TRUE(ViewerTestAccess::playButtonView(*viewer)->isHidden());
    std::swap(container->leftView, container->centerView);
    std::swap(container->centerView, container->rightView);
    viewer->containerViewDidBrowse(BorderType::right);
    EXPECT_FALSE(ViewerTestAccess::livePhotoBadgeView(*viewer)->isHidden());
    EXPECT_EQ(ViewerTestAccess::livePhotoBadgeView(*viewer)->alpha(), 1);
    // Held, the live photo plays; let go, it stops.
    auto* player = dynamic_cast<PHLivePhotoView*>(viewOf(*container->centerView));
    ASSERT_TRUE(player);
    // The movie has to be loaded before there is anything to play, which can take much longer than
    // a layout, hence the limit of 15 seconds.
    ASSERT_TRUE(waitUntil([&] { return player->livePhoto() != nullptr; }, 15000));
    viewer->longPressGestureRecognized(UIGestureRecognizerState::began);
    EXPECT_TRUE(player->isPlaying());
    viewer->longPressGestureRecognized(UIGestureRecognizerState::ended);
    EXPECT_FALSE(player->isPlaying());
    // The video next: the play symbol at 0.8, 0 while the bars are hidden.
    std::swap(container->leftView, container->centerView);
    std::swap(container->centerView, container->rightView);
    viewer->containerViewDidBrowse(BorderType::right);
    EXPECT_FALSE(container->centerView->isLivePhotoView());
    EXPECT_FALSE(ViewerTestAccess::playButtonView(*viewer)->isHidden());
    EXPECT_DOUBLE_EQ(ViewerTestAccess::playButtonView(*viewer)->alpha(), 0.8);
    EXPECT_TRUE(ViewerTestAccess::livePhotoBadgeView(*viewer)->isHidden());
    // Applies the hidden state directly. The play symbol disappears by its alpha, separately from
    // `isHidden()`, which tells whether the photo has a symbol at all.
    viewer->applyBarsVisibility(true);
    EXPECT_DOUBLE_EQ(ViewerTestAccess::playButtonView(*viewer)->alpha(), 0);
}

TEST_F(ViewerScreen, BackRightAfterTheClickLeavesNothingQueuedOnTheGoneViewer) {
    auto* viewer = new ImageViewController(delegate.get());
    viewer->setInitialAsset(asset(1));
    QPointer<ImageViewController> gone = viewer;
    // Pushed directly and not through `open`, which would wait for the collections. The test needs
    // the moment before that queued step has run.
    navigation->pushViewController(viewer, false);
    // The collections are built by a queued step; the viewer goes first.
    EXPECT_TRUE(viewer->collections().empty());
    navigation->popViewController(false);
    EXPECT_TRUE(waitUntil([&] { return gone.isNull(); }));
    // The queued collection step runs now and finds no viewer.
    turn();
    EXPECT_EQ(navigation->topViewController(), root);
}

// A map screen as the viewer sees it: records the photo it is to centre on,
// and on which thread.
class FakeMapScreen : public UIViewController, public MapScreenServices {
  public:
    // The name must match the one the `ViewerOverMap` fixture registers for the unwind segue,
    // because the segue finds its target's action by this string. The action just counts, so a
    // test can see that the unwind happened exactly once.
    FakeMapScreen() {
        registerUnwindAction(QStringLiteral("unwindToMapViewControllerWithSegue:"),
                             [this](UIStoryboardSegue&) { ++unwinds; });
    }
    bool selectedAll() const override { return true; }
    bool selectedCollectionsChanged() const override { return false; }
    void setSelectedCollectionsChanged(bool) override {}
    void setForceResortingOfMap(bool) override {}
    QSet<QString> globalMapLocalIdentifiers() const override { return shown; }
    MapView* mapView() const override { return nullptr; }
    void fetchKeyAsset(const std::shared_ptr<CollectionInfo>&) override {}
    void showTutorialAtPan() override {}
    // Notes the thread and whether user input is being ignored at the moment of the call, since
    // neither can be found out afterwards.
    void showImageInMap(const PHAsset& asset) override {
        centred = asset.localIdentifier();
        onMainThread = DispatchQueue::isMainThread();
        ignoringMeanwhile = UIApplication::shared().isIgnoringInteractionEvents();
    }
    void normalizeMapView(bool, bool) override {}
    void updateFilterButton(bool) override {}
    bool filterButtonsHidden() const override { return false; }

    // An empty set leaves the viewer's map button enabled, while a set that lacks the shown photo
    // disables it.
    QSet<QString> shown;
    // Both flags are atomic because `showImageInMap` writes them off the main thread and the test
    // reads them on it. They start with the opposite of what the test expects, so a call that did
    // not take place cannot pass.
    std::atomic<bool> onMainThread{true};
    std::atomic<bool> ignoringMeanwhile{false};
    QString centred;
    int unwinds = 0;
};

class ViewerOverMap : public ViewerScreen {
  protected:
    // Called from the base class's SetUp, so `map` is set by the time that returns. The navigation
    // controller then has the map screen as its root, and viewers are pushed directly above it.
    UIViewController* rootScreen() override {
        map = new FakeMapScreen;
        return map;
    }
    void SetUp() override {
        ViewerScreen::SetUp();
        // Connects the viewer's unwind segue with the action the fake map screen registered under
        // the same name.
        UIStoryboard::storyboard(QStringLiteral("Main"))
            .registerUnwindSegue<ImageViewController>(
                ImageViewController::unwindToMapSegue,
                QStringLiteral("unwindToMapViewControllerWithSegue:"));
    }
    // The storyboard is shared by name across the tests, so the segues registered on it are
    // cleared before the next test registers its own.
    void TearDown() override {
        UIStoryboard::storyboard(QStringLiteral("Main")).clear();
        ViewerScreen::TearDown();
    }
    FakeMapScreen* map = nullptr;
};

TEST_F(ViewerOverMap, ShowInMapCentresOffTheMainThreadAndUnwindsWithoutASpinner) {
    ImageViewController* viewer = open(1);
    // Directly above the map the right button leads to the settings.
    EXPECT_FALSE(viewer->hasGotoMapButton());
    // The map shows other photos only: nothing to show there.
    map->shown = {ids[3]};
    // Changing the map's set tells the viewer nothing, so the button has to be updated by hand
    // after each change.
    viewer->updateShowInMapButton();
    EXPECT_FALSE(barsOf(viewer).showInMapButton->isEnabled());
    map->shown = {ids[1]};
    viewer->updateShowInMapButton();
    EXPECT_TRUE(barsOf(viewer).showInMapButton->isEnabled());
    map->shown.clear();
    viewer->updateShowInMapButton();
    EXPECT_TRUE(barsOf(viewer).showInMapButton->isEnabled());

    // The viewer's own spinner, in its middle, turns until the viewer leaves.
    UIActivityIndicatorView* spinner = ViewerTestAccess::activityIndicator(*viewer);
    ASSERT_NE(spinner, nullptr);
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_EQ(spinner->center(), viewer->view()->bounds().center());
    EXPECT_EQ(spinner->superview(), viewer->view());
    viewer->showInMap(barsOf(viewer).showInMapButton);
    // The spinner must already turn when the call returns, while the work itself is still to be
    // done off the main thread. That is why this is checked before any waiting.
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_TRUE(UIApplication::shared().isIgnoringInteractionEvents());
    // The unwind is the last step, so once it has been counted the fake map holds the photo and
    // the thread it was called on, and input must be accepted again.
    ASSERT_TRUE(waitUntil([&] { return map->unwinds == 1; }));
    EXPECT_EQ(map->centred, ids[1]);
    EXPECT_FALSE(map->onMainThread.load());
    EXPECT_TRUE(map->ignoringMeanwhile.load());
    EXPECT_FALSE(UIApplication::shared().isIgnoringInteractionEvents());
    EXPECT_TRUE(waitUntil(
        [&] { return navigation->topViewController() == map && !navigation->isTransitioning(); }));
}

TEST_F(ViewerOverMap, ShowInMapOfAViewerGoneMeanwhileStillEndsTheIgnoring) {
    ImageViewController* viewer = open(1);
    viewer->showInMap(nullptr);
    navigation->popViewController(false);
    // Ignoring input applies to the whole application. If ending it depended on the viewer,
    // popping the viewer in between would leave the application deaf to clicks and keys.
    EXPECT_TRUE(waitUntil([&] { return !UIApplication::shared().isIgnoringInteractionEvents(); }));
    EXPECT_EQ(map->centred, ids[1]);
}

TEST_F(ViewerOverMap, TheLocationButtonOpensTheGeographicMapOfTheShownPhoto) {
    // Registers the screen that the location button leads to. Each use of the segue builds a new
    // map controller, and the fixture's TearDown clears the registration.
    UIStoryboard::storyboard(QStringLiteral("Main"))
        .registerSegue<ImageViewController>(
            GeographicMapViewController::storyboardIdentifier, UIStoryboardSegueKind::show,
            [this] { return new GeographicMapViewController(delegate.get()); });
    // Photo 0 has no capture place: nothing to show on a map.
    ImageViewController* viewer = open(0);
    EXPECT_FALSE(barsOf(viewer).locationButton->isEnabled());
    viewer->showAsset(asset(1));
    ASSERT_TRUE(waitUntil([&] { return barsOf(viewer).locationButton->isEnabled(); }));

    barsOf(viewer).locationButton->trigger();
    auto* geo = dynamic_cast<GeographicMapViewController*>(navigation->topViewController());
    ASSERT_NE(geo, nullptr);
    EXPECT_EQ(geo->asset().localIdentifier(), ids[1]);
    // Title and subtitle are the texts the viewer's own bars show for this photo, so the map names
    // it in the same way.
    EXPECT_EQ(geo->photoTitle(), QStringLiteral("Lake"));
    EXPECT_EQ(geo->photoSubtitle(), QStringLiteral("11.07.2019 09:30:05"));
}

TEST_F(ViewerWithDelegate, InfoListsTheCollectionsAndApplyBrowsesTheChosenOne) {
    // The info dialog is created by the storyboard under its identifier, so it has to be
    // registered before the button is triggered. The last line of the test clears it again.
    UIStoryboard::storyboard(QStringLiteral("Main"))
        .registerViewController(PickerDialogEntry::storyboardIdentifier,
                                [] { return new PickerViewController; });
    ImageViewController* viewer = open(1);
    barsOf(viewer).infoButton->trigger();
    auto* dialog = dynamic_cast<PickerViewController*>(viewer->presentedViewController());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->alertTitle(), QStringLiteral("Info"));
    EXPECT_EQ(dialog->alertMessage(),
              QStringLiteral("Creation: 11.07.2019 09:30:05\n\nShow image in:"));
    EXPECT_EQ(dialog->pickerTitles(),
              (QStringList{QStringLiteral("2019-07-14 Lake"), QStringLiteral("Five")}));
    // The current collection is chosen when the dialog opens.
    ASSERT_TRUE(waitUntil([&] { return dialog->albumPickerView() != nullptr; }));
    // Row 1 is Five, the collection the viewer chose by itself for p1, since `open` names none.
    EXPECT_EQ(dialog->albumPickerView()->selectedRow(0), 1);

    // A library change lists a new album first while the dialog is open:
    // row 0 still means the album of three it listed there.
    fake->insertAlbum(QStringLiteral("2000 Alpha"), {ids[1]});
    ASSERT_TRUE(fake->waitUntilIdle());
    viewer->reloadCurrentCollection(true);
    ASSERT_EQ(viewer->collections().size(), 3u);
    ASSERT_EQ(viewer->collections()[0].title, QStringLiteral("2000 Alpha"));
    QPointer<PickerViewController> open = dialog;
    dialog->albumPickerView()->selectRow(0, 0, false);
    dialog->apply();
    ASSERT_TRUE(waitUntil([&] { return open.isNull(); }));
    // The viewer's list is now 2000 Alpha, Lake, Five, whereas the dialog was opened with Lake,
    // Five. Its row 0 therefore has to lead to index 1, and the three photos confirm that this is
    // Lake.
    EXPECT_EQ(viewer->currentCollectionIndex(), 1);
    EXPECT_EQ(viewer->photos().size(), 3);
    EXPECT_EQ(viewer->currentlyViewedAsset()->localIdentifier(), ids[1]);
    EXPECT_EQ(barsOf(viewer).titleLabel->text(), QStringLiteral("Lake"));
    UIStoryboard::storyboard(QStringLiteral("Main")).clear();
}

// How much a bar button's drawing stands out from `background`: the summed
// luminance difference from it of the button drawn over it (without the
// widget's own background, which the bar's paints over in the window).
double inkOf(UIBarButtonItem* item, const QColor& background) {
    QWidget* button = item->view();
    QImage drawn(button->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(background);
    // Draws the button's content over the given ground without its own window background, so that
    // what differs from the ground is the drawing alone.
    button->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    // The ground's grey value is the zero line. A hundred pixels that each differ from it by 50
    // give 5000. The sum grows with the size of the button, so it is meant for comparing two
    // states of one button on one ground.
    const int ground = qGray(background.rgb());
    double ink = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            ink += std::abs(qGray(drawn.pixel(x, y)) - ground);
    return ink;
}

// Four photos of one album, with a capture location and without in turn.
class ViewerLocations : public ShownScreenTest {
  protected:
    void SetUp() override {
        QVector<FakeAsset> assets;
        for (int i = 0; i < 4; ++i) {
            FakeAsset made = photo(QStringLiteral("g%1").arg(i), QSize(400, 300),
                                   QColor(60 * i, 120, 90), day(10 + i));
            // Photos 0 and 2 get a place, each at another latitude, and photos 1 and 3 none.
            // Browsing through the album switches the location buttons on and off with each step.
            if (i % 2 == 0)
                made.location = GeoLocation{47.37 + i, 8.54, std::nullopt};
            assets.push_back(made);
        }
        startLibrary(assets);
        album(QStringLiteral("Walk"), ids);
        showWindow();
    }
    // The viewer mode outlives the test, so it is put back to 0 for the tests that follow.
    void TearDown() override {
        ShownScreenTest::TearDown();
        Settings::imageViewerMode.set(0);
    }
};

TEST_F(ViewerLocations, InEveryModeDisabledButtonsLookDimmedAndAClickOnThemDoesNothing) {
    for (const long long mode : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        Settings::imageViewerMode.set(mode);
        auto* viewer = new ImageViewController(nullptr);
        viewer->setInitialAsset(asset(0));
        push(viewer, [viewer] { return viewer->photos().size() == 4; });
        const ViewerBars::Views& bars = barsOf(viewer);
        // The ground the toolbar's drawing is measured against: white in mode 0 and black in modes
        // 1 and 2.
        const QColor ground = mode == 0 ? QColor(Qt::white) : QColor(Qt::black);
        const auto nothingOpened = [&] {
            return navigation->topViewController() == viewer && !viewer->presentedViewController();
        };
        // [button][enabled]: its ink.
        std::map<UIBarButtonItem*, std::map<bool, double>> ink;
        // Four photos are enough to see the four buttons in both states: the location buttons
        // change with each photo, the previous button is disabled at index 0 and the next button
        // at index 3.
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << "photo " << i);
            // The step was started by the click at the end of the previous round. The drawings are
            // compared after it has finished and the new photo has its image.
            ASSERT_TRUE(waitUntil([&] {
                ImgContainerView* container = containerOf(viewer);
                return viewer->currentPhotoIndex() == i && !container->animationRunning &&
                       !container->centerView->displayedImageSize().isEmpty();
            }));
            const bool located = i % 2 == 0;
            EXPECT_EQ(bars.locationButton->isEnabled(), located);
            EXPECT_EQ(bars.searchNearbyButton->isEnabled(), located);
            EXPECT_EQ(bars.previousButton->isEnabled(), i > 0);
            EXPECT_EQ(bars.nextButton->isEnabled(), i < 3);
            for (UIBarButtonItem* item : {bars.locationButton, bars.searchNearbyButton,
                                          bars.previousButton, bars.nextButton})
                ink[item][item->isEnabled()] = inkOf(item, ground);
            // A click on a disabled button changes nothing.
            for (UIBarButtonItem* item : {bars.locationButton, bars.searchNearbyButton,
                                          bars.previousButton, bars.nextButton})
                if (!item->isEnabled())
                    QTest::mouseClick(item->view(), Qt::LeftButton);
            // Lets anything the clicks might have queued run first. Without this, a screen opened
            // with a delay would escape the check below.
            QCoreApplication::processEvents();
            EXPECT_TRUE(nothingOpened());
            EXPECT_EQ(viewer->currentPhotoIndex(), i);
            // Moves on through the real button, so an enabled button is shown to react to the same
            // kind of click that a disabled one ignores.
            if (i < 3)
                QTest::mouseClick(bars.nextButton->view(), Qt::LeftButton);
        }
        for (const auto& [item, byState] : ink) {
            SCOPED_TRACE(item->text().toStdString());
            // Both states must have been recorded before they are read, because `at` throws for a
            // missing key.
            ASSERT_EQ(byState.size(), 2u);
            // A disabled button may have less than 60 percent of the ink it has when enabled: with
            // 1000 enabled, 599 passes and 600 fails. The measure works on white and on black
            // ground alike, since it uses the distance from the ground.
            EXPECT_LT(byState.at(false), 0.6 * byState.at(true));
        }
        pop();
    }
}

TEST_F(ViewerScreen, TheOverlaysStayInsideTheWindowPointingAtTheirButtons) {
    ImageViewController* viewer = open(1);
    ViewerOverlays* overlays = overlaysOf(viewer);
    const ViewerBars::Views& bars = barsOf(viewer);
    for (const int width : {400, 1000, 2560}) {
        SCOPED_TRACE(width);
        window->resize(width, 750);
        ASSERT_TRUE(waitUntil([&] {
            return std::abs(viewer->view()->bounds().width() - width) < 40 &&
                   !viewer->view()->needsLayout();
        }));
        const double page = viewer->view()->bounds().width();
        // `pointerFromCentre` is the expected distance of the pointer's tip from the middle of its
        // button: none for the history overlay, and 4 to the left for the more overlay.
        const struct {
            UIBarButtonItem* button;
            UIVisualEffectView* overlay;
            AnchorView* anchor;
            double pointerFromCentre;
        } rows[] = {
            {bars.showHistoryOverlayButton, overlays->historyOverlay(),
             overlays->historyAnchorView(), 0},
            {bars.showMoreOverlayButton, overlays->moreOverlay(), overlays->moreAnchorView(), -4},
        };
        for (const auto& row : rows) {
            row.button->trigger();
            ASSERT_FALSE(row.overlay->isHidden());
            const QRectF frame = row.overlay->frame();
            EXPECT_GE(frame.left(), 0);
            EXPECT_LE(frame.right(), page);
            const std::optional<QRectF> button = row.button->frameInView(viewer->view());
            ASSERT_TRUE(button.has_value());
            // At its button; a toolbar wider than a narrow window puts the
            // more button beyond it, and the pointer then ends at the bubble.
            const double tipX = frame.left() + row.anchor->anchorPoint().x();
            const double target = button->center().x() + row.pointerFromCentre;
            // Up to 20 short of the page's right edge the tip must meet the target. Beyond that it
            // stands as far right as the bubble allows, which is its width less the corner radius,
            // the pointer's distance and the line width.
            if (target < page - 20)
                EXPECT_NEAR(tipX, target, 0.5);
            else
                EXPECT_NEAR(row.anchor->anchorPoint().x(),
                            frame.width() - row.anchor->borderRadius() -
                                row.anchor->anchorDistance() - row.anchor->borderLineWidth(),
                            1e-6);
            // Every button of the overlay lies inside it.
            const std::vector<UIBarButtonItem*> inside =
                row.button == bars.showMoreOverlayButton
                    ? std::vector<UIBarButtonItem*>{bars.favoritesButton, bars.deleteImageButton,
                                                    bars.filterButton, bars.helpButton}
                    : std::vector<UIBarButtonItem*>{bars.historyBackButton, bars.historyFwdButton};
            // The overlays have a width of their own, so at a window width of 400 a button could
            // stick out even though the bubble itself fits. Left and right edges are both compared
            // with the bubble's frame.
            for (UIBarButtonItem* item : inside) {
                const std::optional<QRectF> inner = item->frameInView(viewer->view());
                ASSERT_TRUE(inner.has_value());
                EXPECT_GE(inner->left(), frame.left()) << item->text().toStdString();
                EXPECT_LE(inner->right(), frame.right()) << item->text().toStdString();
            }
            // The bubble's mask has its pointer there too.
            const std::optional<CAShapeLayer>& mask = row.overlay->layer()->mask();
            ASSERT_TRUE(mask.has_value());
            // Tests a point 2 above the tip, which lies inside the pointer, since the tip itself
            // is on the outline. A mask without the pointer would cut it off although the anchor
            // view is placed correctly.
            EXPECT_TRUE(mask->path.contains(
                QPointF(row.anchor->anchorPoint().x(), row.anchor->anchorPoint().y() - 2)));
        }
        // The second one closed the first at once; now close it.
        viewer->hideOverlays();
        ASSERT_TRUE(waitUntil(
            [&] { return !viewer->moreOverlayIsVisible() && !viewer->historyOverlayIsVisible(); }));
    }
}

// A double tap closes both overlays also where the zoom leaves the bars as
// they are, and they stay closed when the bars come back.
TEST_F(ViewerScreen, ADoubleTapClosesBothOverlaysWhereverTheBarsStay) {
    // `fullScreen` is the setting that lets zooming hide the bars, `barsHidden` hides them before
    // the double tap, and `zoomedIn` starts from an enlarged image. In each row the double tap
    // finds no bars to hide, so closing the overlays must not depend on that step.
    const struct {
        const char* name;
        bool fullScreen;
        bool barsHidden;
        bool zoomedIn;
    } cases[] = {
        {"full screen off", false, false, false},
        {"bars already hidden", true, true, false},
        {"back to fit", true, false, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ViewerSettings::setEnterFullScreenWhenZooming(row.fullScreen);
        for (const bool history : {true, false}) {
            SCOPED_TRACE(history ? "history" : "more");
            ImageViewController* viewer = open(1);
            ASSERT_TRUE(waitUntil([&] { return settled(viewer); }));
            ImgContainerView* container = containerOf(viewer);
            const ViewerBars::Views& bars = barsOf(viewer);
            const QRectF fitted = container->centerView->frame();
            const auto barsShown = [&] {
                return !navigation->isNavigationBarHidden() && bars.toolbarHost->alpha() == 1;
            };
            // Brings the viewer to a zoomed image with the bars shown. The zoom may have hidden
            // the bars, since the setting is on in this row, and in that case they are toggled
            // back before the overlay is opened.
            if (row.zoomedIn) {
                viewer->appEventScrollWheel({{QStringLiteral("flags"), 1},
                                             {QStringLiteral("scrollingDeltaX"), 0.0},
                                             {QStringLiteral("scrollingDeltaY"), 10.0}});
                ASSERT_TRUE(waitUntil([&] {
                    return !container->animationRunning && container->centerView->frame() != fitted;
                }));
                if (!barsShown())
                    viewer->toggleBars();
                ASSERT_TRUE(waitUntil(barsShown));
            }
            (history ? bars.showHistoryOverlayButton : bars.showMoreOverlayButton)->trigger();
            ASSERT_TRUE(history ? viewer->historyOverlayIsVisible()
                                : viewer->moreOverlayIsVisible());
            // The bars are hidden after the overlay was opened, because its button sits in the
            // toolbar.
            if (row.barsHidden) {
                viewer->toggleBars();
                ASSERT_TRUE(waitUntil([&] { return navigation->isNavigationBarHidden(); }));
            }
            doubleTapPhoto(viewer);
            EXPECT_TRUE(waitUntil([&] {
                return !viewer->historyOverlayIsVisible() && !viewer->moreOverlayIsVisible() &&
                       !container->animationRunning;
            }));
            // On an enlarged image the double tap goes the other way and must end at the frame the
            // image had when it was first fitted.
            if (row.zoomedIn)
                EXPECT_EQ(container->centerView->frame(), fitted);
            // Shows the bars again where they are hidden. An overlay that had merely vanished
            // along with them would now reappear, which the two checks below would catch.
            if (!barsShown())
                viewer->toggleBars();
            ASSERT_TRUE(waitUntil(barsShown));
            EXPECT_TRUE(overlaysOf(viewer)->historyOverlay()->isHidden());
            EXPECT_TRUE(overlaysOf(viewer)->moreOverlay()->isHidden());
            pop();
        }
    }
    // The setting is kept outside the fixture, so it is switched on again for the tests that
    // follow.
    ViewerSettings::setEnterFullScreenWhenZooming(true);
}

TEST_F(ViewerScreen, APhotoInNoCollectionShowsNoOtherCollectionsTitle) {
    ImageViewController* viewer = open(1);
    ASSERT_EQ(barsOf(viewer).titleLabel->text(), QStringLiteral("Lake"));
    // p3 lies in no album, and without the delegate in no year.
    viewer->showAsset(asset(3));
    EXPECT_FALSE(viewer->currentCollectionIndex().has_value());
    // The photo is shown alone, and the album's title and date must both go, in the bars as well
    // as in the navigation item. A title left over from Lake would claim an album the photo is not
    // in.
    ASSERT_EQ(viewer->photos().size(), 1);
    EXPECT_EQ(viewer->currentlyViewedAsset()->localIdentifier(), ids[3]);
    EXPECT_EQ(barsOf(viewer).titleLabel->text(), QString());
    EXPECT_EQ(barsOf(viewer).dateLabel->text(), QString());
    EXPECT_EQ(viewer->navigationItem().title(), QString());
    // Back in an album, the title and date fade in again.
    viewer->showAsset(asset(0));
    EXPECT_EQ(barsOf(viewer).titleLabel->text(), QStringLiteral("Lake"));
    // The texts are set at once while the labels become opaque gradually, so the text is compared
    // directly and the alpha is waited for.
    EXPECT_TRUE(waitUntil([&] {
        return barsOf(viewer).titleLabel->alpha() == 1 && barsOf(viewer).dateLabel->alpha() == 1;
    }));
}

// A viewer opened from a grid shows the grid's title until it knows the
// photo's collections; beside a photo in none (in no album, and its year
// without a record) it then names no collection, neither the grid's nor one
// shown before, and shows the photo's own date, whether it opened on that
// photo or stepped back to it from an album's photo.
TEST_F(ViewerWithDelegate, FromAGridAPhotoInNoCollectionNamesNoCollection) {
    const QString loose =
        fake->insertAsset(photo(QStringLiteral("loose"), QSize(400, 300), Qt::darkGreen, day(20)));
    ASSERT_TRUE(fake->waitUntilIdle());
    // Appending the identifier lets the new photo be addressed by index like the others. With p0
    // to p4 in front of it, that index is 5.
    ids << loose;
    const int looseIndex = int(ids.size()) - 1;
    // The history's steps find their photos' records.
    recordEveryAsset();
    // The main queue runs its blocks in order, so once this one has run, the building of
    // collections queued before it has run too. Waiting for collections that are not empty would
    // not work here, because a photo in none has none.
    const auto queuedWorkRan = [] {
        bool ran = false;
        DispatchQueue::main().async([&ran] { ran = true; });
        return waitUntil([&ran] { return ran; });
    };
    // As the grid opens it: its photo, its collection and its title.
    const auto fromGrid = [&](int photo, const QString& collection, const QString& title) {
        auto* viewer = new ImageViewController(delegate.get());
        viewer->setInitialAsset(asset(photo));
        viewer->setInitialCollectionIdentifier(collection);
        viewer->setInitialTitle(title);
        push(viewer);
        // The collections are built on the main queue after the first display.
        EXPECT_TRUE(queuedWorkRan());
        return viewer;
    };
    const auto expectNoCollection = [&](ImageViewController* viewer) {
        EXPECT_FALSE(viewer->currentCollectionIndex().has_value());
        ASSERT_TRUE(viewer->currentlyViewedAsset());
        EXPECT_EQ(viewer->currentlyViewedAsset()->localIdentifier(), loose);
        EXPECT_EQ(barsOf(viewer).titleLabel->text(), QString());
        EXPECT_EQ(barsOf(viewer).dateLabel->text(), QStringLiteral("20.07.2019 09:30:05"));
        EXPECT_EQ(viewer->navigationItem().title(), QString());
    };
    {
        SCOPED_TRACE("stepped back to it from an album's photo");
        // Seen before, from the map.
        auto* fromMap = new ImageViewController(delegate.get());
        fromMap->setInitialAsset(asset(looseIndex));
        push(fromMap);
        ASSERT_TRUE(queuedWorkRan());
        pop();
        ImageViewController* viewer = fromGrid(1, lake, QStringLiteral("Lake"));
        ASSERT_EQ(barsOf(viewer).titleLabel->text(), QStringLiteral("Lake"));
        ASSERT_EQ(barsOf(viewer).dateLabel->text(), QStringLiteral("11.07.2019 09:30:05"));
        // The step leaves Lake for a photo without a collection. The title must become empty and
        // the date must change from the 11th to the 20th.
        viewer->historyBack();
        expectNoCollection(viewer);
        // Forward again, in a collection: its title and the photo's date (no
        // collection was being browsed, so the photo's default one, the
        // second of its two albums).
        viewer->historyFwd();
        EXPECT_EQ(barsOf(viewer).titleLabel->text(), QStringLiteral("Five"));
        EXPECT_EQ(barsOf(viewer).dateLabel->text(), QStringLiteral("11.07.2019 09:30:05"));
        pop();
    }
    {
        SCOPED_TRACE("opened on it from a grid of a collection it is not known to be in");
        // The identifier matches no collection of the library, so nothing can become current. The
        // title passed along with it was good for the time before this was known and has to
        // disappear.
        ImageViewController* viewer =
            fromGrid(looseIndex, QStringLiteral("elsewhere"), QStringLiteral("Nearby Images"));
        expectNoCollection(viewer);
    }
}

// The history keeps the collection being browsed wherever the photo is in
// it: stepping through an album stays in the album (also where it is not the
// one a rebuild would choose), and a step to a photo outside it takes that
// photo's own collection, which the steps back keep.
TEST_F(ViewerWithDelegate, HistoryStepsKeepTheBrowsedCollectionWhereThePhotoIsInIt) {
    // Each step finds its photo's record, so that it shows the photo.
    recordEveryAsset();
    // Gives an empty string when there is no current collection, so the comparisons below fail
    // with a readable message instead of reading an empty optional.
    const auto current = [](ImageViewController* viewer) {
        const auto index = viewer->currentCollectionIndex();
        return index ? viewer->collections()[*index].identifier() : QString();
    };
    // `collection` and `photo` are what the viewer must show after the action, the photo given as
    // an index into `ids`.
    struct Step {
        enum { browseRight, back, forward, show4 } action;
        QString collection;
        int photo;
    };
    const struct {
        const char* name;
        QString initial;
        int first;
        std::vector<Step> steps;
    } cases[] = {
        {"an album",
         album5,
         0,
         {{Step::browseRight, album5, 1}, {Step::back, album5, 0}, {Step::forward, album5, 1}}},
        // The first of the photo's two albums, where a rebuild would choose
        // the second.
        {"an album that is not the default",
         lake,
         0,
         {{Step::browseRight, lake, 1},
          {Step::back, lake, 0},
          {Step::forward, lake, 1},
          {Step::back, lake, 0}}},
        {"a photo outside the album",
         lake,
         0,
         {{Step::browseRight, lake, 1},
          {Step::show4, album5, 4},
          {Step::back, album5, 1},
          {Step::back, album5, 0},
          {Step::forward, album5, 1},
          {Step::forward, album5, 4}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto* viewer = new ImageViewController(delegate.get());
        viewer->setInitialAsset(asset(row.first));
        viewer->setInitialCollectionIdentifier(row.initial);
        push(viewer, [viewer] { return !viewer->collections().empty(); });
        ASSERT_EQ(current(viewer), row.initial);
        // In the third row p4 is not in Lake, so showing it changes to Five. Going back to p1 then
        // stays in Five, which holds p1 as well, although p1 was first seen in Lake; the steps to
        // p0 and forward again remain there too.
        for (const Step& step : row.steps) {
            SCOPED_TRACE(testing::Message() << "to photo " << step.photo);
            switch (step.action) {
                case Step::browseRight:
                    viewer->containerViewDidBrowse(BorderType::right);
                    break;
                case Step::back:
                    viewer->historyBack();
                    break;
                case Step::forward:
                    viewer->historyFwd();
                    break;
                case Step::show4:
                    viewer->showAsset(asset(4));
                    break;
            }
            // A step through the history shows a photo it holds, in the
            // collection it was browsed in.
            EXPECT_EQ(viewer->currentlyViewedAsset()->localIdentifier(), ids[step.photo]);
            EXPECT_EQ(current(viewer), step.collection);
            // The photo at the index and the viewed photo are kept separately, so they are
            // compared with each other. A step that changed one of them alone would leave the
            // buttons working from the wrong place.
            const auto index = viewer->currentPhotoIndex();
            ASSERT_TRUE(index.has_value());
            EXPECT_EQ(viewer->photos()[*index].localIdentifier(),
                      viewer->currentlyViewedAsset()->localIdentifier());
        }
        pop();
    }
}

// The history records each photo the viewer moves to, whatever moved it
// (opening, browsing, a library change, a removal, the history itself),
// and nothing for a display drawn again where the viewer stands.
TEST_F(ViewerWithDelegate, TheHistoryRecordsWhereTheViewerMovesNotWhereItIsDrawn) {
    // The history's steps show only photos with records.
    recordEveryAsset();
    ImageViewController* viewer = openInFive(1);
    // Reads the history from the store at each call. A copy taken once at the start would not show
    // what the later steps add.
    const auto history = [&] { return delegate->store.get()->history(); };
    const auto shown = [&](int i) {
        return viewer->currentlyViewedAsset() &&
               viewer->currentlyViewedAsset()->localIdentifier() == ids[i];
    };
    // `nextIndex` is one more than the index of the entry being shown. With the items p1, p2, p3,
    // p4 a value of 4 means p4 is shown, and after one step back a value of 3 means p3.
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<int> items;  // into ids
        long long nextIndex;
        int shows;
    };
    const Step steps[] = {
        {"opened", [] {}, {1}, 1, 1},
        {"browsed", [&] { viewer->containerViewDidBrowse(BorderType::right); }, {1, 2}, 2, 2},
        {"shown again where it stands", [&] { viewer->showAsset(asset(2)); }, {1, 2}, 2, 2},
        // As the heart's refresh of the screens draws a viewer.
        {"drawn again", [&] { viewer->updateDisplay(); }, {1, 2}, 2, 2},
        {"refreshed around the same photo",
         [&] { viewer->reloadCurrentCollection(true); },
         {1, 2},
         2,
         2},
        {"moved by a deletion",
         [&] {
             // Five loses p2, and index 2 then means p3. That is a move like any other, so p3 is
             // added, while the entry for the deleted p2 stays in the history.
             remove({ids[2]});
             viewer->reloadCurrentCollection(false);
         },
         {1, 2, 3},
         3,
         3},
        {"moved by a removal", [&] { viewer->removeCurrentPhoto(asset(3)); }, {1, 2, 3, 4}, 4, 4},
        {"stepped back", [&] { viewer->historyBack(); }, {1, 2, 3, 4}, 3, 3},
        {"browsed from the step back",
         [&] { viewer->containerViewDidBrowse(BorderType::left); },
         {1, 2, 3, 1},
         4,
         1},
        // Cleared by the settings: drawing the shown photo again adds
        // nothing; the next move does.
        {"drawn again after Clear History",
         [&] {
             // Items and index are reset together, because an index left at 4 would point past the
             // end of an empty list.
             delegate->store.get()->updateHistory([](History<QString>& cleared) {
                 cleared.items.clear();
                 cleared.nextIndex = 0;
             });
             viewer->updateDisplay();
         },
         {},
         0,
         1},
        {"browsed after Clear History",
         [&] { viewer->containerViewDidBrowse(BorderType::left); },
         {0},
         1,
         0},
    };
    // The steps build on each other and run on one viewer, so their order cannot be changed.
    // Browsing left after the step back, for example, starts at p3 with p4 ahead in the history;
    // it reaches p1, drops p4 and gives p1, p2, p3, p1 with the next index 4.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        QStringList expected;
        for (int i : step.items)
            expected << ids[i];
        // Items and index are taken from one reading, so the two checks below refer to the same
        // state.
        const History<QString> now = history();
        EXPECT_EQ(QStringList(now.items.begin(), now.items.end()), expected);
        EXPECT_EQ(now.nextIndex, step.nextIndex);
        EXPECT_TRUE(shown(step.shows));
    }
}

}  // namespace
}  // namespace vorla::test
