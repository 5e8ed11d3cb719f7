// The start of a library: the catalog is read on the library's own thread,
// authorization answers at once, fetches wait for the catalog, and a caller
// can wait for the first scan of a folder that has no catalog yet; once the
// catalog is read, the library's thread works at background priority. And its
// end while a scan still runs.

#include "PhotoLibraryTestSupport.h"
#include "platform/photos/internal/PhotoLibraryEngine.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <semaphore>

namespace vorla {
namespace {

using test::MediaFixtures;
using test::TemporaryLibrary;

TEST(PhotoLibraryStart, AnswersAtOnceAndFetchesWaitForTheCatalog) {
    TemporaryLibrary lib;
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg")));
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("b.jpg")));
    lib.open();
    lib.close();

    std::binary_semaphore gate{0};
    std::atomic<bool> reading{false};
    std::thread::id readingThread;
    PhotoLibraryEngineHooks hooks;
    hooks.beforeRead = [&] {
        readingThread = std::this_thread::get_id();
        reading = true;
        gate.acquire();
    };
    // Made on a helper thread so that a constructor that reads the catalog
    // itself fails the test instead of hanging it.
    auto made = std::async(std::launch::async, [&] {
        auto library = PhotoLibraryEngine::makeLibrary({lib.folder, lib.catalog, true}, hooks);
        EXPECT_EQ(library->status(), PHAuthorizationStatus::authorized);
        EXPECT_EQ(library->requestAccess(), PHAuthorizationStatus::authorized);
        EXPECT_FALSE(library->hasScanned());
        return library;
    });
    const bool answered = made.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    ASSERT_TRUE(test::waitUntil([&] { return reading.load(); }));
    if (!answered) {
        gate.release();
        FAIL() << "the constructor or the authorization waited for the catalog's rows";
    }
    std::shared_ptr<PHPhotoLibrary> library = made.get();
    EXPECT_NE(readingThread, std::this_thread::get_id());

    auto fetched = std::async(std::launch::async, [&] {
        return library->fetchAssets({PHFetchQuery::Kind::allAssets, {}, {}, {}, {}, {}, {}});
    });
    gate.release();
    EXPECT_EQ(fetched.get().count(), 2) << "the fetch answered before the catalog was read";
    EXPECT_TRUE(library->waitUntilScanned(20000));
    EXPECT_TRUE(library->hasScanned());
    EXPECT_TRUE(library->waitUntilIdle());
}

// A reader of stored identifiers takes the catalog's own texts once the
// catalog is read; before that, or without a shared library, it finds none.
TEST(PhotoLibraryStart, AssetIdentifiersAreTheCatalogsOnceItIsRead) {
    TemporaryLibrary lib;
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg")));
    lib.open();
    lib.close();

    std::binary_semaphore gate{0};
    PhotoLibraryEngineHooks hooks;
    hooks.beforeRead = [&] { gate.acquire(); };
    std::shared_ptr<PHPhotoLibrary> library =
        PhotoLibraryEngine::makeLibrary({lib.folder, lib.catalog, true}, hooks);
    PHPhotoLibrary::setShared(library);
    const PHPhotoLibrary::AssetIdentifiers early = PHPhotoLibrary::assetIdentifiers(50);
    gate.release();
    const PHFetchResult<PHAsset> assets =
        library->fetchAssets({PHFetchQuery::Kind::allAssets, {}, {}, {}, {}, {}, {}});
    ASSERT_EQ(assets.count(), 1);
    const QString& id = assets[0].localIdentifier();

    const PHPhotoLibrary::AssetIdentifiers read = PHPhotoLibrary::assetIdentifiers(0);
    ASSERT_TRUE(read.find(id));
    EXPECT_EQ(read.find(id)->constData(), id.constData());
    EXPECT_FALSE(read.find(id.toLower()));
    EXPECT_FALSE(read.find(QStringLiteral("x")));
    EXPECT_FALSE(early.find(id)) << "taken before the catalog was read";
    PHPhotoLibrary::setShared(nullptr);
    EXPECT_FALSE(PHPhotoLibrary::assetIdentifiers(0).find(id));
    EXPECT_TRUE(library->waitUntilIdle());
}

