#pragma once
// The map screen in a navigation controller in a shown window on a temporary
// photo library whose feature computation is a stand-in, for the map
// screen's tests and benchmark.

#include "LibraryTestSupport.h"
#include "MapScreenTestSeam.h"
#include "PhotoLibraryTestSupport.h"
#include "TestSupport.h"
#include "features/FeatureVector.h"
#include "mapscreen/MapInfoView.h"
#include "mapscreen/MapViewController.h"
#include "mapscreen/UsageOverlayView.h"
#include "mapview/MapView.h"
#include "model/AppDelegate.h"
#include "model/CollectionSelection.h"
#include "model/ImageInfo.h"
#include "model/ImageInfoStorage.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/system/UserDefaults.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace vorla::test {

// A vector that depends on the record's identifier: similar names, similar
// vectors do not matter here, only that every record has a whole one.
inline std::vector<float> screenVector(const QString& id) {
    std::vector<float> v(featureVectorLength, 0.0f);
    const unsigned h = qHash(id);
    for (int i = 0; i < featureVectorLength; ++i)
        v[i] = float((h >> (i % 24)) & 0xff) / 255.0f;
    return v;
}

// A record of a synthetic asset (no file), for the rebuild's tables.
inline std::shared_ptr<ImageInfo> syntheticRecord(const QString& id,
                                                  std::optional<QDateTime> created = {}) {
    auto data = std::make_shared<PHAssetData>();
    data->localIdentifier = id;
    data->mediaType = PHAssetMediaType::image;
    data->creationDate = created;
    auto record = std::make_shared<ImageInfo>(PHAsset(data), created, created);
    record->setFeatures(screenVector(id));
    record->setFeatureVectorValid(true);
    return record;
}

class MapScreenFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        CollectionSelection::setSelectedCollectionType(CollectionType::years);
        UserDefaults::standard().setBool("userHasSeenIntro", true);
        UserDefaults::standard().setBool("userHasSeenUsage", true);
    }
    void TearDown() override {
        if (screen) {
            screen->waitForNormalizingQueue();
            EXPECT_TRUE(waitUntil([&] { return screen->isIdle(); }, 120000));
        }
        QCoreApplication::processEvents();
        UIApplication::shared().setRootViewController(nullptr, nullptr);
        window.reset();
        library.close();
    }

    // Writes `count` photos of distinct colours and dates into the library.
    void writePhotos(int count) {
        for (int i = 0; i < count; ++i) {
            PhotoSpec spec;
            spec.color = QColor::fromHsv((i * 37) % 360, 200, 100 + (i * 13) % 150);
            spec.dateTaken = utc(2010 + i % 10, 1 + i % 12, 1 + i % 28);
            ASSERT_TRUE(
                MediaFixtures::writeJpeg(library.path(QStringLiteral("p%1.jpg").arg(i)), spec));
        }
    }

    // Opens the library, makes the screen and shows it at the bottom of a
    // navigation controller: a plain one unless `makeNavigation` makes
    // another (the program's own); the start-up work begins when its view
    // loads.
    void start(
        QSize size = QSize(800, 600),
        const std::function<UINavigationController*(MapViewController*)>& makeNavigation = {}) {
        library.open();
        makeScreen();
        showScreen(size, makeNavigation);
    }
    // The two halves of start: the screen, and its showing, which loads its
    // view.
    void makeScreen() {
        screen = new MapViewController(&delegate);
        test::seam(*screen).library().setFeatureComputation(
            [](ImageInfo& record, const PHAsset& asset, bool, std::atomic<bool>&) {
                record.setFeatures(screenVector(asset.localIdentifier()));
                record.setFeatureVectorValid(true);
            });
    }
    void showScreen(
        QSize size = QSize(800, 600),
        const std::function<UINavigationController*(MapViewController*)>& makeNavigation = {}) {
        navigation = makeNavigation ? makeNavigation(screen) : new UINavigationController(screen);
        window = std::make_unique<ApplicationWindow>();
        window->resize(size);
        UIApplication::shared().setRootViewController(window.get(), navigation);
        delegate.window = window.get();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The first map (or the empty library's end) is there.
    bool waitForMap(GridSize size, int timeoutMs = 60000) {
        return waitUntil([&] { return screen->window().globalSize == size; }, timeoutMs);
    }

    // Runs one rebuild as the appearance does: off the main thread, under
    // the semaphore.
    void rebuild(bool animated = false) {
        ASSERT_TRUE(runOffMain([&] {
            LibraryProcessingHold hold(test::seam(*screen).library().processLibrarySemaphore());
            screen->updateGlobalMap(animated);
        }));
    }

    // The message box a rebuild showed has faded out.
    void waitForMessageBoxHidden() {
        ASSERT_TRUE(waitUntil([&] { return test::seam(*screen).mapInfoView()->isBoxHidden(); }));
    }

    void settleNormalizations() {
        ASSERT_TRUE(waitUntil([&] {
            screen->waitForNormalizingQueue();
            QCoreApplication::processEvents();
            return test::seam(*screen).pendingNormalizations() == 0;
        }));
    }

    TemporaryLibrary library;
    AppDelegate delegate;
    std::unique_ptr<ApplicationWindow> window;
    UINavigationController* navigation = nullptr;
    MapViewController* screen = nullptr;
};

}  // namespace vorla::test
