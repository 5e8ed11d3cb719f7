// The grid's figures, each beside what a person would see, and its goals:
// - search: the similar-image and nearby searches over 100,000 records made
//   in memory, beside the similar search as it was (every vector copied into
//   one buffer, every place ranked) and SimilaritySorter::sort alone;
// - screen: a fake library of 100,000 photos whose files do not exist (empty
//   cells): the camera roll opened to its first painted frame, its frames
//   while it scrolls at 3,000 points per second, and both searches from a
//   result grid to the reloaded, painted grid;
// - thumbnails: the same scroll over photographs of a camera's size with
//   their disk thumbnails warm, in a camera roll too large to be pre-cached
//   (its newest 3,300 photos are real files, hard links of 30 photographs cut
//   from the corpus), and in a pre-cached album of those 3,300, with the share
//   of visible cells that show their picture; its frames come at 60 Hz, as a
//   display shows them;
// - export: 100 photos (50 of them HEIC, converted on the way) exported, with
//   the longest stall of the main thread meanwhile.
// Frames are painted once each, as the event loop paints them. Run it on one
// core under Xvfb at 1920 x 1080:
//   taskset -c 7 grid_bench [PARTS] [COUNT]
// PARTS is a comma-separated choice of search, screen, thumbnails, export
// (all by default). The photographs and their thumbnails live in a work
// folder kept between runs (VORLA_BENCH_DIR, default ~/.cache/vorla-grid-bench);
// the first run makes them.
#include "grid/CollectionViewController.h"
#include "grid/GridExport.h"
#include "grid/GridPhotoLoading.h"
#include "grid/GridSearch.h"
#include "grid/ImageViewCell.h"
#include "model/AppDelegate.h"
#include "model/CollectionInfo.h"
#include "model/ImageInfo.h"
#include "platform/photos/FakePhotoLibrary.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/system/ProcessSetup.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "sorting/SSM.h"
#include "sorting/SimilarityArray.h"
#include "sorting/SimilaritySorter.h"

#include "BenchFrames.h"
#include "BenchGoals.h"
#include "GeneratedLibraries.h"
#include "MediaFixtures.h"
#include "SearchRankingEveryPlace.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

using namespace vorla;
using vorla::bench::BenchGoals;

namespace {

double ms(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

long residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(p * static_cast<double>(values.size() - 1));
    return values[index];
}

double median(const std::vector<double>& values) {
    return percentile(values, 0.5);
}

std::vector<float> randomVector(std::mt19937& random) {
    std::normal_distribution<float> value(0, 1);
    std::vector<float> v(SSM::featureVectorLength);
    for (float& x : v)
        x = value(random);
    return v;
}

GeoLocation randomPlace(std::mt19937& random) {
    std::uniform_real_distribution<double> lat(35, 60), lon(-10, 30);
    return GeoLocation{lat(random), lon(random), std::nullopt};
}

QDateTime minutes(int i) {
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64(i) * 60);
}

// A record with a random vector for every asset.
ImageInfoDictionary recordsOf(const QVector<PHAsset>& assets, std::mt19937& random) {
    ImageInfoDictionary records;
    records.reserve(assets.size());
    for (const PHAsset& asset : assets) {
        auto record = std::make_shared<ImageInfo>(asset, asset.creationDate(), std::nullopt);
        record->setFeatures(randomVector(random));
        records.insert(asset.localIdentifier(), record);
    }
    return records;
}

// The fake library shared as the program's, with a record of a random vector
// for each of its assets in the delegate's store; its assets in order.
QVector<PHAsset> shareWithRecords(FakePhotoLibrary& fake, AppDelegate& delegate,
                                  std::mt19937& random) {
    PHPhotoLibrary::setShared(fake.library());
    fake.waitUntilIdle();
    QVector<PHAsset> assets;
    for (const PHAsset& asset : PHAsset::fetchAssets())
        assets << asset;
    delegate.store.get()->setImageInfos(recordsOf(assets, random));
    return assets;
}

