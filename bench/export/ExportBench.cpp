// export_bench [--runs N] [--copy-mib N] [--copy-dir DIR] [--stall-only | --play-only]
// [--trace]:
// medians of
// - a 12-megapixel grid HEIC (writeGridHeic) through the export's write
//   path (ExportJob::writeImage: the name, the conversion to JPEG and the
//   write) beside `heif-convert -q 80` on the same file (goal: at most 1.2 x);
// - the longest stall of the main thread from Export to the folder chooser
//   for that file, in the viewer over a fake library (goal: under 20 ms);
// - a video of N MiB (2048 by default) copied into the export folder beside
//   `cp` of the same file, both within DIR (default: the current folder; the
//   files are removed afterwards), after one cp that is not judged (the first
//   copy of a file just written is slow for any copier), each run with the
//   copy's phases and the page cache before it (goal: at least 0.8 x cp's
//   speed in every run);
// - Play on a 1080p clip (MediaFixtures::writeVideo) to the end of the
//   first paint that shows its first frame on screen (goal: within 500 ms),
//   with each run's steps; --play-only runs only this;
// and then one line per goal.
// Run it pinned to one core under a display server:
//     DISPLAY=:N taskset -c 3 build-release/bin/export_bench --copy-dir /work/tmp
#include "ViewerTestAccess.h"
#include "imageviews/ImageViewRequests.h"
#include "imageviews/ImgContainerView.h"
#include "imageviews/ImgViewProtocol.h"
#include "model/AppDelegate.h"
#include "model/ExportFolderWrites.h"
#include "model/ExportJob.h"
#include "platform/imagemanager/PHImageManager.h"
#include "platform/photos/FakePhotoLibrary.h"
#include "platform/system/ProcessSetup.h"
#include "platform/ui/AVPlayerViewController.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDocumentPickerViewController.h"
#include "platform/ui/UINavigationController.h"
#include "viewer/ImageViewController.h"
#include "viewer/ViewerExport.h"

#include "BenchGoals.h"
#include "HeicGridWriter.h"
#include "MediaFixtures.h"
#include "ProcFields.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <sys/mman.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

using namespace vorla;

namespace {

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// How long the calling thread has waited for a core, in ms (0 where the
// kernel does not say).
double threadRunQueueMs() {
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() / 1e6 : 0;
}

// With --trace: every event the main thread runs for longer than 3 ms (its
// own time), with its receiver (and the receiver's parent), while `tracing`
// is on; and the events within each run's longest stall, summed by kind.
bool tracing = false;
QElapsedTimer traceClock;

struct TracedEvent {
    double end = 0;  // ms on traceClock
    double ran = 0;
    int type = 0;
    const char* receiver = "";
    const char* parent = "";
};
std::vector<TracedEvent> tracedEvents;

QString receiverName(QObject* receiver) {
    QObject* parent = receiver->parent();
    return QString::fromLatin1(receiver->metaObject()->className()) +
           (parent ? QStringLiteral(" (in %1)").arg(parent->metaObject()->className()) : QString());
}

// The events that ended within (from, to], grouped by type and receiver.
void printEventsWithin(double from, double to) {
    struct Sum {
        int count = 0;
        double ran = 0;
    };
    std::map<QString, Sum> sums;
    for (const TracedEvent& event : tracedEvents) {
        if (event.end <= from || event.end > to)
            continue;
        Sum& sum = sums[QStringLiteral("event %1 to %2 (in %3)")
                            .arg(event.type)
                            .arg(QLatin1String(event.receiver), QLatin1String(event.parent))];
        ++sum.count;
        sum.ran += event.ran;
    }
    int count = 0;
    double ran = 0;
    for (const auto& [name, sum] : sums) {
        count += sum.count;
        ran += sum.ran;
        if (sum.ran >= 0.5)
            std::printf("      within it: %3d x %s, ran %.1f ms\n", sum.count, qPrintable(name),
                        sum.ran);
    }
    std::printf("      within it in all: %d events, ran %.1f ms\n", count, ran);
}

class TracingApplication : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (!tracing || depth_ > 0)
            return QApplication::notify(receiver, event);
        ++depth_;
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        const int type = event->type();
        const char* name = receiver->metaObject()->className();
        const bool result = QApplication::notify(receiver, event);
        const double ran = threadCpuMs() - cpu;
        --depth_;
        QObject* parent = receiver->parent();
        tracedEvents.push_back({msSince(traceClock), ran, type, name,
                                parent ? parent->metaObject()->className() : "-"});
        if (ran > 3)
            std::printf("    at %.1f ms slow event %d to %s: ran %.1f ms of %.1f ms\n",
                        msSince(traceClock), type, qPrintable(receiverName(receiver)), ran,
                        msSince(timer));
        return result;
    }

  private:
    int depth_ = 0;
};

