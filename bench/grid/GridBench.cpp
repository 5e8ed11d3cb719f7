// The grid's figures: the similar-image search over 100,000 records (the
// copy of the vectors, the ranking, SimilaritySorter::sort alone on the same
// records, the copy's peak memory), the nearby search over 100,000 geotagged
// records, and the screen on a 100,000-photo camera roll (opening to the
// first painted frame, and frames while it scrolls at 3,000 points per
// second), and the export of 100 photos (50 of them HEIC, converted on the
// way) with the longest stall of the main thread meanwhile. Run it on one
// core: `taskset -c 0 grid_bench [COUNT]`, or `grid_bench export` for the
// export alone.
#include "grid/CollectionViewController.h"
#include "grid/GridExport.h"
#include "grid/GridPhotoLoading.h"
#include "grid/GridSearch.h"
#include "model/AppDelegate.h"
#include "model/CollectionInfo.h"
#include "model/ImageInfo.h"
#include "platform/photos/FakePhotoLibrary.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "sorting/SSM.h"
#include "sorting/SimilarityArray.h"
#include "sorting/SimilaritySorter.h"

#include "MediaFixtures.h"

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
#include <cstring>
#include <random>

using namespace vorla;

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

PHAsset asset(int i, std::mt19937& random) {
    auto data = std::make_shared<PHAssetData>();
    data->localIdentifier = QStringLiteral("bench-%1").arg(i);
    data->mediaType = PHAssetMediaType::image;
    data->creationDate = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i * 600);
    std::uniform_real_distribution<double> lat(35, 60), lon(-10, 30);
    data->location = GeoLocation{lat(random), lon(random), std::nullopt};
    return PHAsset(data);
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

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(p * static_cast<double>(values.size() - 1));
    return values[index];
}

void searches(int count) {
    std::mt19937 random(7);
    std::normal_distribution<float> value(0, 1);
    ImageInfoDictionary records;
    std::vector<std::shared_ptr<ImageInfo>> ordered;
    for (int i = 0; i < count; ++i) {
        const PHAsset a = asset(i, random);
        auto record = std::make_shared<ImageInfo>(a, a.creationDate(), std::nullopt);
        std::vector<float> v(SSM::featureVectorLength);
        for (float& x : v)
            x = value(random);
        record->setFeatures(std::move(v));
        records.insert(a.localIdentifier(), record);
        ordered.push_back(record);
    }
    const QVector<PHAsset> query = {*ordered[10]->asset(), *ordered[20]->asset(),
                                    *ordered[30]->asset()};

    // The copy alone: every vector under its record's lock.
    const long before = residentKilobytes();
    QElapsedTimer timer;
    timer.start();
    std::vector<float> buffer;
    buffer.reserve(static_cast<size_t>(count) * SSM::featureVectorLength);
    for (const auto& record : ordered)
        record->appendFeatures(buffer, SSM::featureVectorLength);
    const double copy = ms(timer);
    const double copyMegabytes =
        static_cast<double>(buffer.capacity() * sizeof(float)) / (1024.0 * 1024.0);
    const long during = residentKilobytes();
    buffer = {};

    std::vector<double> totals;
    for (int round = 0; round < 5; ++round) {
        timer.restart();
        const GridSearchResult result = similarImageSearch(records, query, 1.0f);
        totals.push_back(ms(timer));
        if (result.photos.size() != maxSearchResults)
            std::printf("unexpected result size %lld\n",
                        static_cast<long long>(result.photos.size()));
    }

    SimilarityArray array;
    for (const auto& record : ordered)
        array.places.push_back(record);
    for (int i : {10, 20, 30})
        array.references.push_back(ordered[static_cast<size_t>(i)]);
    timer.restart();
    SimilaritySorter::sort(array, 0);
    const double sorterAlone = ms(timer);

    std::vector<double> nearby;
    for (int round = 0; round < 5; ++round) {
        timer.restart();
        const GridSearchResult result = nearbyImageSearch(records, query.front());
        nearby.push_back(ms(timer));
    }

    std::printf("similar-image search, %d records, 3 queries (goal < 50 ms):\n", count);
    std::printf("  search with copy and ranking, median of 5: %.1f ms\n", percentile(totals, 0.5));
    std::printf("  the copy alone: %.1f ms, %.1f MB buffer (resident +%ld kB)\n", copy,
                copyMegabytes, during - before);
    std::printf("  SimilaritySorter::sort alone (in place): %.1f ms\n", sorterAlone);
    std::printf("nearby search, %d geotagged records (goal < 50 ms): median %.1f ms\n", count,
                percentile(nearby, 0.5));
}