void searches(int count) {
    std::mt19937 random(7);
    QVector<PHAsset> assets;
    for (int i = 0; i < count; ++i) {
        auto data = std::make_shared<PHAssetData>();
        data->localIdentifier = QStringLiteral("bench-%1").arg(i);
        data->mediaType = PHAssetMediaType::image;
        data->creationDate = minutes(i * 10);
        data->location = randomPlace(random);
        assets << PHAsset(data);
    }
    const ImageInfoDictionary records = recordsOf(assets, random);
    const QVector<PHAsset> query = {assets[10], assets[20], assets[30]};

    std::vector<double> similar, nearby, before;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer timer;
        timer.start();
        const GridSearchResult result = similarImageSearch(records, query, 1.0f);
        similar.push_back(ms(timer));
        if (result.photos.size() != maxSearchResults)
            std::printf("unexpected result size %lld\n",
                        static_cast<long long>(result.photos.size()));
        timer.restart();
        nearbyImageSearch(records, query.front());
        nearby.push_back(ms(timer));
        if (round < 3) {
            timer.restart();
            searchRankingEveryPlace(records, query, 1.0f, maxSearchResults);
            before.push_back(ms(timer));
        }
    }
    SimilarityArray array;
    for (const auto& record : records)
        array.places.push_back(record);
    for (const PHAsset& asset : query)
        array.references.push_back(records.value(asset.localIdentifier()));
    QElapsedTimer timer;
    timer.start();
    SimilaritySorter::sort(array, 0);
    const double sorterAlone = ms(timer);

    std::printf("searches over %d records made in memory, 3 queries, medians:\n", count);
    std::printf(
        "  similar-image search %.1f ms (every vector copied and every place ranked: "
        "%.1f ms; SimilaritySorter::sort alone %.1f ms)\n",
        median(similar), median(before), sorterAlone);
    std::printf("  nearby search %.1f ms\n", median(nearby));
}

struct Shown {
    ApplicationWindow window;
    UINavigationController* navigation = nullptr;

