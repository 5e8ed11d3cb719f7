// Timing program for the map screen on a generated library; prints its
// figures. Run it under Xvfb at 1440 x 900 (the screen's window takes that
// size):
//   vorla_mapscreen_bench first-map [COUNT]   a start with cached state: the
//       catalog, the archives with the sorted map and the thumbnails of a
//       warm-up start; stages catalog, loadData, pass, build, draw
//   vorla_mapscreen_bench program [COUNT [RUNS [ANCHOR]]]  the program itself
//       (bin/vorla) on the first-map fixture, from its exec to its first map
//       on the display, and its peak memory; RUNS times (5), each beside
//       the program ANCHOR when given (ProgramStart.cpp)
//   vorla_mapscreen_bench first-start LIBRARY|COUNT [SECONDS [PROGRAM]]
//       the program itself (or PROGRAM, another build of it) on a folder it
//       has never seen (or COUNT generated photos of 4000 x 3000): the
//       memory it holds SECONDS (20) after its map in a first start, which
//       computes every vector, and in a second start (FirstStart.cpp); run
//       it pinned (taskset) to see fewer cores
//   vorla_mapscreen_bench new-photos [COUNT]  COUNT new photos from nothing:
//       when the progress box appears, its updates, the first sorted map
//   vorla_mapscreen_bench pan [COUNT]         on the first-map fixture
//       (100,000 photos), frames while a mouse drag pans across 20 screens
//       at zoom 2 and tilt 25 and while a flick glides, the share of frames
//       that showed mostly the background (read back from the display in a
//       second, judged run of each), and the time to paint the backing
//       image alone. The frame times are those of a moving map: where the
//       drag lifts and presses again near the window's edge, the map rests
//       until the new drag has passed the pan's start distance, and that
//       rest is reported on its own, with what the release and the press
//       cost the event handling
// Each mode ends with a line per goal: the figure, the goal, met or missed.
// Started as mapscreen_launch_bench MODE ..., the benchmark starts as the
// program does, through a launcher that sets the heap's tunable; started
// directly, it starts itself again for it, which loads every library twice.
// The library and the program's data live in a work folder
// (VORLA_BENCH_DIR, default /tmp/vorla-mapscreen-bench) kept between runs.

#include "BenchFixture.h"
#include "FirstStart.h"
#include "FrameContent.h"
#include "GeneratedLibraries.h"
#include "MainLoop.h"
#include "MapScreenTestSeam.h"
#include "ProcessFigures.h"
#include "ProgramStart.h"

#include "features/FeatureVector.h"
#include "mapscreen/MapInfoView.h"
#include "mapscreen/MapInput.h"
#include "mapscreen/MapViewController.h"
#include "mapview/MapView.h"
#include "model/AppDelegate.h"
#include "model/ImageInfo.h"
#include "model/MapViewSettings.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/system/ProcessSetup.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UIViewport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace vorla::bench {

namespace {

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