double load() {
    double average[3] = {-1, -1, -1};
    getloadavg(average, 3);
    return average[0];
}

// Runs the event loop until `done`, sleeping while there is nothing to do
// as the program's own loop does: a loop that polls would take the core
// from the threads the export waits for, and count as the main thread's
// own time in its stalls. A timer wakes it to look at `done` now and then.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.setInterval(5);
    wake.start();
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double timeProcess(const QString& program, const QStringList& arguments) {
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return -1;
    }
    return msSince(timer);
}

QString writeCameraHeic(const QTemporaryDir& dir) {
    const QString heic = dir.filePath("IMG_0001.HEIC");
    // A camera's 12 megapixels in 512-pixel tiles, with detail to code.
    QImage picture = test::quadrantImage(QSize(4032, 3024));
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = (y * 13) % 11; x < picture.width(); x += 11)
            picture.setPixel(x, y, qRgb((x * 7) & 255, (y * 3) & 255, (x + y) & 255));
    test::HeicGridSpec spec;
    spec.threads = 8;
    return test::writeGridHeic(heic, picture, spec) ? heic : QString();
}

// The library's name of every asset: the camera's file.
class CameraNames : public ExportLibrary {
  public:
    std::optional<QString> firstResourceName(const PHAsset&) override {
        return QStringLiteral("IMG_0001.heic");
    }
};

double benchWritePath(const QTemporaryDir& dir, const QString& heic, int runs) {
    QFile file(heic);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const QString folder = dir.filePath("export");
    QDir().mkpath(folder);
    const auto library = std::make_shared<CameraNames>();
    const PHAsset asset(std::make_shared<PHAssetData>());
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        // A job for each, as the viewer makes one for each export.
        ExportJob job(library, ExportNaming::single, folder);
        const std::shared_ptr<ActivityImageProvider> provider =
            job.writeImage(asset, bytes, QStringLiteral("public.heic"));
        ours.push_back(msSince(timer));
        if (!provider || !provider->url() || !provider->url()->endsWith(".JPG"))
            std::fprintf(stderr, "the write path gave no JPEG\n");
        const double t = timeProcess("heif-convert", {"-q", "80", heic, dir.filePath("out.jpg")});
        if (t >= 0)
            theirs.push_back(t);
    }
    const double a = median(ours);
    const double b = median(theirs);
    std::printf("12 MP grid HEIC, write path (convert + write)   %8.1f ms\n", a);
    std::printf("heif-convert -q 80, same file                   %8.1f ms\n", b);
    if (b > 0)
        std::printf("  ratio %.2f x (goal: at most 1.2 x)\n", a / b);
    return b > 0 ? a / b : std::nan("");
}

// The viewer on a fake library of the given files, in a shown window.
struct Screen {
    std::unique_ptr<FakePhotoLibrary> fake;
    QStringList ids;
    ApplicationWindow* window = nullptr;
    UINavigationController* navigation = nullptr;