    Shown() {
        auto* root = new UIViewController;
        navigation = new UINavigationController(root);
        window.resize(1920, 1080);
        UIApplication::shared().setRootViewController(&window, navigation);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    ~Shown() {
        UIApplication::shared().setRootViewController(nullptr, nullptr);
        QCoreApplication::processEvents();
    }
    // Pushes the grid and waits until it is on screen.
    void push(CollectionViewController* grid) {
        navigation->pushViewController(grid, false);
        grid->loadViewIfNeeded();
        QElapsedTimer timer;
        timer.start();
        while (!grid->isShown() && timer.elapsed() < 10000)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

struct ScrollFigures {
    double median = 0;
    double p95 = 0;
    double shownShare = 0;  // of the visible cells, those showing a picture
    std::vector<int> slow;  // the frames over 25 ms
};

// "at 3, 17, 40" for the frames over 25 ms, the first twelve of them.
std::string slowFrames(const ScrollFigures& figures) {
    std::string text;
    for (size_t i = 0; i < figures.slow.size() && i < 12; ++i)
        text += (i ? ", " : "at ") + std::to_string(figures.slow[i]);
    return text.empty() ? std::string("none") : text;
}

// Scrolling at 3,000 points per second, 60 frames a second, up from the end
// (where the camera roll opens) or down from the top (where an album opens);
// after each frame the visible cells are looked at. Paced, each frame
// starts at the display's next 60 Hz tick, as the program's frames do, and
// the event loop sleeps until then (what runs in the background, and the
// results it sends, run meanwhile); unpaced, each frame follows the last at
// once, which scrolls faster than 3,000 points per second whenever frames
// take less than a tick.
enum class Pace { ticks, none };
ScrollFigures scroll(CollectionViewController& grid, QWidget& painted, int frameCount,
                     Pace pace = Pace::none) {
    UICollectionView* view = grid.collectionView();
    const double step = view->contentOffset().y() > 0 ? -3000.0 / 60.0 : 3000.0 / 60.0;
    bench::FramePainter frames(painted);
    std::vector<double> times;
    long visible = 0;
    long shown = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < frameCount; ++i) {
        const double tick = i * 1000.0 / 60.0;
        if (pace == Pace::ticks && ms(clock) < tick) {
            QEventLoop sleep;
            QTimer::singleShot(int(std::ceil(tick - ms(clock))), Qt::PreciseTimer, &sleep,
                               &QEventLoop::quit);
            sleep.exec();
        }
        QElapsedTimer frame;
        frame.start();
        QPointF offset = view->contentOffset();
        offset.setY(std::clamp(offset.y() + step, 0.0, view->maximumContentOffset().y()));
        view->setContentOffset(offset, false);
        frames.paint();
        times.push_back(ms(frame));
        const QRectF bounds = view->bounds();
        for (UICollectionViewCell* cell : view->visibleCells()) {
            if (!cell->frame().intersects(bounds))
                continue;
            ++visible;
            auto* imageCell = dynamic_cast<ImageViewCell*>(cell);
            if (imageCell && !imageCell->imageView()->image().isNull())
                ++shown;
        }
    }
    std::vector<int> slow;
    for (size_t i = 0; i < times.size(); ++i) {
        if (times[i] > 25)
            slow.push_back(int(i));
    }
    return {median(times), percentile(times, 0.95),
            visible > 0 ? double(shown) / double(visible) : 0, slow};
}

std::shared_ptr<CollectionInfo> cameraRoll() {
    const auto rolls = PHAssetCollection::fetchAssetCollections(
        PHAssetCollectionType::smartAlbum, PHAssetCollectionSubtype::smartAlbumUserLibrary);
    if (rolls.isEmpty())
        return nullptr;
    AppDelegate::shared()->cameraRollLocalIdentifier.set(rolls[0].localIdentifier());
    return std::make_shared<CollectionInfo>(rolls[0], true, QStringLiteral("Recents"), std::nullopt,
                                            std::nullopt);
}

// A search from a result grid, to the reloaded, painted grid: medians of
// the whole, and of its search with the reload and of its paint.
struct SearchFigures {
    double total = 0;
    double search = 0;
    double paint = 0;
};
SearchFigures searchToPaintedGrid(CollectionViewController& grid, QWidget& painted) {
    bench::FramePainter frames(painted);
    std::vector<double> totals, searches, paints;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer timer;
        timer.start();
        grid.runImageSearch();
        const double searched = ms(timer);
        frames.paint();
        totals.push_back(ms(timer));
        searches.push_back(searched);
        paints.push_back(totals.back() - searched);
    }
    return {median(totals), median(searches), median(paints)};
}

void screen(int count, BenchGoals& goals) {
    std::mt19937 random(11);
    QVector<FakeAsset> fakes(count);
    for (int i = 0; i < count; ++i) {
        fakes[i].creationDate = minutes(i);
        fakes[i].location = randomPlace(random);
    }
    QElapsedTimer timer;
    timer.start();
    FakePhotoLibrary fake(fakes);
    AppDelegate delegate;
    const QVector<PHAsset> assets = shareWithRecords(fake, delegate, random);
    std::printf("fake library of %d photos with records made in %.0f ms\n", count, ms(timer));
    const auto roll = cameraRoll();
    if (!roll) {
        std::printf("no camera roll\n");
        return;
    }
    timer.restart();
    const GridContents contents = albumContents(*roll, {}, {});
    const double fetch = ms(timer);

    UIScreen::main().setOverride(std::nullopt, 1.0);
    {
        Shown shown;
        const long before = residentKilobytes();
        auto* grid = new CollectionViewController(&delegate);
        grid->setCollectionInfo(roll);
        timer.restart();
        shown.navigation->pushViewController(grid, false);
        grid->loadViewIfNeeded();
        const double loaded = ms(timer);
        while (!grid->isShown() && timer.elapsed() < 10000)
            QCoreApplication::processEvents();
        shown.window.repaint();
        const double painted = ms(timer);
        std::printf(
            "the %lld-photo camera roll opened: fetch %.1f ms; view loaded with photos, layout "
            "and cells %.1f ms; first paint at %.1f ms\n",
            static_cast<long long>(contents.photos.size()), fetch, loaded, painted);
        goals.below("100,000-photo camera roll to its first painted frame", painted, 300, "ms");

        const ScrollFigures empty = scroll(*grid, shown.window, 300);
        std::printf(
            "scrolling at 3000 points/s over cells without pictures (no files): median %.2f ms, "
            "95th %.2f ms; %zu cells made\n",
            empty.median, empty.p95, grid->collectionView()->numberOfCellsMade());
        const double added = double(residentKilobytes() - before) / 1024.0;
        std::printf("memory: +%.1f MB resident with the grid\n", added);
        goals.atMost("memory added by the 100,000-photo grid", added, 150, "MB");

        // Result grids above it, as the viewer's Similar and Nearby open them.
        const QVector<PHAsset> query = {assets[10], assets[20], assets[30]};
        SearchFigures figures[2];
        for (const bool nearby : {false, true}) {
            auto* result = new CollectionViewController(&delegate);
            result->setShowSimilarImages(true);
            result->setSearchNearby(nearby);
            result->setInitialAssets(nearby ? QVector<PHAsset>{query.front()} : query);
            shown.push(result);
            figures[nearby] = searchToPaintedGrid(*result, shown.window);
            shown.navigation->popViewController(false);
            QCoreApplication::processEvents();
        }
        std::printf(
            "searches of %d records from a result grid to the reloaded, painted grid, "
            "medians of 7:\n",
            count);
        for (const bool nearby : {false, true})
            std::printf("  %s %.1f ms: search and reload %.1f ms, paint %.1f ms\n",
                        nearby ? "nearby" : "similar images", figures[nearby].total,
                        figures[nearby].search, figures[nearby].paint);
        goals.below("similar-image search to the painted grid", figures[0].total, 50, "ms");
        goals.below("nearby search to the painted grid", figures[1].total, 50, "ms");
        std::printf(
            "  empty cells, for comparison with the scroll over real thumbnails below: "
            "median %.2f ms, 95th %.2f ms\n",
            empty.median, empty.p95);
    }
    PHPhotoLibrary::setShared(nullptr);
}

QString workFolder() {
    const QByteArray set = qgetenv("VORLA_BENCH_DIR");
    return set.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache/vorla-grid-bench")
                         : QString::fromLocal8Bit(set);
}

void thumbnails(BenchGoals& goals) {
    constexpr int real = 3300;   // more than a 300-frame scroll passes
    constexpr int older = 9500;  // the roll holds more than the grid pre-caches
    const QString work = workFolder();
    const QString sources = work + QStringLiteral("/photographs");
    const QString linked = work + QStringLiteral("/library");
    QElapsedTimer timer;
    timer.start();
    if (!bench::generateCameraPhotos(
            sources, 30,
            bench::corpusPhotos(QStringLiteral(VORLA_SOURCE_DIR "/tools/pca/corpus.txt")))) {
        std::printf("no corpus photographs installed (scripts/deps-tools.txt): no thumbnails\n");
        return;
    }
    bench::generateLinked(linked, sources, 30, real);

    QVector<FakeAsset> fakes(older + real);
    for (int i = 0; i < older + real; ++i) {
        fakes[i].creationDate = minutes(i);
        if (i >= older) {
            fakes[i].filePath = FilePath(bench::photoPath(linked, i - older));
            fakes[i].pixelWidth = 4000;
            fakes[i].pixelHeight = 3000;
        }
    }
    FakePhotoLibrary fake(fakes);
    AppDelegate delegate;
    std::mt19937 random(13);
    const QVector<PHAsset> assets = shareWithRecords(fake, delegate, random);
    const auto roll = cameraRoll();
    if (!roll)
        return;
    QStringList realIds;
    for (qsizetype i = older; i < assets.size(); ++i)
        realIds << assets[i].localIdentifier();
    const QString albumId = fake.insertAlbum(QStringLiteral("Camera"), realIds);
    fake.waitUntilIdle();
    const auto albums = PHAssetCollection::fetchAssetCollections({albumId});
    if (albums.count() != 1)
        return;
    auto album = std::make_shared<CollectionInfo>(albums[0], true, QStringLiteral("Camera"),
                                                  std::nullopt, std::nullopt);

    UIScreen::main().setOverride(std::nullopt, 1.0);
    Shown shown;
    auto* grid = new CollectionViewController(&delegate);
    grid->setCollectionInfo(roll);
    shown.push(grid);
    // Warm: each photograph's disk thumbnail made (the first run) or read,
    // at the cells' size and options, so that it lies in the page cache too;
    // through the default manager, which keeps nothing in memory.
    const auto requestDirectly = [&](const PHAsset& asset) {
        PHImageManager::defaultManager().requestImage(
            asset, grid->thumbnails().fetchSize(), PHImageContentMode::aspectFill,
            grid->thumbnails().fetchOptions(), [](const QImage&, const QVariantMap&) {});
    };
    for (qsizetype i = older; i < assets.size(); ++i)
        requestDirectly(assets[i]);
    std::printf("%d photographs of 4000 x 3000 with warm disk thumbnails ready in %.0f ms\n", real,
                ms(timer));
    timer.restart();
    for (qsizetype i = older; i < assets.size(); ++i)
        requestDirectly(assets[i]);
    std::printf("  a cell's request of a warm disk thumbnail (%d x %d): %.2f ms\n",
                grid->thumbnails().fetchSize().width(), grid->thumbnails().fetchSize().height(),
                ms(timer) / real);
    const double rollEnd = grid->collectionView()->contentOffset().y();
    const ScrollFigures roll12 = scroll(*grid, shown.window, 300, Pace::ticks);
    // The same scroll again from the end, each frame at once after the last.
    grid->collectionView()->setContentOffset(QPointF(0, rollEnd), false);
    bench::FramePainter(shown.window).paint();
    const ScrollFigures roll12Unpaced = scroll(*grid, shown.window, 300);

    auto* albumGrid = new CollectionViewController(&delegate);
    albumGrid->setCollectionInfo(album);
    shown.push(albumGrid);
    // The album's thumbnails pre-cached in memory, as the grid starts it
    // once it has appeared.
    timer.restart();
    // Done when the pre-caching, which starts just after the grid appeared,
    // has begun and has no work left.
    const PHCachingImageManager* manager = albumGrid->thumbnails().cachingManager();
    bool started = false;
    const auto caching = [&] {
        if (!manager)
            return false;
        const int work = manager->cachingWorkCount();
        started = started || work > 0 || manager->cachedImageCount() >= real;
        return !started || work > 0;
    };
    while (caching() && timer.elapsed() < 300000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::printf("the album of %d pre-cached in %.0f ms: %d pictures in memory\n", real, ms(timer),
                manager ? manager->cachedImageCount() : 0);
    const ScrollFigures precached = scroll(*albumGrid, shown.window, 300, Pace::ticks);

    std::printf(
        "scrolling at 3000 points/s over photographs with warm disk thumbnails, frames at 60 Hz:\n"
        "  camera roll of %d (not pre-cached, read ahead): median %.2f ms, 95th %.2f ms, %.1f %% "
        "of the visible cells show their picture\n"
        "    the same with each frame at once after the last: median %.2f ms, 95th %.2f ms, "
        "%.1f %%\n"
        "  album of %d, pre-cached: median %.2f ms, 95th %.2f ms, %.1f %%\n"
        "  frames over 25 ms of the 300: roll %zu (%s), unpaced %zu, album %zu\n",
        older + real, roll12.median, roll12.p95, 100 * roll12.shownShare, roll12Unpaced.median,
        roll12Unpaced.p95, 100 * roll12Unpaced.shownShare, real, precached.median, precached.p95,
        100 * precached.shownShare, roll12.slow.size(), slowFrames(roll12).c_str(),
        roll12Unpaced.slow.size(), precached.slow.size());
    goals.atMost("scroll over warm disk thumbnails, median", roll12.median, 16.7, "ms");
    goals.atMost("scroll over warm disk thumbnails, 95th percentile", roll12.p95, 25, "ms");
    goals.atLeast("visible cells showing their picture", 100 * roll12.shownShare, 100, "%");
    goals.atMost("scroll over the pre-cached album, median", precached.median, 16.7, "ms");
    goals.atMost("scroll over the pre-cached album, 95th percentile", precached.p95, 25, "ms");
    PHPhotoLibrary::setShared(nullptr);
}

// The calling thread's time on the core and its time waiting for it, in ms
// (the scheduler's own figures).
struct ThreadTimes {
    double cpu = 0;
    double waiting = 0;
};
ThreadTimes threadTimes() {
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
    if (fields.size() < 2)
        return {};
    return {fields[0].toDouble() / 1e6, fields[1].toDouble() / 1e6};
}

struct Gap {
    double at = 0, gap = 0, cpu = 0, waiting = 0;
};

// 100 photos of 2016 x 1512, every second one HEIC, exported to the folder
// chooser; a 1 ms timer on the main thread notes the longest gap between its
// ticks (goal: no stall over 30 ms).
void exportStalls(BenchGoals& goals) {
    QTemporaryDir dir;
    QVector<FakeAsset> assets;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 100; ++i) {
        test::PhotoSpec spec;
        spec.width = 2016;
        spec.height = 1512;
        spec.color = QColor::fromHsv((i * 37) % 360, 160, 200);
        const bool heic = i % 2 == 1;
        const QString path =
            dir.filePath(QStringLiteral("IMG_%1.%2")
                             .arg(i, 4, 10, QLatin1Char('0'))
                             .arg(heic ? QStringLiteral("HEIC") : QStringLiteral("JPG")));
        if (!(heic ? test::MediaFixtures::writeHeic(path, spec)
                   : test::MediaFixtures::writeJpeg(path, spec))) {
            std::printf("cannot write %s\n", qPrintable(path));
            return;
        }
        FakeAsset asset;
        asset.filePath = FilePath(path);
        asset.pixelWidth = spec.width;
        asset.pixelHeight = spec.height;
        assets << asset;
    }
    std::printf("100 photos (50 HEIC) written in %.0f ms\n", ms(timer));
    FakePhotoLibrary fake(assets);
    PHPhotoLibrary::setShared(fake.library());
    fake.waitUntilIdle();
    AppDelegate delegate;
    delegate.exportDirURL.set(dir.filePath(QStringLiteral("export")));
    QDir().mkpath(delegate.exportDirURL.get());

    auto* root = new UIViewController;
    ApplicationWindow window;
    window.resize(1920, 1080);
    UIApplication::shared().setRootViewController(&window, root);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    GridExport exporter(&delegate);
    exporter.setUp(*root, *root->view());
    QVector<PHAsset> order;
    for (const PHAsset& asset : PHAsset::fetchAssets())
        order << asset;

    double longest = 0;
    QElapsedTimer sinceTick;
    QTimer ticks;
    ticks.setInterval(1);
    ticks.setTimerType(Qt::PreciseTimer);
    ThreadTimes last = threadTimes();
    std::vector<Gap> gaps;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const double gap = ms(sinceTick);
        const ThreadTimes now = threadTimes();
        longest = std::max(longest, gap);
        if (gap > 10)
            gaps.push_back({static_cast<double>(timer.elapsed()), gap, now.cpu - last.cpu,
                            now.waiting - last.waiting});
        last = now;
        sinceTick.restart();
    });
    timer.restart();
    sinceTick.start();
    ticks.start();
    exporter.exportImages(order);
    while (!exporter.documentPicker() && timer.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    ticks.stop();
    longest = std::max(longest, ms(sinceTick));
    const double total = ms(timer);
    const qsizetype files =
        exporter.documentPicker() ? exporter.documentPicker()->urls().size() : 0;
    std::printf(
        "exporting 100 photos, 50 HEIC: %lld files in %.0f ms, longest main-thread stall "
        "%.1f ms\n",
        static_cast<long long>(files), total, longest);
    goals.below("longest main-thread stall while 100 photos export", longest, 30, "ms");
    std::sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.gap > b.gap; });
    for (size_t i = 0; i < std::min<size_t>(gaps.size(), 5); ++i)
        std::printf(
            "  gap %.1f ms at %.0f ms: main thread ran %.1f ms, waited for the core %.1f ms\n",
            gaps[i].gap, gaps[i].at, gaps[i].cpu, gaps[i].waiting);
    if (exporter.documentPicker())
        exporter.documentPicker()->cancelFolderChoice();
    QCoreApplication::processEvents();
    UIApplication::shared().setRootViewController(nullptr, nullptr);
    QCoreApplication::processEvents();
    PHPhotoLibrary::setShared(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // The program's own heap: huge pages, and large buffers kept.
    useHugePageHeap(argv);
    setUpProcess();
    QApplication app(argc, argv);
    QStringList parts = {QStringLiteral("search"), QStringLiteral("screen"),
                         QStringLiteral("thumbnails"), QStringLiteral("export")};
    int count = 100000;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        bool number = false;
        const int n = argument.toInt(&number);
        if (number)
            count = std::max(1000, n);
        else
            parts = argument.split(',');
    }
    // The thumbnails go to the work folder's cache, never the user's.
    const QString cache = workFolder() + QStringLiteral("/cache");
    QDir().mkpath(cache);
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    std::printf("grid_bench: platform %s, load %.2f\n", qPrintable(QGuiApplication::platformName()),
                BenchGoals::loadAverage());
    BenchGoals goals;
    if (parts.contains("search"))
        searches(count);
    if (parts.contains("screen"))
        screen(count, goals);
    if (parts.contains("thumbnails"))
        thumbnails(goals);
    if (parts.contains("export"))
        exportStalls(goals);
    goals.print();
    return 0;
}