void screen(int count) {
    QVector<FakeAsset> assets(count);
    for (int i = 0; i < count; ++i)
        assets[i].creationDate = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i * 60);
    QElapsedTimer timer;
    timer.start();
    FakePhotoLibrary fake(assets);
    PHPhotoLibrary::setShared(fake.library());
    fake.waitUntilIdle();
    std::printf("fake library of %d photos made in %.0f ms\n", count, ms(timer));

    AppDelegate delegate;
    const auto rolls = PHAssetCollection::fetchAssetCollections(
        PHAssetCollectionType::smartAlbum, PHAssetCollectionSubtype::smartAlbumUserLibrary);
    if (rolls.isEmpty()) {
        std::printf("no camera roll\n");
        return;
    }
    delegate.cameraRollLocalIdentifier.set(rolls[0].localIdentifier());
    auto roll = std::make_shared<CollectionInfo>(rolls[0], true, QStringLiteral("Recents"),
                                                 std::nullopt, std::nullopt);

    timer.restart();
    const GridContents contents = albumContents(*roll, {}, {});
    const double fetch = ms(timer);

    UIScreen::main().setOverride(std::nullopt, 1.0);
    auto* root = new UIViewController;
    auto* navigation = new UINavigationController(root);
    ApplicationWindow window;
    window.resize(1920, 1080);
    UIApplication::shared().setRootViewController(&window, navigation);
    delegate.window = &window;
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    const long before = residentKilobytes();

    auto* grid = new CollectionViewController(&delegate);
    grid->setCollectionInfo(roll);
    timer.restart();
    navigation->pushViewController(grid, false);
    grid->loadViewIfNeeded();
    const double loaded = ms(timer);
    while (!grid->isShown() && timer.elapsed() < 10000)
        QCoreApplication::processEvents();
    window.repaint();
    const double painted = ms(timer);

    std::printf("opening the %lld-photo camera roll (goal < 300 ms to the first painted frame):\n",
                static_cast<long long>(contents.photos.size()));
    std::printf(
        "  fetch %.1f ms; view loaded with photos, layout and cells %.1f ms; first paint "
        "at %.1f ms\n",
        fetch, loaded, painted);

    // Scrolling up from the end at 3,000 points per second, 60 frames a second.
    UICollectionView* view = grid->collectionView();
    std::vector<double> frames;
    QElapsedTimer frame;
    for (int i = 0; i < 300; ++i) {
        frame.start();
        QPointF offset = view->contentOffset();
        offset.setY(std::max(0.0, offset.y() - 3000.0 / 60.0));
        view->setContentOffset(offset, false);
        view->layoutIfNeeded();
        window.repaint();
        QCoreApplication::processEvents();
        frames.push_back(ms(frame));
    }
    std::printf(
        "scrolling at 3000 points/s (goal median <= 16.7 ms, 95th <= 25 ms): median %.2f "
        "ms, 95th %.2f ms; %zu cells made\n",
        percentile(frames, 0.5), percentile(frames, 0.95), view->numberOfCellsMade());
    std::printf("memory: +%ld kB resident with the grid (goal <= 150 MB)\n",
                residentKilobytes() - before);
    UIApplication::shared().setRootViewController(nullptr, nullptr);
    QCoreApplication::processEvents();
    PHPhotoLibrary::setShared(nullptr);
}

// 100 photos of 2016 x 1512, every second one HEIC, exported to the folder
// chooser; a 1 ms timer on the main thread notes the longest gap between its
// ticks (goal: no stall over 30 ms).
void exportStalls() {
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
        "exporting 100 photos, 50 HEIC (goal: no main-thread stall over 30 ms): %lld files in "
        "%.0f ms, longest main-thread stall %.1f ms\n",
        static_cast<long long>(files), total, longest);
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
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "export") == 0) {
        exportStalls();
        return 0;
    }
    const int count = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    searches(count);
    screen(count);
    exportStalls();
    return 0;
}