    explicit Screen(const QVector<FakeAsset>& assets) {
        fake = std::make_unique<FakePhotoLibrary>(assets);
        PHPhotoLibrary::setShared(fake->library());
        fake->waitUntilIdle();
        ids = fake->initialIdentifiers();
        auto* root = new UIViewController;
        navigation = new UINavigationController(root);
        window = new ApplicationWindow;
        window->resize(1920, 1080);
        UIApplication::shared().setRootViewController(window, navigation);
        window->show();
        spinUntil([&] { return window->isVisible() && root->viewport(); });
    }
    ~Screen() {
        delete window;
        QCoreApplication::processEvents();
        PHPhotoLibrary::setShared(nullptr);
    }
    ImageViewController* open(int i) {
        auto* viewer = new ImageViewController(AppDelegate::shared());
        viewer->setInitialAsset(PHAsset::fetchAssets(QStringList{ids[i]}).objectAtIndex(0));
        navigation->pushViewController(viewer, false);
        spinUntil([&] { return !navigation->isTransitioning() && viewer->currentlyViewedAsset(); });
        // The image on screen first, at its full size: its own decoding and
        // display are not the export's.
        spinUntil([&] {
            ImgViewProtocol* centre = vorla::test::containerOf(viewer)
                                          ? vorla::test::containerOf(viewer)->centerView
                                          : nullptr;
            return centre && centre->displayedImageSize().width() > 0;
        });
        if (ImgViewProtocol* centre = vorla::test::containerOf(viewer)->centerView)
            loadHighResolution(*centre, {});
        spinUntil([&] { return false; }, 4000);
        return viewer;
    }
};

// The longest gap between the ticks of a 1 ms timer on the main thread, and
// how much of it the main thread itself ran (the rest it waited for the core).
class StallMeter {
  public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = msSince(clock_);
            const double cpu = threadCpuMs();
            const double waited = threadRunQueueMs();
            if (now - last_ > longest_) {
                longest_ = now - last_;
                longestEnd_ = now;
                longestCpu_ = cpu - lastCpu_;
                longestWait_ = waited - lastWait_;
            }
            last_ = now;
            lastCpu_ = cpu;
            lastWait_ = waited;
        });
    }
    void start() {
        clock_.start();
        last_ = 0;
        longest_ = 0;
        lastCpu_ = threadCpuMs();
        longestCpu_ = 0;
        lastWait_ = threadRunQueueMs();
        longestWait_ = 0;
        timer_.start();
    }
    // Includes the stall in progress.
    double stop() {
        timer_.stop();
        const double now = msSince(clock_);
        if (now - last_ > longest_) {
            longest_ = now - last_;
            longestEnd_ = now;
            longestCpu_ = threadCpuMs() - lastCpu_;
            longestWait_ = threadRunQueueMs() - lastWait_;
        }
        return longest_;
    }
    // The main thread's own time within the longest stall.
    double longestCpu() const { return longestCpu_; }
    double longestEnd() const { return longestEnd_; }
    // How long of it the main thread was ready but waited for the core.
    double longestWait() const { return longestWait_; }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    double last_ = 0;
    double longest_ = 0;
    double lastCpu_ = 0;
    double longestCpu_ = 0;
    double longestEnd_ = 0;
    double lastWait_ = 0;
    double longestWait_ = 0;
};

