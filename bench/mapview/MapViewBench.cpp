// Times the map view's drawing and caches and prints its figures (medians):
// - full redraws of the window at 1200 x 800 and 1440 x 900 with the disk
//   thumbnails made, against the same thumbnail requests alone, with the
//   40-point cache's hit rate; a redraw of a 24 x 24 global map (all hits);
// - a one-cell strip (translate by one column) at 1920 x 1080;
// - an imageFor hit in a cache of 40000 entries;
// - the resident growth of a shifted redraw at 1920 x 1080 with 100,000
//   photos (global map 316 x 317), full caches and the mini-map.
// Run it on one core of a quiet machine: taskset -c 2 build-bench/bin/mapview_bench
//
// The photos are hard links of one JPEG, so every photo has its own file
// name, identifier and thumbnail while the file data stays in the page cache.
// VORLA_BENCH_RUNS sets the runs per figure (default 5). "--only PART" runs
// one part (redraw, strip, hits, memory, presentation, frames), for profiling.

#include "MapViewBenchSupport.h"

#include "features/FeatureVector.h"
#include "mapview/ImageCacheLocalId.h"
#include "mapview/MapDrawing.h"
#include "model/AppDelegate.h"
#include "model/ImageInfo.h"
#include "model/MapViewSettings.h"
#include "platform/system/ProcessSetup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

using namespace vorla;
using namespace vorla::bench;

namespace {

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Gradients with grain: compresses and decodes like a photograph.
QImage photoLike(QSize size, int seed) {
    QImage image(size, QImage::Format_RGB32);
    quint32 state = static_cast<quint32>(seed) * 2654435761u + 1;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = static_cast<int>(state >> 29) - 4;
            line[x] = qRgb(std::clamp(x * 255 / size.width() + grain, 0, 255),
                           std::clamp(y * 255 / size.height() + grain, 0, 255),
                           std::clamp((x + y + seed * 40) % 256 + grain, 0, 255));
        }
    }
    return image;
}

std::shared_ptr<ImageInfo> photoRecord(const QString& path, const QString& id, QSize size) {
    auto data = std::make_shared<PHAssetData>();
    data->localIdentifier = id;
    data->mediaType = PHAssetMediaType::image;
    data->filePath = path;
    data->pixelWidth = size.width();
    data->pixelHeight = size.height();
    auto info = std::make_shared<ImageInfo>(PHAsset(data), std::nullopt, std::nullopt);
    std::vector<float> features(featureVectorLength, 0.5f);
    info->setFeatures(std::move(features));
    return info;
}

// `count` photos as hard links of a few source JPEGs.
std::vector<std::shared_ptr<ImageInfo>> makeLibrary(const QTemporaryDir& dir, int count,
                                                    QSize size) {
    std::vector<QString> sources;
    for (int i = 0; i < 4; ++i) {
        const QString path = dir.filePath(QStringLiteral("source%1.jpg").arg(i));
        photoLike(size, i).save(path, "JPEG", 90);
        sources.push_back(path);
    }
    std::vector<std::shared_ptr<ImageInfo>> records;
    records.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
        if (!QFile::exists(path) &&
            ::link(sources[static_cast<std::size_t>(i % 4)].toLocal8Bit().constData(),
                   path.toLocal8Bit().constData()) != 0) {
            QFile::copy(sources[static_cast<std::size_t>(i % 4)], path);
        }
        records.push_back(photoRecord(path, QStringLiteral("photo%1/L0/001").arg(i), size));
    }
    return records;
}

// A window of `columns` x `rows` cells over a global grid of `global`
// records per side (or distinct records when `global` is 0, the window's
// left column at `firstColumn` of the rows laid one after the other).
MapDrawingSnapshot window(const std::vector<std::shared_ptr<ImageInfo>>& records, long long columns,
                          long long rows, long long global, const ImageCacheDictionary& caches,
                          long long firstColumn = 0) {
    auto map = std::make_shared<Map>();
    for (long long y = 0; y < rows; ++y) {
        Map::Row row;
        for (long long x = 0; x < columns; ++x) {
            const long long index =
                global > 0 ? (y % global) * global + (x % global) : y * columns + x + firstColumn;
            row.push_back(records[static_cast<std::size_t>(index) % records.size()]);
        }
        map->places.push_back(std::move(row));
    }
    MapDrawingSnapshot snapshot;
    snapshot.map = map;
    snapshot.imageSize = QSizeF(40, 40);
    snapshot.border = 2;
    snapshot.imageFetchSize = QSizeF(80, 80);
    snapshot.caches = caches;
    snapshot.drawingScale = MapViewSettings::drawingScale();
    snapshot.darkMapMode = MapViewSettings::isDarkMapMode();
    return snapshot;
}

