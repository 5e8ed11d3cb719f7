// Timing program for the map screen on a generated library; prints its
// figures. Run it under Xvfb at 1440 x 900 (the screen's window takes that
// size):
//   vorla_mapscreen_bench first-map [COUNT]   a start with cached state: the
//       catalog, the archives with the sorted map and the thumbnails of a
//       warm-up start; stages catalog, loadData, pass, build, draw
//   vorla_mapscreen_bench new-photos [COUNT]  COUNT new photos from nothing:
//       when the progress box appears, its updates, the first sorted map
//   vorla_mapscreen_bench pan                 frames while a mouse drag pans
//       across 20 screens at zoom 2 and tilt 25, and the time to paint the
//       backing image alone
// The library and the program's data live in a work folder
// (VORLA_BENCH_DIR, default /tmp/vorla-mapscreen-bench) kept between runs.

#include "GeneratedLibraries.h"

#include "features/FeatureVector.h"
#include "mapscreen/MapViewController.h"
#include "mapview/MapView.h"
#include "model/AppDelegate.h"
#include "model/ImageInfo.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/system/ProcessSetup.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIViewport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vorla::bench {

namespace {

QString workDir() {
    const QString dir = qEnvironmentVariable("VORLA_BENCH_DIR");
    return dir.isEmpty() ? QStringLiteral("/tmp/vorla-mapscreen-bench") : dir;
}

// Runs the main loop until `done` or `seconds` pass; false on time-out.
bool spinUntil(const std::function<bool()>& done, double seconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > seconds * 1000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

std::vector<float> syntheticVector(const QString& id) {
    std::vector<float> v(featureVectorLength, 0.0f);
    const unsigned h = qHash(id);
    for (int i = 0; i < featureVectorLength; ++i)
        v[static_cast<std::size_t>(i)] = float((h >> (i % 24)) & 0xff) / 255.0f;
    return v;
}

// The screen in a navigation controller in a 1440 x 900 window.
struct Screen {
    AppDelegate delegate;
    ApplicationWindow window;
    MapViewController* map = nullptr;

    explicit Screen(bool syntheticFeatures) {
        map = new MapViewController(&delegate);
        if (syntheticFeatures)
            map->library().setFeatureComputation(
                [](ImageInfo& record, const PHAsset& asset, bool, std::atomic<bool>&) {
                    record.setFeatures(syntheticVector(asset.localIdentifier()));
                    record.setFeatureVectorValid(true);
                });
        auto* navigation = new UINavigationController(map);
        window.resize(1440, 900);
        UIApplication::shared().setRootViewController(&window, navigation);
        delegate.window = &window;
    }
    ~Screen() {
        map->waitForNormalizingQueue();
        spinUntil([&] { return map->library().isIdle(); }, 120);
        delegate.window = nullptr;
    }
    bool mapShown() {
        return !map->window().globalSize.isEmpty() && map->mapView()->backingImage().has_value();
    }
};

void useLibrary(const QString& folder, const QString& data) {
    qputenv("VORLA_LIBRARY", QFile::encodeName(folder));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    QStandardPaths::setTestModeEnabled(false);
}

int firstMap(int count) {
    const QString source = workDir() + QStringLiteral("/source");
    const QString folder = workDir() + QStringLiteral("/linked-%1").arg(count);
    const QString data = workDir() + QStringLiteral("/data-%1").arg(count);
    generate(source, std::min(count, 2000));
    generateLinked(folder, source, std::min(count, 2000), count);
    useLibrary(folder, data);

    QElapsedTimer total;
    total.start();
    if (!QFile::exists(data + QStringLiteral("/.warm"))) {
        std::printf("warm-up start (scan, features, sort, save)...\n");
        Screen warmUp(true);
        warmUp.window.show();
        if (!spinUntil([&] { return warmUp.mapShown(); }, 3600)) {
            std::printf("warm-up: no map\n");
            return 1;
        }
        warmUp.delegate.saveData(true);
        std::printf("warm-up took %.1f s\n", double(total.restart()) / 1000);
        QFile(data + QStringLiteral("/.warm")).open(QIODevice::WriteOnly);
        return 0;  // the measured start runs in a fresh process
    }

    QElapsedTimer stage;
    stage.start();
    total.restart();
    Screen screen(true);
    std::vector<std::pair<const char*, double>> stages;
    screen.map->library().setStepHook([&](LibraryProcessor::PassStep step) {
        if (step == LibraryProcessor::PassStep::started)
            stages.push_back({"catalog + loadData", double(stage.restart())});
        if (step == LibraryProcessor::PassStep::photosFetched)
            stages.push_back({"pass", double(stage.restart())});
    });
    screen.window.show();
    const bool shown = spinUntil([&] { return screen.mapShown(); }, 600);
    const double first = double(total.elapsed());
    stages.push_back({"build + draw", double(stage.restart())});
    std::printf("first map for %d photos with cached state: %s %.0f ms (goal 3000)\n", count,
                shown ? "" : "NOT SHOWN after", first);
    for (const auto& [name, ms] : stages)
        std::printf("  %-20s %8.0f ms\n", name, ms);
    return shown ? 0 : 1;
}

int pan() {
    const QString source = workDir() + QStringLiteral("/source");
    generate(source, 2000);
    useLibrary(source, workDir() + QStringLiteral("/data-pan"));
    Screen screen(true);
    screen.window.show();
    if (!QTest::qWaitForWindowExposed(&screen.window) ||
        !spinUntil([&] { return screen.mapShown(); }, 3600)) {
        std::printf("pan: no map\n");
        return 1;
    }
    MapView* view = screen.map->mapView();
    view->setZoom(2);
    view->setAngle(25);
    view->limitAngle();
    screen.map->normalizeMapView(false, false);
    spinUntil([&] { return screen.map->pendingNormalizations() == 0; }, 60);
    UIViewport* viewport = screen.map->viewport();
    QWidget* surface = viewport->viewport();

    // The backing image alone: repaints without movement.
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 20; ++i)
        surface->repaint();
    const double paintMs = double(timer.elapsed()) / 20;

    // A steady drag: 4 points per step, a step per 16 ms, across 20 screens.
    struct FrameClock : QObject {
        std::vector<qint64> frames;
        QElapsedTimer clock;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                frames.push_back(clock.nsecsElapsed());
            return false;
        }
    } frameClock;
    frameClock.clock.start();
    surface->installEventFilter(&frameClock);
    const int step = 4;
    const int distance = 20 * 1440;
    QPoint at(1300, 450);
    QTest::mousePress(surface, Qt::LeftButton, {}, at);
    timer.restart();
    for (int moved = 0; moved < distance; moved += step) {
        at.rx() -= step;
        if (at.x() < 140) {
            QTest::mouseRelease(surface, Qt::LeftButton, {}, at);
            at.setX(1300);
            QTest::mousePress(surface, Qt::LeftButton, {}, at);
        }
        QTest::mouseMove(surface, at);
        const qint64 due = qint64(moved / step + 1) * 16;
        while (timer.elapsed() < due)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    QTest::mouseRelease(surface, Qt::LeftButton, {}, at);
    const double seconds = double(timer.elapsed()) / 1000;
    surface->removeEventFilter(&frameClock);
    double worst = 0;
    for (std::size_t i = 1; i < frameClock.frames.size(); ++i)
        worst = std::max(worst, double(frameClock.frames[i] - frameClock.frames[i - 1]) / 1e6);
    std::printf(
        "pan across 20 screens at zoom 2, tilt 25: %.1f fps, worst frame %.0f ms "
        "(goals 30 fps, 100 ms)\n",
        double(frameClock.frames.size()) / seconds, worst);
    std::printf("  painting the backing image alone: %.1f ms per frame\n", paintMs);
    return 0;
}

int newPhotos(int count) {
    const QString folder = workDir() + QStringLiteral("/new-%1").arg(count);
    const QString data = workDir() + QStringLiteral("/data-new-%1").arg(count);
    QDir(data).removeRecursively();
    generate(folder, count);
    useLibrary(folder, data);
    QElapsedTimer timer;
    timer.start();
    Screen screen(false);
    screen.window.show();
    const bool shown = spinUntil([&] { return screen.mapShown(); }, 3600);
    std::printf("%d new photos from nothing: first sorted map after %.1f s%s\n", count,
                double(timer.elapsed()) / 1000, shown ? "" : " (not shown)");
    return shown ? 0 : 1;
}

}  // namespace

}  // namespace vorla::bench

int main(int argc, char** argv) {
    vorla::setUpProcess();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorla"));
    QApplication::setOrganizationName(QStringLiteral("VorlaBench"));
    const QStringList args = QCoreApplication::arguments();
    const QString mode = args.value(1, QStringLiteral("pan"));
    const int count = args.value(2).toInt();
    if (mode == QLatin1String("first-map"))
        return vorla::bench::firstMap(count > 0 ? count : 100000);
    if (mode == QLatin1String("new-photos"))
        return vorla::bench::newPhotos(count > 0 ? count : 1000);
    return vorla::bench::pan();
}