    // The hook is set before the view loads, which starts the pass.
    explicit Screen(bool syntheticFeatures, LibraryProcessor::StepHook hook = {}) {
        map = new MapViewController(&delegate);
        // As the program does: the library's held check and rescan go once
        // the first map is shown.
        map->whenFirstPresented([] {
            if (auto library = PHPhotoLibrary::shared())
                library->releaseBackgroundWork();
        });
        test::seam(*map).library().setStepHook(std::move(hook));
        if (syntheticFeatures)
            test::seam(*map).library().setFeatureComputation(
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
        runMainLoopUntil([&] { return test::seam(*map).library().isIdle(); }, 120);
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

// The shared library as the program makes it: its check and rescan wait for
// the first map.
void useProgramsLibrary() {
    PHPhotoLibraryConfiguration configuration = PHPhotoLibrary::defaultConfiguration();
    configuration.holdBackgroundWork = true;
    PHPhotoLibrary::setShared(std::make_shared<PHPhotoLibrary>(std::move(configuration)));
}

qint64 monotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The program's start: the exec of the benchmark's launcher
// (mapscreen_launch_bench, which sets the heap's tunable as the program's
// launcher does and hands the moment on in the environment), or, when the
// benchmark is started directly, when main first began, before the process
// started itself again for its heap set-up (the restart is then part of the
// start).
constexpr const char* startVariable = "VORLA_BENCH_START_NS";

qint64 startNs() {
    static const qint64 start = [] {
        bool ok = false;
        const qint64 given = qEnvironmentVariable(startVariable).toLongLong(&ok);
        return ok ? given : monotonicNs();
    }();
    return start;
}

// Milliseconds since the program's start.
double sinceStart() {
    return double(monotonicNs() - startNs()) / 1e6;
}

// The first paint of a widget after `ready` holds: the moment the map is on
// screen rather than only in the backing image.
struct PresentationWatch : QObject {
    std::function<bool()> ready;
    double presented = -1;
    double firstPaint = -1;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (firstPaint < 0)
                firstPaint = sinceStart();
            if (presented < 0 && ready())
                presented = sinceStart();
        }
        return false;
    }
};

// What the settled start holds, by part: the heap each part gives back when
// it goes, one after the other (parts that share an object count it where
// its last holder goes: the assets' data with the library), beside the
// process and Qt as they stood before the screen was made. Ends the screen.
void printMemoryBreakdown(const MemoryFigures& atSetUp, std::unique_ptr<Screen>& screen) {
    const auto heapNow = [] { return memoryFigures().heapMb; };
    const double settled = heapNow();
    std::printf("  memory breakdown (MB of heap in use, settled %.0f):\n", settled);
    std::printf("    %-52s %6.0f (%.0f MB resident)\n", "process, Qt and fonts before the screen",
                atSetUp.heapMb, atSetUp.residentMb);
    MapView* view = screen->map->mapView();
    double backing = 0;
    if (const std::optional<QImage> image = view->backingImage())
        backing = double(image->sizeInBytes()) / (1024 * 1024);
    std::printf("    %-52s %6.0f\n", "map view's backing image", backing);
    long long cached = 0;
    for (const auto& [width, cache] : view->imageCache())
        cached += cache->count();
    double before = heapNow();
    clearImageCache(view->imageCache());
    std::printf("    %-52s %6.0f (%lld thumbnails)\n", "thumbnail caches", before - heapNow(),
                cached);
    const qsizetype records =
        screen->delegate.store.get() ? screen->delegate.store.get()->imageInfos().size() : 0;
    before = heapNow();
    screen.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::printf("    %-52s %6.0f (%lld records)\n",
                "screen, records, features, sorted map, fetches", before - heapNow(),
                (long long)records);
    before = heapNow();
    PHPhotoLibrary::setShared(nullptr);
    std::printf("    %-52s %6.0f\n", "library: catalog state, assets' data", before - heapNow());
    std::printf("    %-52s %6.0f\n", "left (Qt's later caches, freed lists)", heapNow());
}

// The start fixture of `count` photos in use, as the program uses it. False
// when it had no warm state yet: a warm-up start has made it, and the
// measured run needs a fresh process.
bool useStartFixture(int count) {
    const StartFixture fixture = startFixture(count);
    generate(fixture.source, std::min(count, 2000));
    generateLinked(fixture.folder, fixture.source, std::min(count, 2000), count);
    useLibrary(fixture.folder, fixture.data);
    qputenv("VORLA_SETTINGS", QFile::encodeName(fixture.settings));
    useProgramsLibrary();
    if (QFile::exists(fixture.warmMark()))
        return true;
    QElapsedTimer total;
    total.start();
    std::printf("warm-up start (scan, features, sort, thumbnails, save)...\n");
    Screen warmUp(true);
    warmUp.window.show();
    if (!runMainLoopUntil([&] { return warmUp.mapShown(); }, 3600)) {
        std::printf("warm-up: no map\n");
        return false;
    }
    // The thumbnails the first window needs are written by the drawing;
    // the scan's comparison and the key photos end before the save.
    runMainLoopUntil([&] { return warmUp.map->isIdle(); }, 3600);
    warmUp.delegate.saveData(true);
    std::printf("warm-up took %.1f s; run again for the measured run\n",
                double(total.elapsed()) / 1000);
    QFile(fixture.warmMark()).open(QIODevice::WriteOnly);
    return false;
}

int firstMap(int count) {
    if (!useStartFixture(count))
        return 0;

    // The stages, as moments since the program's start: the catalog read
    // (a fetch waits for it), the archives loaded (the pass starts right
    // after loadData), the pass's fetches done, the sorted map published to
    // the window (built, or taken from the archive), the backing image
    // drawn, and the first paint that shows it.
    std::atomic<double> passStarted{-1}, photosFetched{-1};
    double built = -1, drawn = -1;
    ResidentPeakWatch residentPeak(sinceStart);
    const double setUp = sinceStart();
    const MemoryFigures atSetUp = memoryFigures();
    // Held apart, so that the breakdown below can let it go.
    auto held = std::make_unique<Screen>(true, [&](LibraryProcessor::PassStep step) {
        if (step == LibraryProcessor::PassStep::started && passStarted.load() < 0)
            passStarted = sinceStart();
        if (step == LibraryProcessor::PassStep::photosFetched && photosFetched.load() < 0)
            photosFetched = sinceStart();
    });
    Screen& screen = *held;
    PresentationWatch watch;
    watch.ready = [&] {
        if (drawn < 0 && screen.mapShown())
            drawn = sinceStart();
        return drawn >= 0;
    };
    // The view loads as the window shows; its first paint comes later.
    screen.window.show();
    screen.map->viewport()->viewport()->installEventFilter(&watch);
    std::atomic<double> catalogRead{-1};
    std::thread catalogProbe([&] {
        PHAsset::fetchAssets(QStringList{});
        catalogRead = sinceStart();
    });
    const bool shown = runMainLoopUntil(
        [&] {
            if (built < 0 && !screen.map->window().globalSize.isEmpty())
                built = sinceStart();
            if (drawn < 0 && screen.mapShown())
                drawn = sinceStart();
            return watch.presented >= 0;
        },
        600);
    // Taken before anything else runs: what the start cost up to its map.
    const ThreadTimes cpu = threadTimes();
    const MemoryFigures memory = memoryFigures();
    catalogProbe.join();
    screen.map->viewport()->viewport()->removeEventFilter(&watch);
    std::printf(
        "first map for %d photos with cached state: %s%.0f ms from the program's start "
        "to the first presented map (goal 1000)\n",
        count, shown ? "" : "NOT SHOWN after ", shown ? watch.presented : sinceStart());
    // The catalog and the archives load side by side from the window's
    // set-up; the pass starts when both are there.
    std::printf("  %-36s %8s %8s\n", "stage (ms)", "ends at", "takes");
    const auto line = [](const char* name, double from, double at) {
        if (at < 0)
            std::printf("  %-36s %8s\n", name, "-");
        else
            std::printf("  %-36s %8.0f %8.0f\n", name, at, std::max(0.0, at - from));
    };
    const double catalog = catalogRead.load(), archives = passStarted.load();
    line("process, application, window set-up", 0, setUp);
    line("first paint of the window", setUp, watch.firstPaint);
    line("catalog (the library's thread)", setUp, catalog);
    line("loadData (then the catalog's wait)", setUp, archives);
    line("pass", std::max(catalog, archives), photosFetched.load());
    line("build (stored map to the window)", photosFetched.load(), built);
    line("draw (the backing image)", built, drawn);
    line("presented (first paint with it)", drawn, watch.presented);
    // On one core the stages share it: what each thread spent up to the map.
    std::printf("  processor time up to the map: %.0f ms in all\n", cpu.total);
    for (const auto& [name, ms] : cpu.byName) {
        if (ms >= 1)
            std::printf("    %-34s %8.0f\n", name.c_str(), ms);
    }
    if (cpu.ended >= 1)
        std::printf("    %-34s %8.0f\n", "threads that have ended", cpu.ended);
    std::printf(
        "  memory with the map on screen: %.0f MB resident (%.0f MB anonymous, %.0f MB "
        "mapped files, %.0f MB shared memory), peak %.0f MB, heap in use %.0f MB\n",
        memory.residentMb, memory.anonymousMb, memory.filesMb, memory.sharedMemoryMb, memory.peakMb,
        memory.heapMb);
    // The library's check and rescan follow the map; the program's memory
    // is its peak over the whole start, theirs included.
    std::shared_ptr<PHPhotoLibrary> library = PHPhotoLibrary::shared();
    const bool settled = library && library->waitUntilIdle(600000);
    library.reset();
    const double settledAt = sinceStart();
    residentPeak.stop();
    std::printf(
        "  the library's check and rescan %s at %.0f ms; peak resident %.0f MB at %.0f ms "
        "(%.0f MB of it mapped files and shared memory), %.0f MB by the kernel's count (goal "
        "250)\n",
        settled ? "done" : "NOT DONE", settledAt, residentPeak.peakMb(), residentPeak.peakAt(),
        residentPeak.peakFilesAndSharedMb(), memoryFigures().peakMb);
    const MemoryFigures settledMemory = memoryFigures();
    std::printf("  settled: %.0f MB resident (%.0f MB anonymous), heap in use %.0f MB\n",
                settledMemory.residentMb, settledMemory.anonymousMb, settledMemory.heapMb);
    printMemoryBreakdown(atSetUp, held);
    // Read before the anchor below, whose probe maps fresh memory of its own.
    const double peak = memoryFigures().peakMb;
    // The anchor of this run's machine: the anonymous memory at the map was
    // all fresh once, most of it on the heap's huge pages.
    const double hugeMs = freshMemoryMsPerMb(true);
    std::printf(
        "  anchor: first touch of fresh memory %.2f ms per MB on huge pages, %.2f on ordinary "
        "pages; at the first rate the %.0f MB of anonymous memory at the map cost %.0f ms\n",
        hugeMs, freshMemoryMsPerMb(false), memory.anonymousMb, hugeMs * memory.anonymousMb);
    const double firstMapMs = shown ? watch.presented : -1;
    std::printf("goal: first map from the program's start: %.0f ms, goal under 1000 ms: %s\n",
                firstMapMs, shown && firstMapMs < 1000 ? "met" : "missed");
    std::printf("goal: peak memory of the start: %.0f MB, goal under 250 MB: %s\n", peak,
                peak < 250 ? "met" : "missed");
    return shown ? 0 : 1;
}

// The frames of one movement of the map: their paint times, and, when
// judged, what each showed. A judged run reads the window back from the
// display after every paint (what the user saw), which costs time of its
// own: its frame times are not the timed run's.
struct FrameLog : QObject {
    std::vector<qint64> frames;
    QElapsedTimer clock;
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            frames.push_back(clock.nsecsElapsed());
            painted = true;
        }
        return false;
    }
};

