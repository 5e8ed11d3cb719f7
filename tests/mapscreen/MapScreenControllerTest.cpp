// The map screen on a temporary library: the start-up map, the rebuild's
// stored map, selection fills, widening, empty libraries and unchanged
// selections; the normalising queue; the input through the real event
// adapter's notification and QTest; the life cycle's review, memory warning
// and rebuild after a change; and the three window writers at once.

#include "MapScreenFixture.h"
#include "model/AppController.h"
#include "model/Settings.h"
#include "model/YearInfo.h"
#include "platform/system/NotificationCenter.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UIViewport.h"
#include "platform/ui/UIVisualEffectView.h"
#include "viewer/ImageViewController.h"

#include <QSignalSpy>

namespace vorla::test {
namespace {

QDateTime year(int y) {
    return QDateTime(QDate(y, 6, 1), QTime(12, 0), Qt::UTC);
}

void wheel(long long flags, long long dx, long long dy) {
    AppEvent event;
    event.type = AppEvent::typeScrollWheel;
    event.flags = static_cast<int32_t>(flags);
    event.scrollingDeltaX = static_cast<int32_t>(dx);
    event.scrollingDeltaY = static_cast<int32_t>(dy);
    AppController::post(event);
}

class MapScreen : public MapScreenFixture {};

TEST_F(MapScreen, StartUpShowsTheSortedMapOfTheFolderCentredOnTheNewest) {
    writePhotos(5);
    UserDefaults::standard().removeObjectForKey("userHasSeenIntro");
    start();
    ASSERT_TRUE(waitForMap({2, 3}));
    const auto records = screen->store()->imageInfos();
    EXPECT_EQ(records.size(), 5);
    for (const auto& record : records) {
        EXPECT_GE(record->mapPosition().x, 0);
        EXPECT_TRUE(record->isFeatureVectorValid());
    }
    // Five records on six cells: one filler copy.
    int copies = 0;
    for (const auto& row : screen->window().globalMap->places)
        for (const auto& cell : row)
            copies += static_cast<ImageInfo&>(*cell).isCloneOfLocalIdentifier().has_value();
    EXPECT_EQ(copies, 1);
    ASSERT_TRUE(waitUntil([&] { return screen->launchView()->isHidden(); }, 60000));
    // The first launch starts the tutorial with its introduction.
    EXPECT_TRUE(Settings::userHasSeenIntro.read());
    EXPECT_FALSE(Settings::userHasSeenUsage.read());
    EXPECT_TRUE(screen->store()->sortedMap());
    EXPECT_EQ(screen->store()->sortedMap(), screen->window().globalMap);
}

TEST_F(MapScreen, AnAuthorisedEmptyLibraryShowsNoMap) {
    start();
    ASSERT_TRUE(waitUntil([&] { return screen->library().accessIsDenied.load(); }));
    EXPECT_TRUE(screen->window().globalSize.isEmpty());
}

// The rebuild's tables run on synthetic records once the start-up pass of
// the empty library has ended.
class MapRebuild : public MapScreenFixture {
  protected:
    void SetUp() override {
        MapScreenFixture::SetUp();
        start();
        ASSERT_TRUE(waitUntil([&] { return screen->library().accessIsDenied.load(); }));
    }
    void setRecords(int count) {
        ImageInfoDictionary records;
        for (int i = 0; i < count; ++i) {
            auto record = syntheticRecord(QStringLiteral("r%1").arg(i), year(2000 + i % 20));
            records.insert(record->asset()->localIdentifier(), record);
        }
        screen->store()->setImageInfos(records);
    }
    std::shared_ptr<Map> storedMapOf(int cols, int rows) {
        auto map = std::make_shared<Map>();
        const auto records = screen->store()->imageInfos().values();
        for (int r = 0; r < rows; ++r) {
            Map::Row row;
            for (int c = 0; c < cols; ++c)
                row.push_back(records[(r * cols + c) % records.size()]);
            map->places.push_back(row);
        }
        return map;
    }
};

TEST_F(MapRebuild, AStoredMapThatFitsIsKeptAndOneThatDoesNotIsSortedAgain) {
    struct Case {
        int count;
        bool kept;
        GridSize grid;
    };
    for (const Case c : {Case{1000, true, {32, 32}}, Case{1025, false, {32, 33}}}) {
        SCOPED_TRACE(c.count);
        setRecords(c.count);
        const auto stored = storedMapOf(32, 32);
        screen->store()->setSortedMap(stored);
        delegate.imageInfosAndSortedMapNeedSave = false;
        screen->setForceResortingOfMap(false);
        screen->library().globalMapLocalIdentifiers.set({});
        rebuild();
        EXPECT_EQ(screen->window().globalSize, c.grid);
        EXPECT_EQ(screen->store()->sortedMap() == stored, c.kept);
        EXPECT_EQ(delegate.imageInfosAndSortedMapNeedSave.load(), !c.kept);
        EXPECT_EQ(screen->store()->sortedMap(), screen->window().globalMap);
    }
}

TEST_F(MapRebuild, AnUnchangedSelectionLeavesTheMapAndAForcedOneSortsAgain) {
    setRecords(16);
    rebuild();
    const auto first = screen->window().globalMap;
    ASSERT_EQ(screen->window().globalSize, (GridSize{4, 4}));
    rebuild();
    EXPECT_EQ(screen->window().globalMap, first);
    screen->setForceResortingOfMap(true);
    rebuild();
    EXPECT_NE(screen->window().globalMap, first);
    EXPECT_FALSE(screen->forceResortingOfMap());
}

TEST_F(MapRebuild, ASelectionFillsWithCopiesAndThenEmptyRecords) {
    setRecords(2);
    // Years: one enabled year holding the two records and eight more
    // identifiers without records: 3 x 4 cells, 2 records, 2 copies and 8
    // empty records.
    auto yearRecord = std::make_shared<YearInfo>(2020);
    const auto values = screen->store()->imageInfos().values();
    std::vector<std::shared_ptr<ImageInfo>> infos(values.begin(), values.end());
    for (int i = 0; i < 8; ++i)
        infos.push_back(syntheticRecord(QStringLiteral("gone%1").arg(i)));
    yearRecord->setImageInfos(infos);
    yearRecord->setEnabled(true);
    auto other = std::make_shared<YearInfo>(2021);
    other->setEnabled(false);
    delegate.yearInfos.set({{2020, yearRecord}, {2021, other}});
    rebuild();
    ASSERT_EQ(screen->window().globalSize, (GridSize{3, 4}));
    int records = 0, copies = 0, empty = 0;
    for (const auto& row : screen->window().globalMap->places) {
        for (const auto& cell : row) {
            auto& info = static_cast<ImageInfo&>(*cell);
            if (!info.asset()) {
                ++empty;
                EXPECT_EQ(info.features(), std::vector<float>(featureVectorLength, 0.0f));
            } else if (info.isCloneOfLocalIdentifier()) {
                ++copies;
            } else {
                ++records;
            }
        }
    }
    EXPECT_EQ(records, 2);
    EXPECT_EQ(copies, 2);
    EXPECT_EQ(empty, 8);
}

TEST_F(MapRebuild, ASelectionWithoutImagesIsWidenedToEveryYear) {
    setRecords(4);
    auto y = std::make_shared<YearInfo>(2020);
    y->setImageInfos({});
    y->setEnabled(false);
    auto z = std::make_shared<YearInfo>(2021);
    z->setEnabled(false);
    delegate.yearInfos.set({{2020, y}, {2021, z}});
    rebuild();
    EXPECT_TRUE(y->isEnabled());
    EXPECT_TRUE(z->isEnabled());
    EXPECT_EQ(screen->window().globalSize, (GridSize{2, 2}));
    EXPECT_TRUE(screen->globalMapLocalIdentifiers().isEmpty());
}

TEST_F(MapRebuild, ARecordWithoutAWholeVectorIsSortedAsZerosAndStaysInvalid) {
    setRecords(3);
    auto broken = syntheticRecord("broken");
    broken->setFeatures({1.0f, 2.0f});
    broken->setFeatureVectorValid(false);
    auto records = screen->store()->imageInfos();
    records.insert("broken", broken);
    screen->store()->setImageInfos(records);
    rebuild();
    EXPECT_EQ(screen->window().globalSize, (GridSize{2, 2}));
    EXPECT_EQ(broken->features(), std::vector<float>(featureVectorLength, 0.0f));
    EXPECT_FALSE(broken->isFeatureVectorValid());
}

TEST_F(MapRebuild, TheImageUnderTheCentreStaysThere) {
    setRecords(25);
    rebuild();
    const auto record = screen->store()->imageInfos().value("r7");
    ASSERT_TRUE(runOffMain([&] { screen->showImageInMap(*record->asset()); }));
    QCoreApplication::processEvents();
    screen->setForceResortingOfMap(true);
    rebuild();
    EXPECT_EQ(delegate.localIdentifierShownInMapCenter.get(), "r7");
    const auto position = record->mapPosition();
    EXPECT_EQ(screen->window().viewMapPositionCenter.x % 5, position.x);
    EXPECT_EQ(screen->window().viewMapPositionCenter.y % 5, position.y);
}

TEST_F(MapRebuild, InputFollowsTheWheelAndTheKeys) {
    setRecords(400);
    rebuild();
    MapView* view = screen->mapView();
    settleNormalizations();
    struct Case {
        const char* name;
        long long flags, dx, dy;
        QPointF offset;
        double zoom;
        double angle;
    };
    const Case cases[] = {
        {"pan", 0, 10, -4, {5, -2}, 1.5, 25},
        {"zoom", 1, 0, 25, {0, 0}, 2.0, 25},
        {"tilt", 4, 0, 8, {0, 0}, 1.5, 23},
        {"shiftIgnored", 2, 40, 40, {0, 0}, 1.5, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setOffset({0, 0});
        view->setZoom(1.5);
        view->setAngle(25);
        settleNormalizations();
        // Read before the normalisation the wheel asks for has run.
        wheel(c.flags, c.dx, c.dy);
        EXPECT_NEAR(view->offset().x(), c.offset.x(), 1e-9);
        EXPECT_NEAR(view->offset().y(), c.offset.y(), 1e-9);
        EXPECT_NEAR(view->zoom(), c.zoom, 1e-9);
        EXPECT_NEAR(view->angle(), c.angle, 1e-9);
        settleNormalizations();
    }
    // Keys: Shift+Up zooms in by 1.2, Shift+Down out by 1.2, the tilt
    // commands step by 2 degrees.
    view->setZoom(1.5);
    settleNormalizations();
    screen->zoomIn();
    EXPECT_NEAR(view->zoom(), 1.8, 1e-9);
    settleNormalizations();
    view->setZoom(2);
    screen->zoomOut();
    EXPECT_NEAR(view->zoom(), 2 / 1.2, 1e-9);
    screen->increaseTiltAngle();
    EXPECT_NEAR(view->angle(), 27, 1e-9);
    screen->decreaseTiltAngle();
    EXPECT_NEAR(view->angle(), 25, 1e-9);
    settleNormalizations();
}

TEST_F(MapRebuild, ZoomingOutStopsAtTheMinimumZoom) {
    setRecords(400);
    rebuild();
    settleNormalizations();
    MapView* view = screen->mapView();
    const double floor = screen->minimumZoom(view->imageSize().width() + view->border());
    ASSERT_GT(floor, 0);
    view->setZoom(floor * 1.1);
    settleNormalizations();
    screen->zoomOut();
    EXPECT_NEAR(view->zoom(), screen->minimumZoom(view->imageSize().width() + view->border()),
                1e-9);
    settleNormalizations();
}

TEST_F(MapRebuild, APanFarAheadBlocksInputUntilTheNormalisationHasRun) {
    setRecords(400);
    rebuild();
    settleNormalizations();
    MapView* view = screen->mapView();
    view->setOffset({screen->screenWidth() * 2 + 1, 0});
    screen->normalizeMapView(false, false);
    EXPECT_FALSE(screen->keyBoardCommandsEnabled());
    EXPECT_FALSE(screen->mouseEnabled());
    EXPECT_FALSE(screen->panGestureRecognizer()->isEnabled());
    EXPECT_TRUE(screen->tapGestureRecognizer()->isEnabled());
    EXPECT_TRUE(screen->activityIndicator()->isAnimating());
    settleNormalizations();
    EXPECT_TRUE(screen->keyBoardCommandsEnabled());
    EXPECT_TRUE(screen->mouseEnabled());
    EXPECT_TRUE(screen->panGestureRecognizer()->isEnabled());
    // The window followed the offset by whole cells.
    EXPECT_LT(std::abs(view->offset().x()), screen->screenWidth());
}

TEST_F(MapRebuild, QuickRequestsCollapseAndAMemoryWarningRedrawsAfterItsPause) {
    setRecords(400);
    rebuild();
    settleNormalizations();
    MapView* view = screen->mapView();
    // Three requests at once: the waiting one is cancelled by the third.
    view->moveOffsetBy({300, 0});
    screen->normalizeMapView(false, false);
    screen->normalizeMapView(false, false);
    screen->normalizeMapView(false, false);
    EXPECT_EQ(screen->pendingNormalizations(), 1u);
    settleNormalizations();

    UIApplication::shared().postMemoryWarning();
    EXPECT_TRUE(screen->activityIndicator()->isAnimating());
    EXPECT_FALSE(view->backingImage());
    // The window keeps running during the pause, and the map comes back.
    ASSERT_TRUE(waitUntil([&] { return view->backingImage().has_value(); }, 10000));
}

TEST_F(MapRebuild, TheReviewIsRequestedOnceFromTheTenthDayWithAVisibleFilterButton) {
    for (const auto& [days, asked] : {std::pair{9LL, false}, std::pair{10LL, true}}) {
        SCOPED_TRACE(days);
        Settings::userHasBeenAskedForReview.write(false);
        Settings::appUsageCount.write(days);
        screen->updateFilterButton(true);
        screen->requestReviewIfAppropriate();
        EXPECT_FALSE(Settings::userHasBeenAskedForReview.read());
        screen->updateFilterButton(false);
        screen->requestReviewIfAppropriate();
        EXPECT_EQ(Settings::userHasBeenAskedForReview.read(), asked);
    }
}

TEST_F(MapRebuild, TheFilterButtonModes) {
    struct Case {
        long long mode;
        bool effectShown;
        bool transparentShown;
    };
    for (const Case c : {Case{2, false, true}, Case{1, true, false}, Case{0, true, false}}) {
        SCOPED_TRACE(c.mode);
        Settings::filterButtonMode.set(c.mode);
        screen->updateFilterButton(false);
        EXPECT_EQ(!screen->filterButtonEffectView()->isHidden(), c.effectShown);
        EXPECT_EQ(!screen->filterButtonTransparent()->isHidden(), c.transparentShown);
        screen->updateFilterButton(true);
        EXPECT_TRUE(screen->filterButtonEffectView()->isHidden());
        EXPECT_TRUE(screen->filterButtonTransparent()->isHidden());
    }
}

TEST_F(MapRebuild, RebuildNormalisationAndCentringRunTogether) {
    setRecords(900);
    rebuild();
    settleNormalizations();
    const auto record = screen->store()->imageInfos().value("r42");
    std::atomic<bool> stop{false};
    std::thread centring([&] {
        while (!stop.load())
            screen->showImageInMap(*record->asset());
    });
    for (int i = 0; i < 3; ++i) {
        screen->mapView()->moveOffsetBy({200, 120});
        screen->normalizeMapView(i == 1, false);
        screen->setForceResortingOfMap(true);
        rebuild();
    }
    stop = true;
    centring.join();
    settleNormalizations();
    const MapWindowSnapshot window = screen->window();
    EXPECT_EQ(window.globalSize, (GridSize{30, 30}));
    EXPECT_EQ(screen->store()->sortedMap(), window.globalMap);
}

TEST_F(MapRebuild, AClickOpensTheViewerOnTheImageUnderItAndTheUnwindReturns) {
    UIStoryboard& board = UIStoryboard::storyboard(QStringLiteral("Main"));
    board.registerSegue<MapViewController>(MapViewController::imageViewSegue,
                                           UIStoryboardSegueKind::show,
                                           [] { return new ImageViewController; });
    board.registerUnwindSegue<ImageViewController>(MapViewController::unwindToMapSegue,
                                                   MapViewController::unwindAction);
    setRecords(400);
    rebuild();
    settleNormalizations();
    QWidget* surface = screen->viewport()->viewport();
    const QPoint centre(surface->width() / 2, surface->height() / 2);
    QTest::mouseClick(surface, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(waitUntil([&] {
        return dynamic_cast<ImageViewController*>(navigation->topViewController()) != nullptr &&
               !navigation->isTransitioning();
    }));
    auto* viewer = static_cast<ImageViewController*>(navigation->topViewController());
    const auto shown = screen->mapView()->infoOfSelectedImage();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(viewer->initialAsset());
    EXPECT_EQ(viewer->initialAsset()->localIdentifier(), shown->asset()->localIdentifier());
    EXPECT_EQ(viewer->photos().size(), 1);
    EXPECT_EQ(viewer->currentPhotoIndex(), 0);
    // While the viewer covers the map, the wheel does not move it.
    const QPointF offset = screen->mapView()->offset();
    wheel(0, 100, 100);
    EXPECT_EQ(screen->mapView()->offset(), offset);

    viewer->performSegue(MapViewController::unwindToMapSegue, viewer);
    ASSERT_TRUE(waitUntil([&] {
        return navigation->topViewController() == screen && !navigation->isTransitioning();
    }));
    board.clear();
}

}  // namespace
}  // namespace vorla::test