double benchExportStall(const QString& heic, int runs) {
    QTemporaryDir exportDir;
    AppDelegate delegate;
    delegate.exportDirURL.set(exportDir.path());
    QVector<FakeAsset> assets(1);
    assets[0].filePath = FilePath(heic);
    assets[0].pixelWidth = 4032;
    assets[0].pixelHeight = 3024;
    Screen screen(assets);
    ImageViewController* viewer = screen.open(0);
    std::vector<double> stalls;
    std::vector<double> stallCpu;
    std::vector<double> stallWait;
    std::vector<double> dialog;
    std::vector<double> total;
    StallMeter meter;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        traceClock.start();
        meter.start();
        viewer->exportCurrentAsset();
        const auto picker = [&] {
            return dynamic_cast<UIDocumentPickerViewController*>(viewer->presentedViewController());
        };
        spinUntil([&] { return picker() != nullptr; });
        // The export's own part ends where the chooser is asked for; the
        // platform's folder dialog is timed on its own.
        stalls.push_back(meter.stop());
        if (tracing)
            std::printf(
                "    chooser asked for at %.1f ms; longest stall %.1f ms ending at %.1f ms\n",
                msSince(timer), stalls.back(), meter.longestEnd());
        if (tracing)
            printEventsWithin(meter.longestEnd() - stalls.back(), meter.longestEnd());
        tracedEvents.clear();
        stallCpu.push_back(meter.longestCpu());
        stallWait.push_back(meter.longestWait());
        meter.start();
        spinUntil([&] {
            return picker() && picker()->folderDialog() && picker()->folderDialog()->isVisible();
        });
        QCoreApplication::processEvents();
        dialog.push_back(meter.stop());
        total.push_back(msSince(timer));
        if (UIDocumentPickerViewController* open = picker())
            open->cancelFolderChoice();
        spinUntil([&] { return viewer->presentedViewController() == nullptr; });
        std::printf(
            "  run %d: longest stall %6.1f ms (ran %5.1f ms, waited %5.1f ms), "
            "dialog's opening %5.1f ms, load %.2f\n",
            i + 1, stalls.back(), stallCpu.back(), stallWait.back(), dialog.back(), load());
        // A user's pause before the next Export, as before the first one
        // (Screen::open): the viewer sits idle for a moment.
        spinUntil([&] { return false; }, 2000);
    }
    std::printf(
        "Export to the chooser, 12 MP HEIC: longest main-thread stall %6.1f ms "
        "(goal: under 20 ms), %.0f ms in all\n",
        median(stalls), median(total));
    std::printf(
        "  of the longest stall the main thread ran %6.1f ms, waited for the core %6.1f ms\n",
        median(stallCpu), median(stallWait));
    std::printf("  then the folder dialog's opening: longest stall %6.1f ms\n", median(dialog));
    return median(stalls);
}

// The machine's page cache as /proc/meminfo tells it, in MiB.
struct PageCache {
    double dirty = 0;
    double writeback = 0;
};
PageCache pageCache() {
    PageCache cache;
    forEachProcField(QStringLiteral("/proc/meminfo"), [&](const QByteArray& name, double kb) {
        if (name == "Dirty:")
            cache.dirty = kb / 1024;
        else if (name == "Writeback:")
            cache.writeback = kb / 1024;
    });
    return cache;
}

// Counters of /proc/vmstat: pages the kernel scanned to reclaim memory for
// an allocation on the allocating thread itself (what makes a copy into the
// page cache wait when memory is short), and the dirty threshold above which
// writers are slowed down, in MiB.
struct MemoryPressure {
    double directScan = 0;
    double dirtyThreshold = 0;
};
MemoryPressure memoryPressure() {
    MemoryPressure pressure;
    const double pageMib = double(sysconf(_SC_PAGESIZE)) / (1 << 20);
    forEachProcField(QStringLiteral("/proc/vmstat"), [&](const QByteArray& name, double pages) {
        if (name == "pgscan_direct")
            pressure.directScan = pages * pageMib;
        else if (name == "nr_dirty_threshold")
            pressure.dirtyThreshold = pages * pageMib;
    });
    return pressure;
}

// The share of a file's pages in the page cache (mincore over a mapping).
double residentShare(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return 0;
    uchar* map = file.map(0, file.size());
    if (!map)
        return 0;
    const long page = sysconf(_SC_PAGESIZE);
    const size_t pages = size_t((file.size() + page - 1) / page);
    std::vector<unsigned char> resident(pages);
    double share = 0;
    if (mincore(map, size_t(file.size()), resident.data()) == 0) {
        size_t in = 0;
        for (unsigned char r : resident)
            in += r & 1;
        share = double(in) / double(pages);
    }
    file.unmap(map);
    return share;
}

// The copy's phases, from the progress it reports after each piece: until
// the first piece (the source opened, the hidden file made, the first
// piece), the pieces, and after the last (the close and the rename).
struct CopyRun {
    double total = 0;
    double firstPiece = 0;
    double medianPiece = 0;
    double slowestPiece = 0;
    int slowestAt = -1;
    double afterLast = 0;
    double peakDirty = 0;   // dirty and under writeback during the copy, MiB
    double directScan = 0;  // MiB scanned by direct reclaim during the copy
    double dirtyThreshold = 0;
};

