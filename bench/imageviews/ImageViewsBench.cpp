// Times the image views on generated 12-megapixel photos, the way the viewer
// uses them: a real image container filling a 1920 x 1080 window (run it
// under Xvfb with a 1920 x 1080 screen; without a display it falls back to
// the offscreen platform), its five ImgViews, a stand-in viewer that refills
// the far view after every browse, and requests through a real image manager
// without a disk cache. Prints medians.
//
// - the local stage of one view alone (what blocks the main thread when a
//   photo is assigned), JPEG and HEIC (a grid of 512 x 512 tiles);
// - a browse step: the browse itself (it requests nothing) and the first
//   frame after it, then the viewer's refill of the far view, beside the
//   local stage alone;
// - five steps within one second, each a frame apart from the last;
// - the full image of a remote original whose fetch reports four steps;
// - the full resolution after a double click zooms past the high-zoom
//   threshold, beside the image manager's full decode alone, with the
//   longest frame and the longest stall of the main thread meanwhile;
// - dragging and pinching a fitted photo: frames per second;
// - the image memory the five views hold, fitted and with the centre at full
//   resolution, and the process size over 200 steps.
//
// The local stage's goals hold with all cores; `taskset -c 0 imageviews_bench
// heic local` gives the one-core figure beside them (the cores the run has
// are printed first, with the load average: the machine may be shared).
// "jpeg" or "heic" limits the run to that kind, "local" to the local stage.

#include "imageviews/ImageViewRequests.h"
#include "imageviews/ImgContainerView.h"
#include "imageviews/ImgView.h"

#include "platform/imagemanager/FakeRemoteOriginalsProvider.h"
#include "platform/imagemanager/PHImageManager.h"
#include "platform/system/ProcessSetup.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewport.h"

#include "HeicGridWriter.h"
#include "ImageViewTestSupport.h"
#include "MediaFixtures.h"
#include "TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <vector>

#include <unistd.h>

using namespace vorla;
using namespace vorla::test;

namespace {

constexpr QSize windowSize(1920, 1080);

QImage photoLikeImage(QSize size, quint32 seed) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 29) - 4;
            const double u = double(x) / size.width();
            const double v = double(y) / size.height();
            const double wave = std::sin(u * 9.0 + std::cos(v * 5.0) * 2.0 + (seed & 7) * 0.001);
            line[x] = qRgb(std::clamp(int(120 + 80 * wave + 40 * v) + grain, 0, 255),
                           std::clamp(int(110 + 60 * std::cos(v * 7.0 - u * 3.0)) + grain, 0, 255),
                           std::clamp(int(90 + 100 * u * v + 30 * wave) + grain, 0, 255));
        }
    }
    return image;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double maximum(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

void printRow(const QByteArray& name, double value, const char* unit) {
    std::printf("%-70s %10.1f %s\n", name.constData(), value, unit);
}

// The viewer's part: a list of photos, the centre at `index`; after every
// browse it gives the emptied far view its photo and times that refill.
struct Viewer : FakeDelegate {
    std::vector<PHAsset> photos;
    int index = 0;
    ImgContainerView* container = nullptr;
    double lastRefillMs = 0;

    const PHAsset& photo(int at) const {
        const int n = int(photos.size());
        return photos[std::size_t(((at % n) + n) % n)];
    }
    void show(int at) {
        index = at;
        container->centerView->setAsset(photo(at));
        container->leftView->setAsset(photo(at - 1));
        container->rightView->setAsset(photo(at + 1));
        container->layoutSubviews();
    }
    void containerViewDidBrowse(BorderType type) override {
        FakeDelegate::containerViewDidBrowse(type);
        calls.clear();
        QElapsedTimer timer;
        timer.start();
        if (type == BorderType::right) {
            ++index;
            container->rightView->setAsset(photo(index + 1));
        } else if (type == BorderType::left) {
            --index;
            container->leftView->setAsset(photo(index - 1));
        }
        container->placeNeighbourViews();
        lastRefillMs = msSince(timer);
    }
};

// The window: a viewport whose frames are drawn on demand and timed.
class Window {
  public:
    Window() : viewport_(UIViewport::defaultKind()) {
        viewport_.resize(windowSize);
        UIScreen::main().setWindow(&viewport_);
        viewport_.show();
        waitUntil([&] { return viewport_.isVisible() && viewport_.viewport()->isVisible(); });
        auto* root = new UIView(QRectF(QPointF(0, 0), QSizeF(windowSize)));
        root->setBackgroundColor(Qt::black);
        viewport_.setRootView(root);
        QCoreApplication::processEvents();
    }
    UIViewport& viewport() { return viewport_; }
    UIView* root() const { return viewport_.rootView(); }
    // Draws one frame now; its time in ms.
    double frame() {
        QElapsedTimer timer;
        timer.start();
        viewport_.viewport()->repaint();
        return msSince(timer);
    }
    void mouse(QEvent::Type type, QPointF at) {
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent event(type, at, viewport_.viewport()->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport_.viewport(), &event);
    }

  private:
    UIViewport viewport_;
};

// Frames drawn every 16 ms while `done` is false: the longest frame and the
// longest gap between two frames (a stall of the main thread).
struct FrameRun {
    double longestFrameMs = 0;
    double longestGapMs = 0;
    int frames = 0;
    bool finished = false;
};
FrameRun drawFramesUntil(Window& window, const std::function<bool()>& done, int timeoutMs) {
    FrameRun run;
    QElapsedTimer clock;
    clock.start();
    double last = 0;
    QTimer ticker;
    ticker.setInterval(16);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = msSince(clock);
        run.longestGapMs = std::max(run.longestGapMs, now - last);
        run.longestFrameMs = std::max(run.longestFrameMs, window.frame());
        ++run.frames;
        last = msSince(clock);
    });
    ticker.start();
    run.finished = waitUntil(done, timeoutMs);
    ticker.stop();
    return run;
}