struct MovementFigures {
    double seconds = 0;  // from the press to the last frame
    std::size_t frames = 0;
    double worstMs = 0;
    std::vector<std::pair<double, double>> slow;  // (ms into the run, frame length) over 50 ms
    long long blockedSteps = 0;                   // event-loop turns while input was blocked
    int judged = 0;
    int empty = 0;
    // Each lift and press: the gap between the frames around it, and how
    // long the release and the press took to handle.
    std::size_t lifts = 0;
    std::vector<double> restMs;  // the gaps that take in a rest
    double worstHandlingMs = 0;
    // The glide alone, from the release to its end.
    std::size_t glideFrames = 0;
    double glideSeconds = 0;
    // After the glide the map stands still until the last normalisation's
    // redraw is presented; nothing moves on screen meanwhile, so that gap is
    // no frame of the movement.
    double afterGlideMs = 0;
};

// A drag of `distance` points to the left in steps of `step` points, one
// every `intervalMs`, lifting and pressing again near the window's edge;
// with `flick` it lets go while still moving and runs until the glide and
// the normalisations have ended.
MovementFigures moveMap(Screen& screen, int distance, int step, int intervalMs, bool flick,
                        bool judge) {
    UIViewport* viewport = screen.map->viewport();
    QWidget* surface = viewport->viewport();
    const QColor background = MapViewSettings::isDarkMapMode() ? Qt::black : Qt::white;
    MovementFigures figures;
    FrameLog log;
    const auto turn = [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!test::seam(*screen.map).mouseEnabled())
            ++figures.blockedSteps;
        if (judge && log.painted) {
            log.painted = false;
            const QImage shown = surface->screen()->grabWindow(surface->winId()).toImage();
            ++figures.judged;
            if (test::backgroundShare(shown, background) >= test::emptyFrameShare)
                ++figures.empty;
        }
    };
    log.clock.start();
    surface->installEventFilter(&log);
    UIPanGestureRecognizer* drag = test::seam(*screen.map).panGestureRecognizer();
    // The rests: from the release to the first move of the new drag that
    // moves the map (the drag recogniser reports a change).
    std::vector<std::pair<qint64, qint64>> rests;
    bool resting = false;
    QPoint at(1300, 450);
    QElapsedTimer timer;
    timer.start();
    QTest::mousePress(surface, Qt::LeftButton, {}, at);
    for (int moved = 0; moved < distance; moved += step) {
        at.rx() -= step;
        if (at.x() < 140) {
            const qint64 lifted = log.clock.nsecsElapsed();
            QTest::mouseRelease(surface, Qt::LeftButton, {}, at);
            at.setX(1300);
            QTest::mousePress(surface, Qt::LeftButton, {}, at);
            figures.worstHandlingMs =
                std::max(figures.worstHandlingMs, double(log.clock.nsecsElapsed() - lifted) / 1e6);
            rests.push_back({lifted, -1});
            resting = true;
        }
        QTest::mouseMove(surface, at);
        if (resting && drag->state() == UIGestureRecognizerState::changed) {
            rests.back().second = log.clock.nsecsElapsed();
            resting = false;
        }
        const qint64 due = qint64(moved / step + 1) * intervalMs;
        while (timer.elapsed() < due)
            turn();
    }
    if (resting)
        rests.back().second = log.clock.nsecsElapsed();
    const qint64 released = log.clock.nsecsElapsed();
    qint64 glideEnd = -1;
    const std::size_t framesAtRelease = log.frames.size();
    QTest::mouseRelease(surface, Qt::LeftButton, {}, at);
    if (flick) {
        // The glide ends when the map stands still and no normalisation is
        // left; the stillness looked for afterwards is no part of the movement.
        QPointF last = screen.map->mapView()->offset();
        QElapsedTimer still;
        still.start();
        while (timer.elapsed() < 20000 && still.elapsed() < 300) {
            turn();
            if (glideEnd < 0 && !test::seam(*screen.map).isInertiaRunning())
                glideEnd = log.clock.nsecsElapsed();
            const QPointF now = screen.map->mapView()->offset();
            if (now != last || test::seam(*screen.map).pendingNormalizations() > 0) {
                last = now;
                still.restart();
            }
        }
        if (glideEnd > released) {
            figures.glideSeconds = double(glideEnd - released) / 1e9;
            figures.glideFrames = std::size_t(
                std::count_if(log.frames.begin() + std::ptrdiff_t(framesAtRelease),
                              log.frames.end(), [&](qint64 t) { return t <= glideEnd; }));
        }
    }
    surface->removeEventFilter(&log);
    figures.lifts = rests.size();
    figures.frames = log.frames.size();
    figures.seconds =
        log.frames.empty() ? double(timer.elapsed()) / 1000 : double(log.frames.back()) / 1e9;
    for (std::size_t i = 1; i < log.frames.size(); ++i) {
        const qint64 from = log.frames[i - 1], to = log.frames[i];
        const double gap = double(to - from) / 1e6;
        const auto rest = std::find_if(rests.begin(), rests.end(), [&](const auto& r) {
            return from < r.second && to > r.first;
        });
        if (rest != rests.end()) {
            figures.restMs.push_back(gap);
            continue;
        }
        // The glide's last step is painted in the loop's turn that finds the
        // glide ended, or just before: a gap from within half a glide frame
        // of the end on starts with the map at rest.
        if (glideEnd > 0 && from >= glideEnd - qint64(MapInput::glideFrameIntervalMs) * 500000) {
            figures.afterGlideMs = std::max(figures.afterGlideMs, gap);
            continue;
        }
        figures.worstMs = std::max(figures.worstMs, gap);
        if (gap > 50)
            figures.slow.push_back({double(from) / 1e6, gap});
    }
    return figures;
}