CellImageSource thumbnails(const MapDrawingSnapshot& snapshot) {
    return [&snapshot](GridPosition cell, double scale) {
        return cellThumbnail(snapshot, cell, scale);
    };
}

// Full redraws as the map view makes them: each into the image the one
// before replaced.
struct ShownImage {
    bool redraw(const MapDrawingSnapshot& snapshot) {
        const std::atomic<bool> keepGoing{false};
        std::optional<DrawnMap> drawn =
            drawMapImage(snapshot, keepGoing, thumbnails(snapshot), &spare);
        if (!drawn)
            return false;
        if (shown)
            spare = std::move(shown->image);
        shown = std::move(drawn);
        return true;
    }
    std::optional<DrawnMap> shown;
    QImage spare;
};

// The share of a redraw's lookups that the cache of `width` answers.
double hitRate(const MapDrawingSnapshot& snapshot, int width) {
    ImageCacheLocalId& cache = *snapshot.caches.at(width);
    long long hits = 0, lookups = 0;
    const std::atomic<bool> keepGoing{false};
    drawMapImage(snapshot, keepGoing, [&](GridPosition cell, double scale) {
        const auto record = snapshot.drawnRecord(cell);
        ++lookups;
        if (record && cache.contains(record->asset()->localIdentifier()))
            ++hits;
        return cellThumbnail(snapshot, cell, scale);
    });
    return lookups > 0 ? static_cast<double>(hits) / static_cast<double>(lookups) : 0;
}