// Started as the program starts it: the scan is held until the first wait
// lets it go, so that the access asked for meanwhile is the library's before
// the scan's result is. Without the hold the whole first scan could end
// before the access is asked for, and a fetch right after the wait would
// see the library as it was before the access was granted.
TEST(PhotoLibraryStart, OnAFirstStartACallerWaitsForTheFirstScan) {
    TemporaryLibrary lib;
    for (const char* name : {"a.jpg", "b.jpg", "sub/c.jpg"})
        ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path(name)));
    auto library = std::make_shared<PHPhotoLibrary>(
        PHPhotoLibraryConfiguration{lib.folder, lib.catalog, true, /*holdBackgroundWork=*/true});
    library->registerChangeObserver(&lib.observer);
    PHPhotoLibrary::setShared(library);
    library->requestAccess();
    auto scanned = std::async(std::launch::async, [&] { return library->waitUntilScanned(); });
    ASSERT_EQ(scanned.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(scanned.get());
    EXPECT_EQ(TemporaryLibrary::allAssets().count(), 3);
    EXPECT_TRUE(library->waitUntilIdle());
    library->unregisterChangeObserver(&lib.observer);
    PHPhotoLibrary::setShared(nullptr);
}

int threadNice() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// The rows are read at the priority the process has, since fetches wait for
// them; the scan that follows yields on a busy core, and still finds what
// changed in the folder while the program was not running.
TEST(PhotoLibraryStart, TheScanRunsAtBackgroundPriorityAfterTheCatalogIsRead) {
    TemporaryLibrary lib;
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg")));
    lib.open();
    lib.close();
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("b.jpg")));

    const int processNice = threadNice();
    std::atomic<int> readNice{-100};
    std::atomic<int> walkNice{-100};
    PhotoLibraryEngineHooks hooks;
    hooks.beforeRead = [&] { readNice = threadNice(); };
    hooks.afterWalk = [&] { walkNice = threadNice(); };
    auto library = PhotoLibraryEngine::makeLibrary({lib.folder, lib.catalog, true}, hooks);
    ASSERT_TRUE(test::waitUntil([&] { return walkNice.load() != -100; }, 20000));
    EXPECT_TRUE(library->waitUntilIdle());
    EXPECT_EQ(readNice.load(), processNice);
    EXPECT_EQ(walkNice.load(), std::max(processNice, 10));
    EXPECT_EQ(threadNice(), processNice) << "the caller's thread was lowered too";
    EXPECT_EQ(test::sortedNamesOf(
                  library->fetchAssets({PHFetchQuery::Kind::allAssets, {}, {}, {}, {}, {}, {}})),
              (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
}

// Quitting while a scan runs: the scan's last steps no longer find the
// library's thread gone, and what the scan saw is dropped, not written (at the
// end of a process its view of the folder cannot be trusted), so that every
// known photo keeps its identifier and the next start finds the rest.
TEST(PhotoLibraryStart, ClosingDuringAScanDropsItsResult) {
    TemporaryLibrary lib;
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg")));
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("sub/b.jpg")));
    lib.open();
    const auto identifiers = [](const PHFetchResult<PHAsset>& assets) {
        QMap<QString, QString> byName;
        for (const PHAsset& asset : assets)
            byName.insert(asset.originalFilename(), asset.localIdentifier());
        return byName;
    };
    const QMap<QString, QString> known = identifiers(TemporaryLibrary::allAssets());
    ASSERT_EQ(known.size(), 2);
    lib.close();
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("c.jpg")));

    std::atomic<bool> walked{false};
    std::atomic<bool> stopSeen{false};
    PhotoLibraryEngineHooks hooks;
    hooks.afterWalk = [&] {
        walked = true;
        // Held until the library is being closed.
        stopSeen = test::waitUntil(
            [] { return QThread::currentThread()->isInterruptionRequested(); }, 20000);
    };
    auto library = PhotoLibraryEngine::makeLibrary({lib.folder, lib.catalog, true}, hooks);
    ASSERT_TRUE(test::waitUntil([&] { return walked.load(); }, 20000));
    library.reset();
    EXPECT_TRUE(stopSeen.load()) << "the scan went on before the library was closed";

    // The next start's catalog, before its own scan can add anything.
    std::binary_semaphore gate{0};
    PhotoLibraryEngineHooks next;
    next.afterWalk = [&] { gate.acquire(); };
    library = PhotoLibraryEngine::makeLibrary({lib.folder, lib.catalog, true}, next);
    const PHFetchQuery all{PHFetchQuery::Kind::allAssets, {}, {}, {}, {}, {}, {}};
    EXPECT_EQ(identifiers(library->fetchAssets(all)), known);
    gate.release();
    EXPECT_TRUE(library->waitUntilIdle());
    QMap<QString, QString> now = identifiers(library->fetchAssets(all));
    EXPECT_TRUE(now.contains(QStringLiteral("c.jpg")));
    now.remove(QStringLiteral("c.jpg"));
    EXPECT_EQ(now, known);
}

}  // namespace
}  // namespace vorla