void printMovement(const char* name, const MovementFigures& timed, const MovementFigures& judged) {
    std::printf(
        "%s: %.1f fps, worst frame %.0f ms (goals 60 fps, 50 ms); empty frames %d of %d "
        "judged, %.0f %% (goal 0)\n",
        name, double(timed.frames) / timed.seconds, timed.worstMs, judged.empty, judged.judged,
        judged.judged > 0 ? 100.0 * judged.empty / judged.judged : 0.0);
    std::printf("  %zu frames over 50 ms; input blocked in %lld event-loop turns\n",
                timed.slow.size(), timed.blockedSteps);
    for (std::size_t i = 0; i < std::min<std::size_t>(timed.slow.size(), 8); ++i)
        std::printf("    at %6.0f ms: %5.0f ms\n", timed.slow[i].first, timed.slow[i].second);
    if (!timed.restMs.empty()) {
        std::vector<double> rests = timed.restMs;
        std::sort(rests.begin(), rests.end());
        std::printf(
            "  %zu lifts and presses: frames around them %.0f ms (median; longest %.0f), the map "
            "resting until the new drag passes the pan's start distance; release and press "
            "handled in %.1f ms at most\n",
            timed.lifts, rests[rests.size() / 2], rests.back(), timed.worstHandlingMs);
    }
    if (timed.glideSeconds > 0) {
        std::printf("  the glide: %.1f fps over %.0f ms (goal 60)\n",
                    double(timed.glideFrames) / timed.glideSeconds, timed.glideSeconds * 1000);
        std::printf("  after the glide the map rests until the last redraw is presented: %.0f ms\n",
                    timed.afterGlideMs);
    }
}