CopyRun timeExportCopy(const QString& source, const QString& exportFolder) {
    CopyRun run;
    std::vector<double> ends;
    const MemoryPressure before = memoryPressure();
    run.dirtyThreshold = before.dirtyThreshold;
    QElapsedTimer timer;
    timer.start();
    QString error;
    const ExportFailure failure = copyIntoExportFolder(
        FilePath(source), exportFolder, "video.MOV",
        [&] {
            ends.push_back(msSince(timer));
            if (ends.size() % 16 == 0) {
                const PageCache now = pageCache();
                run.peakDirty = std::max(run.peakDirty, now.dirty + now.writeback);
            }
            return true;
        },
        &error);
    run.total = msSince(timer);
    run.directScan = memoryPressure().directScan - before.directScan;
    if (failure != ExportFailure::none)
        std::fprintf(stderr, "copy failed: %s\n", qPrintable(error));
    if (ends.empty())
        return run;
    run.firstPiece = ends.front();
    run.afterLast = run.total - ends.back();
    std::vector<double> pieces;
    for (size_t i = 1; i < ends.size(); ++i) {
        pieces.push_back(ends[i] - ends[i - 1]);
        if (pieces.back() > run.slowestPiece) {
            run.slowestPiece = pieces.back();
            run.slowestAt = int(i);
        }
    }
    run.medianPiece = median(pieces);
    return run;
}

// The worst run's speed against cp.
double benchVideoCopy(const QString& folder, int mib, int runs) {
    QTemporaryDir work(QDir(folder).filePath("export-bench-XXXXXX"));
    if (!work.isValid()) {
        std::fprintf(stderr, "no folder for the copy in %s\n", qPrintable(folder));
        return std::nan("");
    }
    const QString source = work.filePath("IMG_0003.MOV");
    {
        QFile file(source);
        file.open(QIODevice::WriteOnly);
        QByteArray chunk(1 << 20, 'v');
        for (int i = 0; i < mib; ++i) {
            chunk[i % chunk.size()] = char(i);
            file.write(chunk);
        }
    }
    const QString exportFolder = work.filePath("export");
    QDir().mkpath(exportFolder);
    std::vector<double> ours;
    std::vector<double> cp;
    std::vector<double> ratios;
    // Each copy starts on a quiet disk.
    const auto settle = [] { QProcess::execute("sync", {}); };
    // The first copy of a file just written is slow for any copier (cp
    // itself took 1134 ms against 400-510 ms for the next ones here): it
    // goes before the judged runs, so that none of them gets it.
    settle();
    const double warmUp = timeProcess("cp", {source, work.filePath("warm-up.MOV")});
    QFile::remove(work.filePath("warm-up.MOV"));
    std::printf("%d MiB: a first cp after the source was written, not judged: %.1f ms\n", mib,
                warmUp);
    std::printf(
        "%d MiB video into the export folder beside cp, each run (ms; the page cache in MiB "
        "before each copy: dirty + writeback, the source's share in it):\n",
        mib);
    for (int i = 0; i < runs; ++i) {
        settle();
        const PageCache before = pageCache();
        const double sourceIn = residentShare(source);
        const CopyRun run = timeExportCopy(source, exportFolder);
        ours.push_back(run.total);
        QFile::remove(QDir(exportFolder).filePath("video.MOV"));
        settle();
        const PageCache beforeCp = pageCache();
        const double sourceInCp = residentShare(source);
        const QString target = work.filePath("cp.MOV");
        cp.push_back(timeProcess("cp", {source, target}));
        QFile::remove(target);
        ratios.push_back(cp.back() / ours.back());
        std::printf(
            "  run %d: ours %7.1f (cache %5.0f + %4.0f, source %3.0f %%; first piece %5.1f, "
            "pieces median %5.1f, slowest %6.1f at piece %d, close and rename %5.1f; during it "
            "dirty at most %5.0f of a threshold of %5.0f, direct reclaim scanned %5.0f), cp %7.1f "
            "(cache %5.0f + %4.0f, source %3.0f %%): %.2f x\n",
            i + 1, run.total, before.dirty, before.writeback, 100 * sourceIn, run.firstPiece,
            run.medianPiece, run.slowestPiece, run.slowestAt, run.afterLast, run.peakDirty,
            run.dirtyThreshold, run.directScan, cp.back(), beforeCp.dirty, beforeCp.writeback,
            100 * sourceInCp, ratios.back());
    }
    const double a = median(ours);
    const double b = median(cp);
    std::printf("%d MiB video into the export folder              %8.1f ms (%.0f MB/s)\n", mib, a,
                mib * 1.048576 / (a / 1000));
    std::printf("cp of the same file                             %8.1f ms (%.0f MB/s)\n", b,
                mib * 1.048576 / (b / 1000));
    std::printf("  speed against cp %.2f, worst run %.2f (goal: at least 0.8 in every run)\n",
                b / a, *std::min_element(ratios.begin(), ratios.end()));
    return *std::min_element(ratios.begin(), ratios.end());
}