void fullRedraws(const std::vector<std::shared_ptr<ImageInfo>>& records, AppDelegate& delegate) {
    for (const auto& [width, height] : {std::pair{1200.0, 800.0}, std::pair{1440.0, 900.0}}) {
        const GridSize cells = windowFor(width, height);
        ImageCacheDictionary caches;
        createImageCaches(caches, delegate);
        const MapDrawingSnapshot snapshot = window(records, cells.width, cells.height, 0, caches);
        std::vector<double> redraw, requests, redrawCpu;
        ShownImage shown;
        for (int run = 0; run < runs() + 1; ++run) {
            QElapsedTimer timer;
            const double cpuStart = threadCpuMs();
            timer.start();
            if (!shown.redraw(snapshot))
                std::fprintf(stderr, "redraw failed\n");
            const double drawMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            const double drawCpuMs = threadCpuMs() - cpuStart;
            // The same thumbnail requests alone, in the same order, through
            // a cache of the same capacity (so missing just as often).
            ImageCacheLocalId alone(caches.at(40)->maxImageCount, delegate, QSizeF(40, 40), 2);
            timer.restart();
            for (const Map::Row& row : snapshot.map->places)
                for (const auto& place : row)
                    alone.imageFor(static_cast<const ImageInfo&>(*place));
            const double requestMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            if (run == 0)
                continue;  // the first redraw fills the cache
            redraw.push_back(drawMs);
            redrawCpu.push_back(drawCpuMs);
            requests.push_back(requestMs);
        }
        char name[128];
        std::snprintf(name, sizeof name, "full redraw %.0f x %.0f (%lld x %lld cells)", width,
                      height, cells.width, cells.height);
        printFigure(name, redraw);
        // On a loaded machine the wall time counts the waits for a core too.
        printFigure("  its thread's CPU time", redrawCpu);
        printFigure("  the same requests alone", requests);
        std::printf(
            "  ratio %.3f; hit rate of a repeated redraw %.1f %% (40-point cache of %lld)\n",
            median(redraw) / median(requests), 100 * hitRate(snapshot, 40),
            caches.at(40)->maxImageCount);
    }

    // 24 x 24 global map: the window repeats 576 records, which the 625-entry cache holds.
    const GridSize cells = windowFor(1200, 800);
    ImageCacheDictionary caches;
    createImageCaches(caches, delegate);
    const MapDrawingSnapshot snapshot = window(records, cells.width, cells.height, 24, caches);
    std::vector<double> redraw;
    ShownImage shown;
    for (int run = 0; run < runs() + 1; ++run) {
        QElapsedTimer timer;
        timer.start();
        shown.redraw(snapshot);
        if (run > 0)
            redraw.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    printFigure("full redraw 1200 x 800 of a 24 x 24 global map", redraw);
    std::printf("  hit rate %.1f %%\n", 100 * hitRate(snapshot, 40));
}

void stripRedraw(const std::vector<std::shared_ptr<ImageInfo>>& records, AppDelegate& delegate) {
    const std::atomic<bool> keepGoing{false};
    const GridSize cells = windowFor(1920, 1080);
    ImageCacheDictionary caches;
    createImageCaches(caches, delegate);
    const long long start = 1000;
    MapDrawingSnapshot snapshot = window(records, cells.width, cells.height, 0, caches, start);
    std::optional<DrawnMap> drawn = drawMapImage(snapshot, keepGoing, thumbnails(snapshot));
    // As the map view does: the image a strip replaces is the next one's
    // buffer. Each run moves the window one column on, so the strip's cells
    // are new ones (cache misses, thumbnails from the disk), as in a pan;
    // then the same strip again, its cells in the cache.
    QImage spare;
    std::vector<double> strip, cached;
    for (int run = 0; run < 2 * runs(); ++run) {
        const bool moving = run < runs();
        if (moving)
            snapshot = window(records, cells.width, cells.height, 0, caches, start - run - 1);
        QElapsedTimer timer;
        timer.start();
        std::optional<DrawnMap> shifted = drawShiftedMapImage(
            snapshot, drawn->image, drawn->size, 1, 0, keepGoing, thumbnails(snapshot), &spare);
        (moving ? strip : cached).push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        spare = std::move(drawn->image);
        drawn = std::move(shifted);
    }
    char name[128];
    std::snprintf(name, sizeof name, "one-cell strip 1920 x 1080 (%lld x %lld cells, %.0f MB)",
                  cells.width, cells.height, static_cast<double>(drawn->image.sizeInBytes()) / 1e6);
    printFigure(name, strip);
    printFigure("  the same strip with its cells in the cache", cached);
}

void cacheHits(const QTemporaryDir& dir, AppDelegate& delegate) {
    // 40000 assets of one small file: each its own identifier.
    const QString path = dir.filePath("small.jpg");
    photoLike({64, 48}, 9).save(path, "JPEG", 90);
    std::vector<std::shared_ptr<ImageInfo>> records;
    for (int i = 0; i < 40000; ++i)
        records.push_back(photoRecord(path, QStringLiteral("small%1/L0/001").arg(i), {64, 48}));
    ImageCacheLocalId cache(40000, delegate, QSizeF(5, 5), 2);
    QElapsedTimer fill;
    fill.start();
    for (const auto& record : records)
        cache.imageFor(*record);
    std::printf("filled a 5-point cache with %lld entries in %.1f s\n", cache.count(),
                static_cast<double>(fill.nsecsElapsed()) / 1e9);
    std::mt19937 random(7);
    std::vector<double> perHit;
    for (int batch = 0; batch < 200; ++batch) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 1000; ++i)
            cache.imageFor(*records[random() % records.size()]);
        perHit.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e3 / 1000);
    }
    std::printf("%-58s median %9.3f us  (200 batches of 1000)\n", "imageFor hit at capacity 40000",
                median(perHit));
}