int pan(int count) {
    // The fixture of the first map: the goal is for a library of that size.
    if (!useStartFixture(count))
        return 0;
    Screen screen(true);
    screen.window.show();
    if (!QTest::qWaitForWindowExposed(&screen.window) ||
        !runMainLoopUntil([&] { return screen.mapShown(); }, 3600)) {
        std::printf("pan: no map\n");
        return 1;
    }
    // The library's check and rescan run first, as they would have by the
    // time a user pans.
    if (const std::shared_ptr<PHPhotoLibrary> library = PHPhotoLibrary::shared())
        library->waitUntilIdle(600000);
    runMainLoopUntil([&] { return screen.map->isIdle(); }, 600);
    MapView* view = screen.map->mapView();
    view->setZoom(2);
    view->setAngle(25);
    view->limitAngle();
    screen.map->normalizeMapView(false, false);
    runMainLoopUntil([&] { return test::seam(*screen.map).pendingNormalizations() == 0; }, 60);
    QWidget* surface = screen.map->viewport()->viewport();

    // The backing image alone: repaints without movement.
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 20; ++i)
        surface->repaint();
    const double paintMs = double(timer.elapsed()) / 20;

    // A steady drag: 4 points per step, a step per 16 ms, across 20 screens;
    // and a flick: 40 points per 8 ms over a screen, let go while moving.
    // Each once timed and once judged frame by frame.
    const int screens = 20 * 1440;
    const MovementFigures panTimed = moveMap(screen, screens, 4, 16, false, false);
    const MovementFigures panJudged = moveMap(screen, screens / 4, 4, 16, false, true);
    const MovementFigures flickTimed = moveMap(screen, 1440, 40, 8, true, false);
    const MovementFigures flickJudged = moveMap(screen, 1440, 40, 8, true, true);
    std::printf("%d photos\n", count);
    printMovement("pan across 20 screens at zoom 2, tilt 25", panTimed, panJudged);
    printMovement("flick over one screen", flickTimed, flickJudged);
    std::printf("  painting the backing image alone: %.1f ms per frame\n", paintMs);
    const auto goals = [](const char* name, const MovementFigures& timed,
                          const MovementFigures& judged) {
        const double fps = double(timed.frames) / timed.seconds;
        std::printf("goal: %s, frame rate: %.1f fps, goal at least 60: %s\n", name, fps,
                    fps >= 60 ? "met" : "missed");
        std::printf("goal: %s, longest frame: %.0f ms, goal none over 50 ms: %s\n", name,
                    timed.worstMs, timed.worstMs <= 50 ? "met" : "missed");
        std::printf("goal: %s, empty frames: %d of %d, goal none: %s\n", name, judged.empty,
                    judged.judged, judged.empty == 0 ? "met" : "missed");
    };
    goals("pan", panTimed, panJudged);
    goals("flick", flickTimed, flickJudged);
    return panJudged.empty + flickJudged.empty == 0 ? 0 : 1;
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
    // The window appears with its first paint.
    PresentationWatch watch;
    watch.ready = [] { return false; };
    // The view loads as the window shows; its first paint comes later.
    screen.window.show();
    screen.map->viewport()->viewport()->installEventFilter(&watch);
    if (!runMainLoopUntil([&] { return watch.firstPaint >= 0; }, 60)) {
        std::printf("new-photos: the window did not appear\n");
        return 1;
    }
    const double appeared = double(timer.elapsed());
    screen.map->viewport()->viewport()->removeEventFilter(&watch);
    // The progress box: when it first shows, and the gaps between its texts.
    MapInfoView* box = test::seam(*screen.map).mapInfoView();
    double firstBox = -1;
    QString lastText;
    double lastChange = 0;
    std::vector<double> gaps;
    double longest = 0;
    QString longestText;
    const bool shown = runMainLoopUntil(
        [&] {
            const double now = double(timer.elapsed());
            if (!box->isBoxHidden()) {
                if (firstBox < 0)
                    firstBox = now;
                if (box->message != lastText) {
                    if (!lastText.isEmpty()) {
                        gaps.push_back(now - lastChange);
                        if (gaps.back() > longest) {
                            longest = gaps.back();
                            longestText = lastText;
                        }
                    }
                    lastText = box->message;
                    lastChange = now;
                }
            }
            return screen.mapShown();
        },
        3600);
    std::printf("%d new photos from nothing: first sorted map after %.1f s%s\n", count,
                double(timer.elapsed()) / 1000, shown ? "" : " (not shown)");
    if (firstBox >= 0)
        std::printf("  progress box %.0f ms after the window appeared (goal 1000)\n",
                    firstBox - appeared);
    else
        std::printf("  no progress box was seen\n");
    if (!gaps.empty()) {
        std::sort(gaps.begin(), gaps.end());
        std::printf(
            "  %zu text updates, gaps median %.0f ms, longest %.0f ms (goal: every second)\n",
            gaps.size(), gaps[gaps.size() / 2], gaps.back());
        std::printf("  the longest gap followed \"%s\"\n",
                    qPrintable(longestText.simplified().left(100)));
    }
    const double boxMs = firstBox >= 0 ? firstBox - appeared : -1;
    std::printf("goal: progress box after the window: %.0f ms, goal under 1000 ms: %s\n", boxMs,
                boxMs >= 0 && boxMs < 1000 ? "met" : "missed");
    const double gapMs = gaps.empty() ? -1 : gaps.back();
    std::printf("goal: longest gap between progress texts: %.0f ms, goal a text every second: %s\n",
                gapMs, gapMs >= 0 && gapMs <= 1000 ? "met" : "missed");
    return shown ? 0 : 1;
}

}  // namespace

}  // namespace vorla::bench

int main(int argc, char** argv) {
    // Timed as the program starts: its heap set-up first, a restart included.
    qputenv(vorla::bench::startVariable, QByteArray::number(vorla::bench::startNs()));
    vorla::useHugePageHeap(argv);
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
    if (mode == QLatin1String("first-start")) {
        const int seconds = args.value(3).toInt();
        return vorla::bench::firstStart(args.value(2), seconds > 0 ? seconds : 20, args.value(4));
    }
    if (mode == QLatin1String("program")) {
        const int runs = args.value(3).toInt();
        return vorla::bench::programStart(count > 0 ? count : 100000, runs > 0 ? runs : 5,
                                          args.value(4));
    }
    return vorla::bench::pan(count > 0 ? count : 100000);
}
