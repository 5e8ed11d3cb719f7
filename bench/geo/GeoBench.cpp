// Figures of the offline geographic map, printed as medians and 95th
// percentiles:
// - loading the resource "WorldMap" (time, and the resident memory it adds);
// - a full render of the map at 1920 x 1080 at spans 360°, 40°, 5°, 0.5° and
//   0.01° (the first of each draws its names' images, which later renders
//   reuse), as the map view draws (levels by span, rings skipped by box) and
//   without levels and box skipping (the finest level, every ring cut to
//   the view), and the map view's own cached image (the view plus its margin);
// - panning: frames of a shown map view moved 12 points per frame by a
//   touchpad scroll, each painted and flushed at once (repaint).
//
// Usage: geo_bench [WORLDMAP]   (default: the build's resource)
// One core under Xvfb (raster):
//   VORLA_VIEWPORT=raster DISPLAY=:N taskset -c 2 geo_bench

#include "platform/geo/MKMapView.h"
#include "platform/geo/MapRenderer.h"
#include "platform/geo/WorldMap.h"
#include "platform/system/FileLocations.h"
#include "platform/ui/UIViewport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace vorla;

constexpr int width = 1920;
constexpr int height = 1080;

struct Figures {
    double median = 0;
    double p95 = 0;
};

Figures figuresOf(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    if (samples.empty())
        return {};
    auto at = [&](double q) {
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))];
    };
    return {at(0.5), at(0.95)};
}

// The thread's own processor time in ms: on a shared machine the wall time
// includes the waits for a core, this does not.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Runs {
    std::vector<double> wall;
    std::vector<double> processor;
};

Runs timeRuns(int runs, const std::function<void()>& work) {
    Runs samples;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        double start = threadMilliseconds();
        timer.start();
        work();
        samples.wall.push_back(timer.nsecsElapsed() / 1e6);
        samples.processor.push_back(threadMilliseconds() - start);
    }
    return samples;
}

// Resident and peak resident memory in MB (from /proc/self/status).
std::pair<double, double> residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    double rss = 0, peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            auto value = [&] { return line.simplified().split(' ').value(1).toDouble() / 1024; };
            if (line.startsWith("VmRSS:"))
                rss = value();
            if (line.startsWith("VmHWM:"))
                peak = value();
        }
    }
    return {rss, peak};
}

void benchLoad(const QString& path) {
    auto [rssBefore, peakBefore] = residentMegabytes();
    auto kept = WorldMap::load(path);
    auto [rssAfter, peakAfter] = residentMegabytes();
    if (!kept) {
        std::printf("WorldMap: cannot load %s\n", qPrintable(path));
        return;
    }
    Runs runs = timeRuns(15, [&] { WorldMap::load(path); });
    Figures load = figuresOf(runs.wall);
    Figures processor = figuresOf(runs.processor);
    std::size_t points = 0;
    for (const auto& level : kept->levels())
        points += level.points.size();
    std::printf(
        "load WorldMap (%zu points, %.1f MB file): median %.1f ms, p95 %.1f ms "
        "[processor %.1f / %.1f] (goal < 150 ms)\n",
        points, QFile(path).size() / 1e6, load.median, load.p95, processor.median, processor.p95);
    std::printf(
        "  memory: resident +%.1f MB with the map kept, peak +%.1f MB while loading "
        "(goal < 60 MB)\n",
        rssAfter - rssBefore, std::max(0.0, peakAfter - peakBefore));
}

