// The map screen on a temporary library: the start-up map, the rebuild's
// stored map, selection fills, widening, empty libraries and unchanged
// selections; the normalising queue; the input through the real event
// adapter's notification and QTest; the life cycle's review, memory warning
// and rebuild after a change; and the three window writers at once.

#include "FakeMountTable.h"
#include "FrameContent.h"
#include "MapScreenFixture.h"
#include "model/AppController.h"
#include "model/MapViewSettings.h"
#include "model/Settings.h"
#include "model/YearInfo.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/system/NotificationCenter.h"
#include "platform/ui/Localization.h"
#include "platform/ui/MediaTime.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UIPinchGestureRecognizer.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UIViewport.h"
#include "platform/ui/UIVisualEffectView.h"
#include "viewer/ImageViewController.h"

#include <QElapsedTimer>
#include <QNativeGestureEvent>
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
    ASSERT_TRUE(waitUntil([&] { return test::seam(*screen).launchView()->isHidden(); }, 60000));
    // The first launch starts the tutorial with its introduction.
    EXPECT_TRUE(Settings::userHasSeenIntro.read());
    EXPECT_FALSE(Settings::userHasSeenUsage.read());
    UsageOverlayView* tutorial = test::seam(*screen).usageOverlayView();
    EXPECT_FALSE(tutorial->isHidden());
    EXPECT_EQ(tutorial->currentInfo, UsageOverlayView::GestureInfo::intro);
    EXPECT_TRUE(tutorial->includesIntro);
    EXPECT_TRUE(screen->store()->sortedMap());
    EXPECT_EQ(screen->store()->sortedMap(), screen->window().globalMap);
}

TEST_F(MapScreen, AnAuthorisedEmptyLibraryShowsNoMapButTheNoImagesBox) {
    start();
    ASSERT_TRUE(waitUntil([&] { return test::seam(*screen).library().accessIsDenied.load(); }));
    EXPECT_TRUE(screen->window().globalSize.isEmpty());
    MapInfoView* box = test::seam(*screen).mapInfoView();
    ASSERT_TRUE(waitUntil([&] { return !box->isBoxHidden(); }));
    EXPECT_EQ(box->title, QStringLiteral("No Images"));
    EXPECT_EQ(
        box->message,
        QStringLiteral("Please add photos or videos to your photo folder and open Vorla again."));
    EXPECT_EQ(box->buttonMode(), MapInfoView::ButtonMode::none);
    // It stays: nothing dismisses it on its own (a fixed time: no condition
    // shows that a dismissal does not come).
    QTest::qWait(500);
    EXPECT_FALSE(box->isBoxHidden());
}

// The start as the program makes it: its library holds the check of its
// catalog and the rescan of its folder until the screen has presented its
// first map, and the screen's first presentation comes with the map drawn
// and the launch view gone, once, whatever the rebuilds after it. The held
// rescan then finds the photo added while the program was closed.
TEST_F(MapScreen, TheStartsFirstPresentationComesWithItsMapAndLetsTheLibrarysWorkGo) {
    writePhotos(3);
    library.open();
    library.close();
    PhotoSpec late;
    late.dateTaken = utc(2021, 2, 3);
    ASSERT_TRUE(MediaFixtures::writeJpeg(library.path(QStringLiteral("late.jpg")), late));
    PHPhotoLibraryConfiguration configuration{library.folder, library.catalog, library.watch};
    configuration.holdBackgroundWork = true;
    library.library = std::make_shared<PHPhotoLibrary>(configuration);
    PHPhotoLibrary::setShared(library.library);

    struct Presented {
        bool launchViewHidden;
        bool mapDrawn;
        bool libraryScanned;
    };
    std::vector<Presented> presentations;
    makeScreen();
    screen->whenFirstPresented([&] {
        presentations.push_back({test::seam(*screen).launchView()->isHidden(),
                                 !screen->window().globalSize.isEmpty() &&
                                     screen->mapView()->backingImage().has_value(),
                                 library.library->hasScanned()});
        library.library->releaseBackgroundWork();
    });
    showScreen();
    ASSERT_TRUE(waitUntil([&] { return !presentations.empty(); }, 60000));
    EXPECT_TRUE(presentations[0].launchViewHidden);
    EXPECT_TRUE(presentations[0].mapDrawn);
    EXPECT_FALSE(presentations[0].libraryScanned) << "the held work ran before the first map";
    ASSERT_TRUE(waitUntil(
        [&] { return screen->store()->imageInfos().size() == 4 && screen->isIdle(); }, 60000));
    EXPECT_EQ(presentations.size(), 1u);
}