// Whether `frame` is a picture of `size` with the test pattern's colours,
// not a blank (black, or one colour) frame.
bool isPicture(const QImage& frame, QSize size) {
    if (frame.size() != size)
        return false;
    QSet<QRgb> colours;
    for (int y = 0; y < frame.height(); y += frame.height() / 16)
        for (int x = 0; x < frame.width(); x += frame.width() / 16)
            colours.insert(frame.pixel(x, y) & 0xf0f0f0);
    return colours.size() >= 6;
}

// The end of the first paint of the player's picture (the largest widget in
// its page: the picture fills the window above the bar) that shows a frame,
// while the picture is on screen: the moment a person sees it.
class FramePaintWatch : public QObject {
  public:
    explicit FramePaintWatch(const QElapsedTimer& clock) : clock_(clock) {}

    // Watches the widgets of `player`'s page (once; again after a new player).
    void watch(AVPlayerViewController* player) {
        if (!player || player == watched_ || !player->playerPage())
            return;
        watched_ = player;
        for (QWidget* widget : player->playerPage()->findChildren<QWidget*>())
            widget->installEventFilter(this);
    }
    // Ms on the clock, or -1 before it.
    double paintedAt() const { return paintedAt_; }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Paint || paintedAt_ >= 0 || !watched_ || object != picture())
            return false;
        auto* view = static_cast<QWidget*>(object);
        const bool shows = !watched_->shownFrame().isNull() && view->isVisible() &&
                           !view->visibleRegion().isEmpty();
        // The paint runs here, so that its end is what is timed.
        static_cast<QObject*>(view)->event(event);
        if (shows)
            paintedAt_ = msSince(clock_);
        return true;
    }

  private:
    QWidget* picture() const {
        QWidget* largest = nullptr;
        for (QWidget* widget :
             watched_->playerPage()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QSize size = widget->size();
            if (!largest ||
                qint64(size.width()) * size.height() > qint64(largest->width()) * largest->height())
                largest = widget;
        }
        return largest;
    }

    const QElapsedTimer& clock_;
    QPointer<AVPlayerViewController> watched_;
    double paintedAt_ = -1;
};