double imageMegabytes(const ImgContainerView& container) {
    double bytes = 0;
    for (BorderType type : EnumSequence<BorderType>::allCases())
        if (auto* view = dynamic_cast<ImgView*>(container.viewFor(type)))
            bytes += double(view->image().sizeInBytes());
    return bytes / 1e6;
}

void benchKind(const char* name, const std::vector<PHAsset>& assets, PHImageManager& manager,
               Window& window, bool localOnly) {
    std::printf("\n%s\n", name);
    // The local stage of one view alone: a new view each time (its image
    // memory fresh from the system), and one view given photo after photo,
    // as the container's views are (its memory reused).
    std::vector<double> fresh, alone;
    for (int run = 0; run < 9; ++run) {
        ImgView view(QRectF(QPointF(0, 0), QSizeF(windowSize)));
        QElapsedTimer timer;
        timer.start();
        view.setAsset(assets[std::size_t(run) % assets.size()]);
        fresh.push_back(msSince(timer));
        if (view.image().size() != QSize(1920, 1440))
            std::fprintf(stderr, "unexpected local image %dx%d\n", view.image().width(),
                         view.image().height());
    }
    // The processor time it takes on all threads: the work itself, which a
    // shared machine's load does not change.
    std::vector<double> aloneCpu;
    {
        ImgView view(QRectF(QPointF(0, 0), QSizeF(windowSize)));
        for (int run = 0; run < 11; ++run) {
            QElapsedTimer timer;
            timer.start();
            const double cpuBefore = processCpuMs();
            view.setAsset(assets[std::size_t(run) % assets.size()]);
            if (run >= 2) {
                alone.push_back(msSince(timer));
                aloneCpu.push_back(processCpuMs() - cpuBefore);
            }
        }
    }
    const QByteArray cores = QByteArray::number(QThread::idealThreadCount());
    printRow("local stage at 1920 x 1080 on " + cores + " cores, a new view each time, median",
             median(fresh), "ms");
    printRow("local stage at 1920 x 1080 on " + cores + " cores, the view reused, median",
             median(alone), "ms");
    printRow("local stage: processor time on all threads, the view reused, median",
             median(aloneCpu), "ms");
    if (localOnly)
        return;

    auto* container = new ImgContainerView(window.root()->bounds());
    window.root()->addSubview(container);
    Viewer viewer;
    viewer.photos = assets;
    viewer.container = container;
    container->setDelegate(&viewer);
    viewer.show(0);
    window.frame();

    // Browse steps: the browse, the first frame after it, the refill.
    std::vector<double> browseOnly, firstFrame, refill;
    int notAtTarget = 0;
    for (int run = 0; run < 9; ++run) {
        ImgViewProtocol* next = container->rightView;
        QElapsedTimer timer;
        timer.start();
        container->browseNext();  // instant: the browse, then the viewer's refill
        const double stepMs = msSince(timer);
        refill.push_back(viewer.lastRefillMs);
        browseOnly.push_back(stepMs - viewer.lastRefillMs);
        firstFrame.push_back(window.frame());
        if (container->centerView != next || next->displayedImageSize() != next->imgSize())
            ++notAtTarget;
        if (container->centerView->frame() != container->containerFrame())
            std::fprintf(stderr, "the new centre is not fitted\n");
    }
    if (notAtTarget > 0)
        std::fprintf(stderr, "%d new centres were not shown at their target size\n", notAtTarget);
    printRow("browse step without the refill (requests nothing), median", median(browseOnly), "ms");
    printRow("first frame after a browse step, median", median(firstFrame), "ms");
    printRow("first frame after a browse step, longest", maximum(firstFrame), "ms");
    printRow("refill of the far view (its local stage), median", median(refill), "ms");
    printRow("refill / local stage alone (view reused)", median(refill) / median(alone), "");

    // Five steps within one second, each drawn.
    {
        QElapsedTimer timer;
        timer.start();
        std::vector<double> blocked;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer step;
            step.start();
            container->browseNext();
            window.frame();
            blocked.push_back(msSince(step));
            QCoreApplication::processEvents();
        }
        printRow("five browse steps with refills and frames, total", msSince(timer), "ms");
        printRow("five browse steps: longest step with its frame", maximum(blocked), "ms");
    }
    printRow("images held by the five views, fitted", imageMegabytes(*container), "MB");

    // Dragging and pinching the fitted centre: one frame per move.
    {
        std::vector<double> drag;
        window.mouse(QEvent::MouseButtonPress, {1400, 540});
        for (int x = 1390; x >= 900; x -= 10) {
            QElapsedTimer timer;
            timer.start();
            window.mouse(QEvent::MouseMove, {double(x), 540});
            window.frame();
            drag.push_back(msSince(timer));
        }
        // Back where it began: no browse.
        for (int x = 900; x <= 1400; x += 50)
            window.mouse(QEvent::MouseMove, {double(x), 540});
        window.mouse(QEvent::MouseButtonRelease, {1400, 540});
        waitUntil([&] { return !container->animationRunning; });
        printRow("dragging: frames per second (median move + frame)", 1000 / median(drag), "fps");
        printRow("dragging: longest move + frame", maximum(drag), "ms");

        std::vector<double> pinch;
        ImgContainerCore& core = *container;
        using Phase = ContainerTouch::Phase;
        const QPointF middle(960, 540);
        core.touchesBegan({{middle - QPointF(300, 0), 1, Phase::began},
                           {middle + QPointF(300, 0), 1, Phase::began}});
        for (int d = 295; d >= 200; d -= 5) {
            QElapsedTimer timer;
            timer.start();
            core.touchesMovedEvent({{middle - QPointF(d, 0), 1, Phase::moved},
                                    {middle + QPointF(d, 0), 1, Phase::moved}});
            window.frame();
            pinch.push_back(msSince(timer));
        }
        for (int d = 205; d <= 300; d += 5)
            core.touchesMovedEvent({{middle - QPointF(d, 0), 1, Phase::moved},
                                    {middle + QPointF(d, 0), 1, Phase::moved}});
        core.touchesEnded({{middle - QPointF(300, 0), 1, Phase::ended},
                           {middle + QPointF(300, 0), 1, Phase::ended}});
        waitUntil([&] { return !container->animationRunning; });
        printRow("pinching: frames per second (median move + frame)", 1000 / median(pinch), "fps");
        printRow("pinching: longest move + frame", maximum(pinch), "ms");
        container->layoutSubviews();
    }

    // A double click zooms past the high-zoom threshold: the full resolution.
    {
        auto* centre = dynamic_cast<ImgView*>(container->centerView);
        const QSizeF full(centre->asset()->pixelWidth(), centre->asset()->pixelHeight());
        std::vector<double> decodeAlone;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer timer;
            timer.start();
            PHImageRequestOptions options;
            options.synchronous = true;
            options.deliveryMode = PHImageRequestOptionsDeliveryMode::highQualityFormat;
            manager.requestImage(*centre->asset(), PHImageManagerMaximumSize,
                                 PHImageContentMode::aspectFit, options,
                                 [](const QImage&, const QVariantMap&) {});
            decodeAlone.push_back(msSince(timer));
        }
        window.frame();
        QElapsedTimer clock;
        clock.start();
        double zoomedAt = -1;
        const QPointF at(960, 540);
        window.mouse(QEvent::MouseButtonPress, at);
        window.mouse(QEvent::MouseButtonRelease, at);
        window.mouse(QEvent::MouseButtonDblClick, at);
        window.mouse(QEvent::MouseButtonRelease, at);
        const FrameRun run = drawFramesUntil(
            window,
            [&] {
                if (zoomedAt < 0 && centre->isHighResolution())
                    zoomedAt = msSince(clock);
                return centre->displayedImageSize() == full;
            },
            60000);
        const double onScreen = msSince(clock);
        window.frame();
        if (!run.finished)
            std::fprintf(stderr, "the full resolution never came\n");
        printRow("the image manager's full decode alone, median", median(decodeAlone), "ms");
        printRow("full resolution on display after the zoom animation", onScreen - zoomedAt, "ms");
        printRow("  meanwhile: longest frame", run.longestFrameMs, "ms");
        printRow("  meanwhile: longest gap between frames", run.longestGapMs, "ms");
        printRow("images held, the centre at full resolution", imageMegabytes(*container), "MB");
        std::vector<double> zoomedFrames;
        for (int i = 0; i < 10; ++i)
            zoomedFrames.push_back(window.frame());
        printRow("a frame of the zoomed full-resolution centre, median", median(zoomedFrames),
                 "ms");
        viewer.calls.clear();
        // Back to the fitted frame.
        window.mouse(QEvent::MouseButtonPress, at);
        window.mouse(QEvent::MouseButtonRelease, at);
        window.mouse(QEvent::MouseButtonDblClick, at);
        window.mouse(QEvent::MouseButtonRelease, at);
        waitUntil([&] { return !container->animationRunning; });
    }

    // The process over 200 steps.
    container->layoutSubviews();
    const double before = residentMegabytes();
    for (int i = 0; i < 200; ++i) {
        container->browseNext();
        if (i % 10 == 0)
            window.frame();
        QCoreApplication::processEvents();
    }
    printRow("process size before 200 steps", before, "MB");
    printRow("process size after 200 steps", residentMegabytes(), "MB");
    printRow("images held after 200 steps", imageMegabytes(*container), "MB");
    delete container;
}

}  // namespace