// A start without a map presents what it shows instead, and lets the work go
// then too: the box of an empty library, or of a folder that went away since
// the last start.
struct StartWithoutAMapCase {
    const char* name;
    bool folderGone;
    const char* box;
};

class StartWithoutAMap : public MapScreenFixture,
                         public ::testing::WithParamInterface<StartWithoutAMapCase> {};

TEST_P(StartWithoutAMap, PresentsWhatItShowsInstead) {
    if (GetParam().folderGone) {
        writePhotos(2);
        library.open();
        library.close();
        ASSERT_TRUE(QDir(library.folder).removeRecursively());
    }
    library.open();
    std::vector<QString> boxesAtPresentation;
    makeScreen();
    screen->whenFirstPresented(
        [&] { boxesAtPresentation.push_back(test::seam(*screen).mapInfoView()->title); });
    showScreen();
    ASSERT_TRUE(waitUntil([&] { return !boxesAtPresentation.empty(); }, 60000));
    EXPECT_EQ(boxesAtPresentation, (std::vector<QString>{QString::fromLatin1(GetParam().box)}));
    EXPECT_FALSE(test::seam(*screen).launchView()->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Starts, StartWithoutAMap,
                         ::testing::Values(StartWithoutAMapCase{"EmptyLibrary", false, "No Images"},
                                           StartWithoutAMapCase{"FolderGone", true,
                                                                "Access to Images Denied"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The library folder moved away while the map shows, with a screen open
// above it: that screen closes, the map shows the access-denied box and
// takes no click, and when the folder is back the same records (with their
// vectors) make the map again.
TEST_F(MapScreen, AFolderThatGoesAwayShowsTheDeniedBoxAndItsReturnKeepsEveryRecord) {
    writePhotos(6);
    start();
    ASSERT_TRUE(waitUntil([&] { return !screen->window().globalSize.isEmpty(); }, 60000));
    MapInfoView* box = test::seam(*screen).mapInfoView();
    ASSERT_TRUE(waitUntil([&] { return box->isBoxHidden() && screen->isIdle(); }, 60000));
    const ImageInfoDictionary before = screen->store()->imageInfos();
    ASSERT_EQ(before.size(), 6);
    navigation->pushViewController(new UIViewController, false);
    ASSERT_TRUE(waitUntil([&] { return !navigation->isTransitioning(); }));

    const QString away = library.dir.path() + QStringLiteral("/Away");
    ASSERT_TRUE(QDir().rename(library.folder, away));
    ASSERT_TRUE(waitUntil(
        [&] {
            return navigation->topViewController() == screen && !navigation->isTransitioning() &&
                   !box->isBoxHidden() && box->title == QStringLiteral("Access to Images Denied");
        },
        60000));
    EXPECT_FALSE(test::seam(*screen).tapGestureRecognizer()->isEnabled());
    EXPECT_TRUE(screen->filterButtonsHidden());
    EXPECT_EQ(screen->store()->imageInfos(), before);

    ASSERT_TRUE(QDir().rename(away, library.folder));
    ASSERT_TRUE(
        waitUntil([&] { return box->isBoxHidden() && !library.library->isRootMissing(); }, 60000));
    ASSERT_TRUE(waitUntil([&] { return screen->isIdle(); }, 60000));
    const ImageInfoDictionary after = screen->store()->imageInfos();
    EXPECT_EQ(after, before);
    for (const auto& record : after)
        EXPECT_TRUE(record->isFeatureVectorValid());
    EXPECT_TRUE(test::seam(*screen).tapGestureRecognizer()->isEnabled());
    EXPECT_FALSE(screen->window().globalSize.isEmpty());
}

// A start while the library's drive is not mounted, its mount point left as
// an empty folder, with the records of an earlier run stored: the screen
// presents the access-denied box, not "No Images", and when the drive is
// mounted the map shows the stored records of its photos, under the
// identifiers the library gave them, without computing a vector again.
TEST_F(MapScreen, AStartWithoutTheLibrarysDriveShowsTheDeniedBoxAndItsReturnTheMap) {
    auto mounts = std::make_shared<FakeMountTable>();
    library.mounts = mounts;
    mounts->mount(library.folder, 7);
    writePhotos(6);
    library.open();
    {
        // What the earlier run saved.
        AppDelegate earlier;
        earlier.loadData();
        ImageInfoDictionary records;
        for (const PHAsset& asset : TemporaryLibrary::allAssets()) {
            auto record =
                std::make_shared<ImageInfo>(asset, asset.creationDate(), asset.modificationDate());
            record->calculateYear();
            record->setFeatures(screenVector(asset.localIdentifier()));
            record->setFeatureVectorValid(true);
            records.insert(asset.localIdentifier(), record);
        }
        ASSERT_EQ(records.size(), 6);
        earlier.store.get()->setImageInfos(records);
        earlier.saveData(true);
    }
    library.close();
    const QString drive = library.dir.path() + QStringLiteral("/Drive");
    ASSERT_TRUE(mounts->unmountDrive(library.folder, drive));

    // Started as the program starts: the library's check and rescan, which
    // would find the drive back, wait until the screen has presented what
    // it shows first.
    PHPhotoLibraryConfiguration configuration{library.folder, library.catalog, library.watch};
    configuration.holdBackgroundWork = true;
    configuration.mounts = mounts;
    library.library = std::make_shared<PHPhotoLibrary>(configuration);
    PHPhotoLibrary::setShared(library.library);
    makeScreen();
    std::vector<QString> boxesAtPresentation;
    screen->whenFirstPresented([&] {
        boxesAtPresentation.push_back(test::seam(*screen).mapInfoView()->title);
        library.library->releaseBackgroundWork();
    });
    showScreen();
    MapInfoView* box = test::seam(*screen).mapInfoView();
    ASSERT_TRUE(waitUntil([&] { return !boxesAtPresentation.empty(); }, 60000));
    EXPECT_EQ(boxesAtPresentation, std::vector<QString>{QStringLiteral("Access to Images Denied")});
    EXPECT_FALSE(box->isBoxHidden());
    ASSERT_TRUE(waitUntil([&] { return screen->isIdle(); }, 60000));
    EXPECT_EQ(box->title, QStringLiteral("Access to Images Denied"));
    EXPECT_TRUE(screen->window().globalSize.isEmpty());
    QStringList stored = screen->store()->imageInfos().keys();
    stored.sort();
    ASSERT_EQ(stored.size(), 6);
    std::atomic<int> computed{0};
    test::seam(*screen).library().setFeatureComputation(
        [&](ImageInfo& record, const PHAsset& asset, bool, std::atomic<bool>&) {
            ++computed;
            record.setFeatures(screenVector(asset.localIdentifier()));
            record.setFeatureVectorValid(true);
        });

    ASSERT_TRUE(mounts->mountDrive(library.folder, drive, 7));
    ASSERT_TRUE(waitUntil(
        [&] { return box->isBoxHidden() && !screen->window().globalSize.isEmpty(); }, 60000));
    ASSERT_TRUE(waitUntil([&] { return screen->isIdle(); }, 60000));
    QStringList shown = screen->store()->imageInfos().keys();
    shown.sort();
    EXPECT_EQ(shown, stored);
    for (const auto& record : screen->store()->imageInfos())
        EXPECT_TRUE(record->asset() && record->isFeatureVectorValid());
    EXPECT_EQ(computed.load(), 0);
}

// While the launch view shows, the box sits lower by the shift of the
// window's size (not of the view's size before its first layout); once the
// launch view has gone, the next box is centred.
TEST_F(MapScreen, TheMessageBoxSitsLowerOnlyWhileTheLaunchViewShows) {
    start(QSize(1440, 900));
    MapInfoView* box = test::seam(*screen).mapInfoView();
    ASSERT_TRUE(waitUntil([&] { return !box->isBoxHidden(); }));
    ASSERT_FALSE(test::seam(*screen).launchView()->isHidden());
    const auto shiftOfBox = [&] {
        QCoreApplication::processEvents();
        return box->effectView->frame().center().y() - box->bounds().height() / 2;
    };
    const struct {
        QSize size;
        double shift;
    } cases[] = {{{1440, 900}, 0}, {{667, 375}, 10}, {{568, 320}, 19}, {{1024, 768}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 x %2").arg(c.size.width()).arg(c.size.height()).toStdString());
        window->resize(c.size);
        EXPECT_TRUE(waitUntil([&] { return box->bounds().size() == QSizeF(c.size); }));
        EXPECT_TRUE(waitUntil([&] { return shiftOfBox() == c.shift; })) << shiftOfBox();
    }
    window->resize(568, 320);
    ASSERT_TRUE(waitUntil([&] { return shiftOfBox() == 19; }));
    screen->showIntroOrUsage();
    ASSERT_TRUE(test::seam(*screen).launchView()->isHidden());
    box->show(QStringLiteral("after the launch view"), MapInfoView::ButtonMode::none,
              MapInfoView::BackgroundMode::clear, QStringLiteral("Title"), false, false);
    EXPECT_TRUE(waitUntil([&] { return shiftOfBox() == 0; })) << shiftOfBox();
    // A later size change leaves it centred.
    window->resize(667, 375);
    EXPECT_TRUE(waitUntil([&] { return box->bounds().size() == QSizeF(667, 375); }));
    EXPECT_EQ(shiftOfBox(), 0);
}

// The rebuild's tables run on synthetic records once the start-up pass of
// the empty library has ended.
class MapRebuild : public MapScreenFixture {
  protected:
    void SetUp() override {
        MapScreenFixture::SetUp();
        start();
        ASSERT_TRUE(waitUntil([&] { return test::seam(*screen).library().accessIsDenied.load(); }));
    }
    void setRecords(int count) {
        ImageInfoDictionary records;
        for (int i = 0; i < count; ++i) {
            auto record = syntheticRecord(QStringLiteral("r%1").arg(i), year(2000 + i % 20));
            records.insert(record->asset()->localIdentifier(), record);
        }
        screen->store()->setImageInfos(records);
    }
    // A rebuilt map of `count` records, its box gone and its window settled.
    void showMap(int count) {
        setRecords(count);
        rebuild();
        waitForMessageBoxHidden();
        settleNormalizations();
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

// The box for a library that cannot be read names its folder and how to
// name another, in English and in German.
TEST_F(MapRebuild, TheAccessDeniedBoxNamesTheFolderAndHowToNameAnother) {
    const QString folder = PHPhotoLibrary::shared()->libraryFolder();
    ASSERT_FALSE(folder.isEmpty());
    MapInfoView* box = test::seam(*screen).mapInfoView();
    const struct {
        const char* language;
        const char* title;
    } cases[] = {{"en", "Access to Images Denied"}, {"de", "Zugriff auf Bilder verweigert"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The tables change on the main thread while no other reads them.
        ASSERT_TRUE(waitUntil([&] { return screen->isIdle(); }, 60000));
        ASSERT_TRUE(installTranslations(QString::fromUtf8(c.language)));
        screen->showAccessDeniedMessage();
        ASSERT_TRUE(waitUntil([&] { return !box->isBoxHidden(); }));
        EXPECT_EQ(box->title, QString::fromUtf8(c.title));
        EXPECT_TRUE(box->message.contains(QDir::toNativeSeparators(folder)))
            << box->message.toStdString();
        EXPECT_TRUE(box->message.contains(QStringLiteral("./run.sh")));
        EXPECT_TRUE(box->message.contains(QStringLiteral("VORLA_LIBRARY")));
        EXPECT_FALSE(box->message.contains(QStringLiteral("System Preferences")));
    }
    ASSERT_TRUE(waitUntil([&] { return screen->isIdle(); }, 60000));
    installTranslations(QStringLiteral("en"));
}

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
        test::seam(*screen).library().globalMapLocalIdentifiers.set({});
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
                EXPECT_EQ(info.featuresSnapshot(), std::vector<float>(featureVectorLength, 0.0f));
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
    EXPECT_EQ(broken->featuresSnapshot(), std::vector<float>(featureVectorLength, 0.0f));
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
    showMap(400);
    MapView* view = screen->mapView();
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

TEST_F(MapRebuild, TheProgressTextFormatsOnlyTheCountAndKeepsItsTails) {
    struct Case {
        int count;
        const char* remaining;
        const char* extra;
        const char* message;
    };
    const Case cases[] = {
        {1, "", "", "Arranging 1 images..."},
        {7, "\n3 seconds remaining", "", "Arranging 7 images...\n3 seconds remaining"},
        // Tails are shown as written, whatever they hold.
        {400, "\n%d left, 50% done", " %1%s\n",
         "Arranging 400 images...\n%d left, 50% done %1%s\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        setRecords(c.count);
        test::seam(*screen).library().infoTextRemainingMessage.set(QString::fromUtf8(c.remaining));
        test::seam(*screen).library().infoTextExtraSpace.set(QString::fromUtf8(c.extra));
        rebuild();
        MapInfoView* box = test::seam(*screen).mapInfoView();
        EXPECT_EQ(box->title, QStringLiteral("Map Update"));
        EXPECT_EQ(box->message, QString::fromUtf8(c.message));
        // The tails belong to one rebuild.
        EXPECT_TRUE(test::seam(*screen).library().infoTextRemainingMessage.get().isEmpty());
        EXPECT_TRUE(test::seam(*screen).library().infoTextExtraSpace.get().isEmpty());
        // The box goes when the map is there, and the map's gestures return.
        waitForMessageBoxHidden();
        EXPECT_TRUE(test::seam(*screen).panGestureRecognizer()->isEnabled());
        EXPECT_TRUE(test::seam(*screen).pinchGestureRecognizer()->isEnabled());
    }
}

TEST_F(MapRebuild, WhileTheMessageBoxShowsTheMapIgnoresInputButHelpOpensTheTutorial) {
    showMap(400);
    MapView* view = screen->mapView();
    MapInfoView* box = test::seam(*screen).mapInfoView();
    screen->messageBox().show(QStringLiteral("Some images could not be analysed."),
                              MapInfoView::ButtonMode::ok, MapInfoView::BackgroundMode::automatic,
                              QStringLiteral("Could not analyze all images"), true, true);
    EXPECT_FALSE(box->isBoxHidden());
    EXPECT_FALSE(test::seam(*screen).panGestureRecognizer()->isEnabled());
    EXPECT_FALSE(test::seam(*screen).tapGestureRecognizer()->isEnabled());
    const QPointF offset = view->offset();
    const double zoom = view->zoom();
    const double angle = view->angle();
    wheel(0, 40, 40);
    wheel(1, 0, 25);
    wheel(4, 0, 8);
    screen->zoomIn();
    screen->zoomOut();
    screen->increaseTiltAngle();
    screen->decreaseTiltAngle();
    screen->resetZoom();
    EXPECT_EQ(view->offset(), offset);
    EXPECT_EQ(view->zoom(), zoom);
    EXPECT_EQ(view->angle(), angle);
    // A dismissal without force leaves a box with the OK button (a fixed
    // time: no condition shows that it does not go later).
    box->dismiss(false, false);
    QTest::qWait(500);
    EXPECT_FALSE(box->isBoxHidden());

    screen->showHelp();
    UsageOverlayView* tutorial = test::seam(*screen).usageOverlayView();
    EXPECT_FALSE(tutorial->isHidden());
    EXPECT_EQ(tutorial->currentInfo, UsageOverlayView::GestureInfo::pan);
    EXPECT_FALSE(tutorial->includesIntro);
    EXPECT_FALSE(Settings::userHasSeenUsage.read());
    EXPECT_TRUE(Settings::userHasSeenIntro.read());
    // The tutorial comes in front of the box, and a click on its Next button
    // reaches the tutorial, not the box behind it.
    EXPECT_GT(tutorial->layer()->zPosition(), box->layer()->zPosition());
    QCoreApplication::processEvents();
    UIButton* next =
        tutorial->macNextButton->isHidden() ? tutorial->nextButton : tutorial->macNextButton;
    const QPointF onNext = next->convertPointToView(next->bounds().center(), screen->view());
    UIView* hit = screen->view()->hitTest(onNext, nullptr);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == tutorial || hit->isDescendantOfView(tutorial));
    // Without a box, help leaves the tutorial behind where a box would come.

    // OK closes the box; the gestures and the wheel work again.
    box->buttonPressed(nullptr);
    waitForMessageBoxHidden();
    screen->showHelp();
    EXPECT_LT(tutorial->layer()->zPosition(), box->layer()->zPosition());
    EXPECT_TRUE(test::seam(*screen).panGestureRecognizer()->isEnabled());
    EXPECT_TRUE(test::seam(*screen).tapGestureRecognizer()->isEnabled());
    wheel(0, 10, -4);
    EXPECT_NE(view->offset(), offset);
    settleNormalizations();
}

TEST_F(MapRebuild, AClickOnTheTutorialPanelStaysWithItAndItsButtonsWork) {
    // With the viewer behind its segue, a click that reached the map would
    // open it on the image under the panel.
    UIStoryboard& board = UIStoryboard::storyboard(QStringLiteral("Main"));
    board.registerSegue<MapViewController>(MapViewController::imageViewSegue,
                                           UIStoryboardSegueKind::show,
                                           [this] { return new ImageViewController(&delegate); });
    showMap(400);
    screen->showHelp();
    UsageOverlayView* tutorial = test::seam(*screen).usageOverlayView();
    ASSERT_FALSE(tutorial->isHidden());
    QWidget* surface = screen->viewport()->viewport();
    const auto click = [&](UIView* view, QPointF at) {
        const QPointF p = view->convertPointToView(at, nullptr);
        QTest::mouseClick(surface, Qt::LeftButton, {}, p.toPoint());
        QCoreApplication::processEvents();
    };
    const auto centreOf = [](UIView* view) { return view->bounds().center(); };
    // The panel's blank top corner and its disabled Back open no image.
    click(tutorial->macTutorialView, {6, 6});
    ASSERT_FALSE(tutorial->backButton->isEnabled());
    click(tutorial->backButton, centreOf(tutorial->backButton));
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(tutorial->currentInfo, UsageOverlayView::GestureInfo::pan);
    // Next and Back are pressed, not the map under them.
    click(tutorial->nextButton, centreOf(tutorial->nextButton));
    EXPECT_EQ(tutorial->currentInfo, UsageOverlayView::GestureInfo::zoom);
    click(tutorial->backButton, centreOf(tutorial->backButton));
    EXPECT_EQ(tutorial->currentInfo, UsageOverlayView::GestureInfo::pan);
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_FALSE(navigation->isTransitioning());
    board.clear();
}

TEST_F(MapRebuild, APinchAboutAPointBeyondTheHorizonZoomsWithoutMovingTheMap) {
    showMap(400);
    MapView* view = screen->mapView();
    view->setAngle(40);
    view->limitAngle();
    view->setZoom(1.5);
    settleNormalizations();
    QWidget* surface = screen->viewport()->viewport();
    const QPointF at(surface->width() / 2.0, surface->height() / 2.0);
    const auto send = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at, at,
                                  surface->mapToGlobal(at), value, QPointF());
        QCoreApplication::sendEvent(surface, &event);
    };
    struct Case {
        const char* name;
        QPointF zoomCentre;  // from the view's centre
        // The zoom keeps the map point under the zoom centre in place, which
        // moves the map; beyond the horizon there is no such point.
        bool mapMoves;
    };
    const Case cases[] = {
        // Far above the top edge, where the tilted plane has no point.
        {"beyond the horizon", {0, -1e6}, false},
        // Off the centre, on the map.
        {"on the map", {120, 80}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(
            viewToMapPoint(c.zoomCentre, view->usedAngle(), view->zoom(), view->fixedOffestY())
                .has_value(),
            c.mapMoves);
        view->setOffset({0, 0});
        view->setZoomCenterInSuperview(c.zoomCentre);
        const double before = view->zoom();
        send(Qt::BeginNativeGesture, 0);
        send(Qt::ZoomNativeGesture, 0.1);
        send(Qt::ZoomNativeGesture, 0.1);
        send(Qt::EndNativeGesture, 0);
        const QPointF offset = view->offset();
        EXPECT_TRUE(std::isfinite(offset.x()) && std::isfinite(offset.y()));
        EXPECT_TRUE(std::isfinite(view->zoom()));
        EXPECT_GT(view->zoom(), before);
        if (!c.mapMoves)
            EXPECT_EQ(offset, QPointF(0, 0));
        else
            EXPECT_NE(offset, QPointF(0, 0));
        settleNormalizations();
        view->setZoom(1.5);
        settleNormalizations();
    }
}

// Every way of zooming out stops at the same floor: the key, Ctrl and the
// wheel, and the pinch.
TEST_F(MapRebuild, ZoomingOutStopsAtTheMinimumZoom) {
    showMap(400);
    MapView* view = screen->mapView();
    QWidget* surface = screen->viewport()->viewport();
    const QPointF at(surface->width() / 2.0, surface->height() / 2.0);
    const auto pinch = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at, at,
                                  surface->mapToGlobal(at), value, QPointF());
        QCoreApplication::sendEvent(surface, &event);
    };
    const auto floorNow = [&] {
        return screen->minimumZoom(view->imageSize().width() + view->border());
    };
    struct Case {
        const char* name;
        std::function<void()> zoomOutFar;
    };
    const Case cases[] = {
        {"key", [&] { screen->zoomOut(); }},
        {"Ctrl and the wheel", [&] { wheel(1, 0, -5000); }},
        {"pinch",
         [&] {
             pinch(Qt::BeginNativeGesture, 0);
             for (int i = 0; i < 4; ++i)
                 pinch(Qt::ZoomNativeGesture, -0.9);
             pinch(Qt::EndNativeGesture, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double floor = floorNow();
        ASSERT_GT(floor, 0);
        view->setZoom(floor * 1.1);
        settleNormalizations();
        c.zoomOutFar();
        EXPECT_NEAR(view->zoom(), floorNow(), 1e-9);
        settleNormalizations();
    }
}

TEST_F(MapRebuild, APanFarAheadBlocksInputUntilTheNormalisationHasRun) {
    showMap(400);
    MapView* view = screen->mapView();
    view->setOffset({screen->screenWidth() * 2 + 1, 0});
    screen->normalizeMapView(false, false);
    EXPECT_FALSE(test::seam(*screen).keyBoardCommandsEnabled());
    EXPECT_FALSE(test::seam(*screen).mouseEnabled());
    EXPECT_FALSE(test::seam(*screen).panGestureRecognizer()->isEnabled());
    EXPECT_TRUE(test::seam(*screen).tapGestureRecognizer()->isEnabled());
    EXPECT_TRUE(test::seam(*screen).activityIndicator()->isAnimating());
    settleNormalizations();
    EXPECT_TRUE(test::seam(*screen).keyBoardCommandsEnabled());
    EXPECT_TRUE(test::seam(*screen).mouseEnabled());
    EXPECT_TRUE(test::seam(*screen).panGestureRecognizer()->isEnabled());
    // The window followed the offset by whole cells.
    EXPECT_LT(std::abs(view->offset().x()), screen->screenWidth());
}

// Drags of a few and of many cells and a flick, through the screen's own
// mouse input on a tilted, zoomed map larger than the window: a frame is
// grabbed after every step and while the glide and the normalisations end,
// and none is mostly the background. The far side of such a map lies behind
// the eye, which once had the map view and the mini-map culled whole.
TEST_F(MapRebuild, DragsAndAFlickNeverShowAnEmptyMap) {
    window->resize(1440, 900);
    showMap(400);
    MapView* view = screen->mapView();
    view->setZoom(2);
    view->setAngle(25);
    view->limitAngle();
    screen->normalizeMapView(false, false);
    settleNormalizations();
    QWidget* surface = screen->viewport()->viewport();
    ASSERT_TRUE(waitUntil([&] { return surface->size() == QSize(1440, 900); }));
    const QColor background = MapViewSettings::isDarkMapMode() ? Qt::black : Qt::white;
    int frames = 0;
    double worst = 0;
    const auto judge = [&] {
        QCoreApplication::processEvents();
        worst = std::max(worst, backgroundShare(surface->grab().toImage(), background));
        ++frames;
    };
    judge();
    ASSERT_LT(worst, emptyFrameShare) << "the map is not shown before the drags";
    const double cell = (view->imageSize().width() + view->border()) * view->zoom();
    struct Case {
        const char* name;
        double cells;
        int stepPoints;
        int pauseMs;  // between moves; a slow drag rests before the release
    };
    const Case cases[] = {{"2 cells", 2, 6, 40},
                          {"5 cells", 5, 8, 40},
                          {"20 cells", 20, 12, 30},
                          {"flick", 6, 24, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frames = 0;
        worst = 0;
        const bool flick = c.pauseMs < 10;
        const int distance = static_cast<int>(c.cells * cell);
        // The flick's speed is the gesture's own samples over the touches'
        // clock; on a busy machine the moves come later than they are sent,
        // which would make a slow drag of the flick. Its clock therefore
        // steps by the pause per move, never ahead of the real one (every
        // pause waits at least that long), so that handing the clock back
        // after the release moves it on, never back.
        double flickClock = mediaTime();
        if (flick)
            setMediaTimeSourceForTesting([&flickClock] { return flickClock; });
        QPoint at(1300, 450);
        QTest::mousePress(surface, Qt::LeftButton, {}, at);
        for (int moved = 0; moved < distance; moved += c.stepPoints) {
            at.rx() -= c.stepPoints;
            flickClock += c.pauseMs / 1000.0;
            QTest::mouseMove(surface, at);
            // The drag's pace, which sets its speed, is what the case varies.
            QTest::qWait(c.pauseMs);
            if (!flick)
                judge();
        }
        if (!flick) {
            // At rest before the release, so that it does not glide on: the
            // gesture's speed fades with time, not with a state to wait for.
            QTest::qWait(150);
            judge();
        }
        QTest::mouseRelease(surface, Qt::LeftButton, {}, at);
        if (flick) {
            setMediaTimeSourceForTesting({});
            EXPECT_TRUE(test::seam(*screen).isInertiaRunning()) << "the flick did not glide";
        }
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < 20000 && (test::seam(*screen).isInertiaRunning() ||
                                              test::seam(*screen).pendingNormalizations() > 0)) {
            QTest::qWait(30);  // a frame's pace between the judged pictures
            judge();
        }
        settleNormalizations();
        judge();
        EXPECT_LT(worst, emptyFrameShare) << frames << " frames judged";
    }
    // The drags moved the map by whole cells of the window.
    EXPECT_LT(std::abs(view->offset().x()), screen->screenWidth());
}

// A normalisation whose drawing is stopped (a newer request, a memory
// warning) leaves the window, its centre, the offset and the picture as they
// were; the next one moves them.
TEST_F(MapRebuild, AnAbortedNormalisationLeavesWindowAndCentreAsTheyWere) {
    showMap(1600);
    MapView* view = screen->mapView();
    // Within the zoom band, so that the normalisation shifts the drawn image.
    view->setZoom(1.5);
    screen->normalizeMapView(false, false);
    settleNormalizations();
    ASSERT_TRUE(view->backingImage());
    const double pitch = view->imageSize().width() + view->border();
    // The stop, as a newer request gives it, set again and again while the
    // normalisation draws. A normalisation that drew before the first stop
    // came counts as not stopped, and the next try starts from where it left.
    MapWindowSnapshot before;
    GridPosition shift;
    bool aborted = false;
    for (int attempt = 0; attempt < 20 && !aborted; ++attempt) {
        view->moveOffsetBy({pitch * 3.5, 0});
        shift = view->cellShift();
        ASSERT_NE(shift.x, 0);
        before = screen->window();
        const QPointF offset = view->offset();
        const GridPosition origin = view->mapOffestInGlobalMap();
        ASSERT_TRUE(view->backingImage());
        const qint64 shown = view->backingImage()->cacheKey();
        std::atomic<bool> stop{false};
        std::atomic<bool> stopping{false};
        std::thread stopper([&] {
            while (!stop.load()) {
                view->abortImageFetching.store(true);
                stopping.store(true);
            }
        });
        while (!stopping.load())
            std::this_thread::yield();
        screen->normalizeMapView(false, false);
        screen->waitForNormalizingQueue();
        stop = true;
        stopper.join();
        settleNormalizations();
        if (view->offset() != offset) {
            view->abortImageFetching.store(false);
            settleNormalizations();
            continue;
        }
        aborted = true;
        // The same cells of the torus (a cut may name them a lap further on).
        const GridSize global = before.globalSize;
        const auto onTorus = [&](GridPosition p) {
            return GridPosition{(p.x % global.width + global.width) % global.width,
                                (p.y % global.height + global.height) % global.height};
        };
        EXPECT_EQ(onTorus(screen->window().viewMapPositionCenter),
                  onTorus(before.viewMapPositionCenter));
        EXPECT_EQ(onTorus(view->mapOffestInGlobalMap()), onTorus(origin));
        ASSERT_TRUE(view->backingImage());
        EXPECT_EQ(view->backingImage()->cacheKey(), shown);
    }
    ASSERT_TRUE(aborted) << "no normalisation was stopped";

    view->abortImageFetching.store(false);
    screen->normalizeMapView(false, false);
    settleNormalizations();
    const GridPosition moved = screen->window().viewMapPositionCenter;
    const GridSize global = screen->window().globalSize;
    // Moved by the shift, on the torus.
    EXPECT_EQ(((before.viewMapPositionCenter.x - shift.x - moved.x) % global.width + global.width) %
                  global.width,
              0);
    EXPECT_LT(std::abs(view->offset().x()), pitch * 1.01);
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
    EXPECT_EQ(test::seam(*screen).pendingNormalizations(), 1u);
    settleNormalizations();

    UIApplication::shared().postMemoryWarning();
    EXPECT_TRUE(test::seam(*screen).activityIndicator()->isAnimating());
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
        EXPECT_EQ(!test::seam(*screen).filterButtonEffectView()->isHidden(), c.effectShown);
        EXPECT_EQ(!test::seam(*screen).filterButtonTransparent()->isHidden(), c.transparentShown);
        screen->updateFilterButton(true);
        EXPECT_TRUE(test::seam(*screen).filterButtonEffectView()->isHidden());
        EXPECT_TRUE(test::seam(*screen).filterButtonTransparent()->isHidden());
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
    // The image selected when the segue runs: the viewer shows the bar the
    // map hides, and the map's new size may select another cell later.
    std::shared_ptr<ImageInfo> shown;
    board.registerSegue<MapViewController>(MapViewController::imageViewSegue,
                                           UIStoryboardSegueKind::show, [&] {
                                               shown = screen->mapView()->infoOfSelectedImage();
                                               return new ImageViewController(&delegate);
                                           });
    board.registerUnwindSegue<ImageViewController>(MapViewController::unwindToMapSegue,
                                                   MapViewController::unwindAction);
    showMap(400);
    QWidget* surface = screen->viewport()->viewport();
    const QPoint centre(surface->width() / 2, surface->height() / 2);
    QTest::mouseClick(surface, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(waitUntil([&] {
        return dynamic_cast<ImageViewController*>(navigation->topViewController()) != nullptr &&
               !navigation->isTransitioning();
    }));
    auto* viewer = static_cast<ImageViewController*>(navigation->topViewController());
    ASSERT_TRUE(shown);
    ASSERT_TRUE(viewer->initialAsset());
    EXPECT_EQ(viewer->initialAsset()->localIdentifier(), shown->asset()->localIdentifier());
    // The viewer browses the photo's collection; it shows the clicked one.
    ASSERT_TRUE(viewer->currentPhotoIndex());
    ASSERT_LT(*viewer->currentPhotoIndex(), viewer->photos().size());
    EXPECT_EQ(viewer->photos()[*viewer->currentPhotoIndex()].localIdentifier(),
              shown->asset()->localIdentifier());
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