// The median from Play to the first painted frame.
double benchPlay(const QTemporaryDir& dir, int runs) {
    const QString clip = dir.filePath("clip.mp4");
    test::VideoSpec spec;
    spec.width = 1920;
    spec.height = 1080;
    spec.seconds = 3;
    spec.framesPerSecond = 30;
    if (!test::MediaFixtures::writeVideo(clip, spec)) {
        std::fprintf(stderr, "could not write the clip\n");
        return std::nan("");
    }
    QVector<FakeAsset> assets(1);
    assets[0].filePath = FilePath(clip);
    assets[0].mediaType = PHAssetMediaType::video;
    assets[0].duration = 3;
    assets[0].pixelWidth = 1920;
    assets[0].pixelHeight = 1080;
    Screen screen(assets);
    ImageViewController* viewer = screen.open(0);
    std::vector<double> ms;
    std::printf(
        "Play, each run: presented / ready / first frame in the view / painted on screen / "
        "playing (ms from the press)\n");
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        viewer->playVideo();
        const auto player = [&] {
            return dynamic_cast<AVPlayerViewController*>(viewer->presentedViewController());
        };
        // When each step was first seen: the controller presented, its player
        // ready, the first frame in the view, and playing (once the player
        // is shown, which may come after the first frame).
        double presented = -1;
        double ready = -1;
        double playing = -1;
        const auto note = [&](double& at, bool reached) {
            if (at < 0 && reached)
                at = msSince(timer);
        };
        const auto watch = [&] {
            AVPlayerViewController* shown = player();
            note(presented, shown != nullptr);
            AVPlayer* avPlayer = shown ? shown->player() : nullptr;
            note(ready, avPlayer && avPlayer->status() == AVPlayerStatus::readyToPlay);
            note(playing, avPlayer && avPlayer->rate() > 0);
            return shown;
        };
        // Until a paint shows the first frame on screen.
        FramePaintWatch painted(timer);
        double frame = -1;
        spinUntil(
            [&] {
                AVPlayerViewController* shown = watch();
                painted.watch(shown);
                note(frame, shown && !shown->shownFrame().isNull());
                return painted.paintedAt() >= 0;
            },
            10000);
        ms.push_back(painted.paintedAt() >= 0 ? painted.paintedAt() : std::nan(""));
        const QImage shownFrame = player() ? player()->shownFrame() : QImage();
        spinUntil([&] { return watch() && playing >= 0; }, 5000);
        std::printf("  run %d: %6.1f %6.1f %6.1f %6.1f %6.1f\n", i + 1, presented, ready, frame,
                    ms.back(), playing);
        if (!isPicture(shownFrame, QSize(spec.width, spec.height)))
            std::printf("  the frame shown was not the clip's picture\n");
        if (AVPlayerViewController* shown = player()) {
            QPointer<AVPlayerViewController> gone(shown);
            shown->dismiss(false);
            spinUntil([&] { return gone.isNull(); });
        }
    }
    std::printf("Play to the first 1080p frame painted           %8.1f ms (goal: within 500 ms)\n",
                median(ms));
    return median(ms);
}

}  // namespace

int main(int argc, char** argv) {
    setUpProcess();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TracingApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const bool trace = arguments.contains("--trace");
    int runs = 5;
    int copyMib = 2048;
    QString copyDir = QDir::currentPath();
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--runs")
            runs = std::max(1, arguments[i + 1].toInt());
        if (arguments[i] == "--copy-mib")
            copyMib = std::max(1, arguments[i + 1].toInt());
        if (arguments[i] == "--copy-dir")
            copyDir = arguments[i + 1];
    }
    PHImageManager::setDefaultConfiguration(PHImageManagerConfiguration{});
    std::printf("export_bench: platform %s, %d runs, medians, load %.2f\n",
                qPrintable(QGuiApplication::platformName()), runs, load());
    QTemporaryDir dir;
    bench::BenchGoals goals;
    const auto play = [&] {
        goals.atMost("Play to the first 1080p frame painted", benchPlay(dir, runs), 500, "ms");
    };
    if (arguments.contains("--play-only")) {
        play();
        goals.print();
        return 0;
    }
    const QString heic = writeCameraHeic(dir);
    if (heic.isEmpty()) {
        std::fprintf(stderr, "could not write the HEIC\n");
        return 1;
    }
    const bool stallOnly = arguments.contains("--stall-only");
    if (!stallOnly)
        goals.atMost("HEIC write path against heif-convert", benchWritePath(dir, heic, runs), 1.2,
                     "x");
    tracing = trace;
    goals.below("longest stall from Export to the folder chooser", benchExportStall(heic, runs), 20,
                "ms");
    tracing = false;
    if (!stallOnly) {
        goals.atLeast("video copy against cp, worst run", benchVideoCopy(copyDir, copyMib, runs),
                      0.8, "x");
        play();
    }
    goals.print();
    return 0;
}