int main(int argc, char** argv) {
    setUpProcess();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) < 0)
        load[0] = -1;
    std::printf("cores %d, load average %.1f %.1f %.1f, platform %s\n", QThread::idealThreadCount(),
                load[0], load[1], load[2], qPrintable(QGuiApplication::platformName()));

    const QStringList arguments = app.arguments();
    const bool localOnly = arguments.contains("local");
    const bool all = !arguments.contains("jpeg") && !arguments.contains("heic");
    struct Kind {
        const char* name;
        QString suffix;
        QSize size;
        quint32 seed;
        std::vector<PHAsset> assets;
    };
    std::vector<Kind> kinds;
    if (all || arguments.contains("jpeg"))
        kinds.push_back({"JPEG", "jpg", {4000, 3000}, 17, {}});
    if (all || arguments.contains("heic"))
        kinds.push_back({"HEIC", "heic", {4032, 3024}, 91, {}});

    QTemporaryDir dir;
    const int photos = 4;
    HeicGridSpec grid;
    grid.threads = QThread::idealThreadCount();
    for (Kind& kind : kinds) {
        std::printf("making %d %ss of 12 megapixels in %s ...\n", photos, kind.name,
                    qPrintable(dir.path()));
        for (int i = 0; i < photos; ++i) {
            const QString path = dir.filePath(QString("photo%1.%2").arg(i).arg(kind.suffix));
            const QImage picture = photoLikeImage(kind.size, kind.seed + quint32(i));
            const bool written = kind.suffix == "jpg" ? writeJpeg(path, picture, 90)
                                                      : writeGridHeic(path, picture, grid);
            if (!written) {
                std::fprintf(stderr, "could not write the photos\n");
                return 1;
            }
            kind.assets.push_back(
                makeAsset(QString("%1%2").arg(kind.suffix).arg(i), path, kind.size));
        }
    }

    PHImageManagerConfiguration configuration;  // no disk cache: every photo decodes
    auto remote = std::make_shared<FakeRemoteOriginalsProvider>();
    remote->setRemoteIdentifiers({"remote"});
    configuration.remoteOriginals = remote;
    PHImageManager manager(configuration);
    ImageViewRequests::setShared(std::make_shared<ImageViewRequests>(&manager));

    Window window;
    std::printf("window %d x %d, scale %.0f, %s viewport\n", windowSize.width(),
                windowSize.height(), UIScreen::main().scale(),
                window.viewport().kind() == UIViewport::Kind::openGL ? "OpenGL" : "raster");

    for (const Kind& kind : kinds) {
        benchKind(kind.name, kind.assets, manager, window, localOnly);
        if (localOnly)
            continue;

        // A remote original whose fetch reports four steps: time to its full
        // image (the placeholder shows at once).
        std::vector<double> remoteMs;
        for (int run = 0; run < 3; ++run) {
            ImgView view(QRectF(QPointF(0, 0), QSizeF(windowSize)));
            const PHAsset& photo = kind.assets[std::size_t(run)];
            QElapsedTimer timer;
            timer.start();
            view.setAsset(makeAsset("remote", photo.filePath().displayString(),
                                    QSize(int(photo.pixelWidth()), int(photo.pixelHeight()))));
            if (!waitUntil([&] { return view.image().size() == QSize(1920, 1440); }, 60000))
                std::fprintf(stderr, "the remote photo never came\n");
            remoteMs.push_back(msSince(timer));
        }
        printRow("remote original, four progress steps: full image, median", median(remoteMs),
                 "ms");
    }
    ImageViewRequests::setShared(nullptr);
    return 0;
}