void benchRender(const WorldMap& map) {
    struct Place {
        double span;
        CLLocationCoordinate2D center;
    };
    const Place places[] = {
        {360, {20, 10}}, {40, {47, 9}}, {5, {47, 9}}, {0.5, {47.37, 8.54}}, {0.01, {47.37, 8.54}}};
    std::printf(
        "full render at %d x %d (goal < 30 ms), median / p95 in ms, wall time and "
        "[processor time]:\n",
        width, height);
    std::printf("  %-6s %-28s %-28s %-28s\n", "span", "levels + boxes", "without",
                "map view's image (+margin)");
    QImage image(width, height, QImage::Format_RGB32);
    QSizeF cacheSize(width + 2 * MKMapView::cacheMargin, height + 2 * MKMapView::cacheMargin);
    QImage cache(cacheSize.toSize(), QImage::Format_RGB32);
    for (const Place& place : places) {
        MapCamera camera =
            MapCamera::forRegion({place.center, {place.span * height / width, place.span}},
                                 QSizeF(width, height))
                ->constrained(QSizeF(width, height));
        auto render = [&](QImage& target, const MapRenderOptions& options) {
            QPainter painter(&target);
            renderMap(painter, target.size(), camera, MKMapType::standard, &map, options);
            drawMapOverlay(painter, target.size(), camera, MKMapType::standard);
        };
        Runs fast = timeRuns(15, [&] { render(image, {}); });
        Runs slow = timeRuns(5, [&] { render(image, {false, false}); });
        Runs cached = timeRuns(15, [&] { render(cache, {}); });
        auto cell = [](const Runs& runs) {
            Figures wall = figuresOf(runs.wall);
            Figures processor = figuresOf(runs.processor);
            return QString::asprintf("%.1f / %.1f [%.1f / %.1f]", wall.median, wall.p95,
                                     processor.median, processor.p95);
        };
        std::printf("  %-6g %-28s %-28s %-28s\n", place.span, qPrintable(cell(fast)),
                    qPrintable(cell(slow)), qPrintable(cell(cached)));
    }
}

void benchPanning(std::shared_ptr<const WorldMap> map) {
    UIViewport viewport;
    viewport.resize(width, height);
    auto* view = new MKMapView(QRectF(0, 0, width, height));
    view->setWorldMap(std::move(map));
    viewport.setRootView(view);
    viewport.show();
    // Frames count only once the window is on the display.
    QElapsedTimer waiting;
    waiting.start();
    while ((!viewport.windowHandle() || !viewport.windowHandle()->isExposed()) &&
           waiting.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();
    for (double span : {40.0, 5.0, 0.5}) {
        view->setRegion({{47, 9}, {span * height / width, span}}, false);
        viewport.viewport()->repaint();
        int rendersBefore = view->renderCount();
        std::vector<double> frames;
        std::vector<double> processorFrames;
        for (int i = 0; i < 240; ++i) {
            QPoint step = i % 120 < 60 ? QPoint(-12, -3) : QPoint(12, 3);
            QPointF at(width / 2.0, height / 2.0);
            QWheelEvent wheel(at, viewport.viewport()->mapToGlobal(at), step, step * 2,
                              Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
            QElapsedTimer timer;
            double start = threadMilliseconds();
            timer.start();
            QApplication::sendEvent(viewport.viewport(), &wheel);
            viewport.viewport()->repaint();
            frames.push_back(timer.nsecsElapsed() / 1e6);
            processorFrames.push_back(threadMilliseconds() - start);
        }
        Figures pan = figuresOf(frames);
        Figures processor = figuresOf(processorFrames);
        std::printf(
            "panning at span %g: frame median %.2f ms, p95 %.2f ms [processor %.2f / "
            "%.2f]: %.0f fps at the median, %.0f at the p95 (goal 60); %d re-renders in "
            "%zu frames\n",
            span, pan.median, pan.p95, processor.median, processor.p95, 1000 / pan.median,
            1000 / pan.p95, view->renderCount() - rendersBefore, frames.size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QStringList arguments = application.arguments();
    QString path = arguments.size() > 1 ? arguments[1]
                                        : FileLocations::resourcePath(QStringLiteral("WorldMap"));
    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    QByteArray load = loadAverage.open(QIODevice::ReadOnly) ? loadAverage.readAll().trimmed() : "?";
    std::printf("platform %s, load average %s\n", qPrintable(QGuiApplication::platformName()),
                load.constData());
    benchLoad(path);
    auto map = WorldMap::load(path);
    if (!map)
        return 1;
    benchRender(*map);
    benchPanning(map);
    return 0;
}