void memoryAtScale(const QTemporaryDir& dir, AppDelegate& delegate) {
    const QString path = dir.filePath("tiny.jpg");
    photoLike({160, 120}, 3).save(path, "JPEG", 90);
    const long long columns = 316, rows = 317;
    std::vector<std::shared_ptr<ImageInfo>> records;
    Map global;
    for (long long y = 0; y < rows; ++y) {
        Map::Row row;
        for (long long x = 0; x < columns; ++x) {
            auto record =
                photoRecord(path, QStringLiteral("lib%1/L0/001").arg(y * columns + x), {160, 120});
            records.push_back(record);
            row.push_back(record);
        }
        global.places.push_back(std::move(row));
    }
    ImageCacheDictionary caches;
    createImageCaches(caches, delegate);
    const double start = residentMB("VmRSS:");
    resetPeakResident();
    // Fill every cache to its capacity.
    for (const auto& [width, cache] : caches) {
        for (long long i = 0; i < cache->maxImageCount; ++i)
            cache->imageFor(*records[static_cast<std::size_t>(i)]);
    }
    const double cachesFull = residentMB("VmRSS:");
    const QImage miniMap = drawMiniMap(global, true);
    const std::atomic<bool> keepGoing{false};
    const GridSize cells = windowFor(1920, 1080);
    const MapDrawingSnapshot snapshot = window(records, cells.width, cells.height, 0, caches);
    std::optional<DrawnMap> drawn = drawMapImage(snapshot, keepGoing, thumbnails(snapshot));
    const std::optional<DrawnMap> shifted = drawShiftedMapImage(
        snapshot, drawn->image, drawn->size, 1, 1, keepGoing, thumbnails(snapshot));
    const double peak = residentMB("VmHWM:");
    std::printf(
        "100,000 photos (%lld x %lld): resident %.0f MB at start; caches full +%.0f MB;"
        " peak during the shifted redraw +%.0f MB (mini-map %.1f MB, backing image %.0f MB)\n",
        columns, rows, start, cachesFull - start, peak - start,
        static_cast<double>(miniMap.sizeInBytes()) / 1e6,
        static_cast<double>(shifted->image.sizeInBytes()) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    setUpProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home(QDir::tempPath() + "/vorla-mapview-bench-XXXXXX");
    // A private thumbnail cache and settings, never the user's.
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    QDir().mkpath(home.filePath("cache"));
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    MapViewSettings::applyDrawingScaleLimits();
    std::printf("load average %.1f at start, %ld cores online, platform %s\n", loadAverage(),
                sysconf(_SC_NPROCESSORS_ONLN), qPrintable(QGuiApplication::platformName()));
    if (const int show = static_cast<int>(arguments.indexOf("--show")); show > 0) {
        showForScreenshot(arguments.value(show + 1, "10").toDouble());
        return 0;
    }
    const int only = static_cast<int>(arguments.indexOf("--only"));
    const QString part = only > 0 ? arguments.value(only + 1) : QString();
    const auto wanted = [&](const char* name) { return part.isEmpty() || part == name; };
    const bool frames = arguments.contains("--frames");
    if (!frames && (wanted("redraw") || wanted("strip") || wanted("hits") || wanted("memory"))) {
        AppDelegate delegate;
        QTemporaryDir photos(home.filePath("photos-XXXXXX"));
        const bool library = wanted("redraw") || wanted("strip");
        const std::vector<std::shared_ptr<ImageInfo>> records =
            library ? makeLibrary(photos, 3400, {1600, 1200})
                    : std::vector<std::shared_ptr<ImageInfo>>();
        if (library) {
            QElapsedTimer timer;
            timer.start();
            {
                // The disk thumbnails, made once.
                ImageCacheLocalId warm(1, delegate, QSizeF(40, 40), 2);
                for (const auto& record : records)
                    warm.imageFor(*record);
            }
            std::printf("made %zu disk thumbnails in %.1f s\n\n", records.size(),
                        static_cast<double>(timer.nsecsElapsed()) / 1e9);
        }
        if (wanted("redraw"))
            fullRedraws(records, delegate);
        if (wanted("strip"))
            stripRedraw(records, delegate);
        if (wanted("hits"))
            cacheHits(photos, delegate);
        if (wanted("memory"))
            memoryAtScale(photos, delegate);
    }
    if (wanted("presentation"))
        presentationCost();
    if (wanted("frames"))
        framesPerSecond();
    std::printf("\nload average %.1f at the end\n", loadAverage());
    return 0;
}
