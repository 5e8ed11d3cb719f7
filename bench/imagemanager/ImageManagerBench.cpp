// Times the image manager on 12-megapixel photos: small requests
// decoded directly, through a cold and a warm disk thumbnail cache and from
// the memory cache, full-size requests, and thumbnails made per second for a
// large folder on all cores. Prints median and mean per figure. First, what
// 8 MB of metadata in each of two photos costs the memory of their decodes.
//
// Two kinds of JPEG: a generated one with fine noise everywhere (the worst
// case for entropy decoding) and a photograph, baseline and progressive. The
// photograph is VORLA_BENCH_PHOTOGRAPH, else one of the photographs Debian's
// wallpaper packages install, scaled and cropped to 4000 x 3000; without
// either, a smooth generated picture stands in.
//
// VORLA_BENCH_PHOTOS sets the folder size (default 10000; 0 skips it). The folder is made
// of hard links to one photo, so every entry has its own URI and thumbnail
// while the file data stays in the page cache.

#include "platform/imagemanager/PHCachingImageManager.h"
#include "platform/imagemanager/internal/ThumbnailCache.h"
#include "platform/system/ProcessSetup.h"

#include "HeicGridWriter.h"
#include "MediaFixtures.h"
#include "ProcFields.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <thread>
#include <vector>

#include <malloc.h>
#include <unistd.h>

using namespace vorla;

namespace {

// Smooth gradients with fine noise: compresses like a photograph, not like
// flat test colours.
QImage photoLikeImage(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 27) - 16;
            const int r = std::clamp(x * 255 / size.width() + noise, 0, 255);
            const int g = std::clamp(y * 255 / size.height() + noise, 0, 255);
            const int b = std::clamp(((x + y) / 7) % 256 + noise, 0, 255);
            line[x] = qRgb(r, g, b);
        }
    }
    return image;
}

// Soft shapes and gradients with faint grain: the statistics of an out-of-focus
// photograph, for machines without a packaged one.
QImage smoothPictureImage(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    quint32 seed = 54321;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 30) - 2;
            const double u = double(x) / size.width();
            const double v = double(y) / size.height();
            const double wave = std::sin(u * 9.0 + std::cos(v * 5.0) * 2.0);
            const int r = std::clamp(int(120 + 80 * wave + 40 * v) + grain, 0, 255);
            const int g = std::clamp(int(110 + 60 * std::cos(v * 7.0 - u * 3.0)) + grain, 0, 255);
            const int b = std::clamp(int(90 + 100 * u * v + 30 * wave) + grain, 0, 255);
            line[x] = qRgb(r, g, b);
        }
    }
    return image;
}

// The photograph to time with, at `size`, and where it came from.
QImage photograph(QSize size, QString* origin) {
    QStringList candidates;
    if (qEnvironmentVariableIsSet("VORLA_BENCH_PHOTOGRAPH"))
        candidates << qEnvironmentVariable("VORLA_BENCH_PHOTOGRAPH");
    candidates << "/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg";
    for (const QString& candidate : candidates) {
        QImage image(candidate);
        if (image.isNull())
            continue;
        image = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        *origin = candidate;
        return image
            .copy((image.width() - size.width()) / 2, (image.height() - size.height()) / 2,
                  size.width(), size.height())
            .convertToFormat(QImage::Format_RGB32);
    }
    *origin = "generated smooth picture";
    return smoothPictureImage(size);
}

bool writeProgressiveJpeg(const QString& path, const QImage& image) {
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(true);
    return writer.write(image);
}

struct Figure {
    double median = 0;
    double mean = 0;
};

template <class F>
Figure timeRuns(int runs, F&& body, const std::function<void()>& before = {}) {
    std::vector<double> ms;
    ms.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        QElapsedTimer timer;
        timer.start();
        body();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    return {sorted[sorted.size() / 2], std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size()};
}

void print(const char* name, int runs, Figure figure) {
    std::printf("%-52s %6d runs  median %9.3f ms  mean %9.3f ms\n", name, runs, figure.median,
                figure.mean);
}

ImageRequestSource source(const QString& path, const QString& id) {
    ImageRequestSource s;
    s.localIdentifier = id;
    s.path = path;
    return s;
}

PHImageRequestOptions syncOptions(PHImageRequestOptionsResizeMode resize) {
    PHImageRequestOptions options;
    options.synchronous = true;
    options.deliveryMode = PHImageRequestOptionsDeliveryMode::highQualityFormat;
    options.resizeMode = resize;
    options.networkAccessAllowed = true;
    return options;
}

QImage requestOnce(PHImageManager& manager, const ImageRequestSource& s, QSize target,
                   PHImageContentMode mode, PHImageRequestOptionsResizeMode resize) {
    QImage result;
    manager.requestImage(s, target, mode, syncOptions(resize),
                         [&](const QImage& image, const QVariantMap&) { result = image; });
    if (result.isNull())
        std::fprintf(stderr, "request gave no image: %s\n", s.path.c_str());
    return result;
}

PHImageManagerConfiguration withCache(const QString& folder) {
    PHImageManagerConfiguration configuration;
    configuration.thumbnailDirectory = folder;
    return configuration;
}

double statusMB(const char* field) {
    double value = 0;
    forEachProcField("/proc/self/status", [&](const QByteArray& name, double kB) {
        if (name == field)
            value = kB / 1024;
    });
    return value;
}

double heapMB() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024 * 1024);
}

// What metadata costs in the decodes: two photos, a 12-megapixel one and one
// of 1100 x 825 (whose larger thumbnails take Qt's reader at full scale),
// each with 8 MB of comments and XMP, asked for at the sizes the program
// asks (map cells, the classifier, a screen, full size) from one thread per
// photo, with every result kept as the caches keep them; then the same
// photos without it. The figures are the growth of the peak resident memory
// and of the heap in use that the kept results hold.
bool metadataFigures(const QImage& picture) {
    QTemporaryDir dir;
    const QImage small = picture.scaled(1100, 825);
    QByteArray bytes[2];
    for (int i = 0; i < 2; ++i) {
        QBuffer buffer(&bytes[i]);
        if (!buffer.open(QIODevice::WriteOnly) ||
            !(i == 0 ? picture : small).save(&buffer, "JPEG", 90))
            return false;
    }
    using Resize = PHImageRequestOptionsResizeMode;
    const auto fill = PHImageContentMode::aspectFill;
    const auto fit = PHImageContentMode::aspectFit;
    const struct {
        QSize target;
        PHImageContentMode mode;
        Resize resize;
    } requests[] = {{{80, 80}, fill, Resize::exact},
                    {{256, 256}, fill, Resize::exact},
                    {{512, 512}, fill, Resize::exact},
                    {{1000, 1000}, fill, Resize::exact},
                    {{224, 224}, fit, Resize::none},
                    {{1920, 1440}, fit, Resize::fast},
                    {PHImageManagerMaximumSize, fit, Resize::none}};
    std::printf("2 photos, %zu requests each, results kept:\n", std::size(requests));
    for (const bool withMetadata : {false, true}) {
        QString paths[2];
        for (int i = 0; i < 2; ++i) {
            paths[i] = dir.filePath(QStringLiteral("%1-%2.jpg").arg(withMetadata).arg(i));
            const QByteArray file =
                withMetadata ? test::jpegWithLargeMetadata(bytes[i], 8'000'000) : bytes[i];
            if (!test::writeBytes(paths[i], file))
                return false;
        }
        PHImageManager manager(
            withCache(dir.filePath(QStringLiteral("thumbnails-%1").arg(withMetadata))));
        std::vector<QImage> kept[2];
        malloc_trim(0);
        const double heapBefore = heapMB();
        const double residentBefore = statusMB("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";
        std::thread threads[2];
        for (int i = 0; i < 2; ++i) {
            threads[i] = std::thread([&, i] {
                for (const auto& r : requests) {
                    kept[i].push_back(requestOnce(manager, source(paths[i], paths[i]), r.target,
                                                  r.mode, r.resize));
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        std::printf("  %-26s file %5.1f MB  peak resident +%6.1f MB  heap held +%6.1f MB\n",
                    withMetadata ? "with 8 MB of metadata:" : "without metadata:",
                    QFile(paths[0]).size() / 1e6, statusMB("VmHWM:") - residentBefore,
                    heapMB() - heapBefore);
    }
    std::printf("\n");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    vorla::setUpProcess();
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const int photos = qEnvironmentVariableIsSet("VORLA_BENCH_PHOTOS")
                           ? qEnvironmentVariableIntValue("VORLA_BENCH_PHOTOS")
                           : 10000;
    const QSize size(4000, 3000);
    std::printf("making 12-megapixel fixtures in %s ...\n", qPrintable(dir.path()));
    const QImage picture = photoLikeImage(size);
    const QString jpeg = dir.filePath("photo.jpg");
    const QString heic = dir.filePath("photo.heic");
    const QString heicThumb = dir.filePath("photo-thumb.heic");
    QString origin;
    const QImage photo = photograph(size, &origin);
    const QString photoJpeg = dir.filePath("photograph.jpg");
    const QString photoProgressive = dir.filePath("photograph-progressive.jpg");
    if (!test::writeJpeg(jpeg, picture, 90) || !test::writeHeic(heic, picture) ||
        !test::writeHeic(heicThumb, picture, 320) || !test::writeJpeg(photoJpeg, photo, 90) ||
        !writeProgressiveJpeg(photoProgressive, photo)) {
        std::fprintf(stderr, "could not write the fixtures\n");
        return 1;
    }
    if (!metadataFigures(picture)) {
        std::fprintf(stderr, "could not write the fixtures with metadata\n");
        return 1;
    }
    std::printf("JPEG %.1f MB, HEIC %.1f MB, %d cores\n", QFile(jpeg).size() / 1e6,
                QFile(heic).size() / 1e6, QThread::idealThreadCount());
    std::printf("photograph (%s): JPEG %.1f MB, progressive %.1f MB\n\n", qPrintable(origin),
                QFile(photoJpeg).size() / 1e6, QFile(photoProgressive).size() / 1e6);

    using Resize = PHImageRequestOptionsResizeMode;
    const auto fit = PHImageContentMode::aspectFit;
    const auto fill = PHImageContentMode::aspectFill;
    const QSize pin(80, 80);  // 2 x 40 points, the smallest map cells and the map pin

    PHImageManager direct(PHImageManagerConfiguration{});
    print("JPEG 128x128 aspect fit, decoded (no disk cache)", 31, timeRuns(31, [&] {
              requestOnce(direct, source(jpeg, "j"), {128, 128}, fit, Resize::none);
          }));
    const struct {
        const char* name;
        const QString& path;
    } photographs[] = {{"photograph", photoJpeg}, {"progressive photograph", photoProgressive}};
    for (const auto& p : photographs) {
        print(qPrintable(QString("JPEG %1 128x128 aspect fit, decoded").arg(p.name)), 31,
              timeRuns(31, [&] {
                  requestOnce(direct, source(p.path, p.name), {128, 128}, fit, Resize::none);
              }));
    }
    // The same small decodes through Qt's reader with a scaled size alone:
    // what the image manager's decoding is compared with.
    const struct {
        const char* name;
        const QString& path;
    } qtCases[] = {{"noise", jpeg}, {"photograph", photoJpeg}, {"progressive", photoProgressive}};
    for (const auto& c : qtCases) {
        print(qPrintable(QString("JPEG %1 128x96, Qt's reader alone").arg(c.name)), 31,
              timeRuns(31, [&] {
                  QImageReader reader(c.path);
                  reader.setScaledSize({128, 96});
                  if (reader.read().isNull())
                      std::fprintf(stderr, "Qt's reader gave no image\n");
              }));
    }
    print("HEIC 128x128 aspect fit, decoded", 5, timeRuns(5, [&] {
              requestOnce(direct, source(heic, "h"), {128, 128}, fit, Resize::none);
          }));
    print("HEIC 128x128 aspect fit, embedded thumbnail", 20, timeRuns(20, [&] {
              requestOnce(direct, source(heicThumb, "ht"), {128, 128}, fit, Resize::none);
          }));

    const QString cacheFolder = dir.filePath("thumbnails");
    PHImageManager cached(withCache(cacheFolder));
    ThumbnailCache disk(cacheFolder);
    auto dropThumbnails = [&](const QString& path) {
        return [&disk, path] {
            for (auto s : {ThumbnailSize::normal, ThumbnailSize::large, ThumbnailSize::xLarge,
                           ThumbnailSize::xxLarge}) {
                QFile::remove(disk.thumbnailPath(path, s));
            }
        };
    };
    print("JPEG 128x128 aspect fit, cold disk cache (writes it)", 20,
          timeRuns(
              20,
              [&] {
                  requestOnce(cached, source(jpeg, "j"), {128, 128}, fit, Resize::none);
              },
              dropThumbnails(jpeg)));
    print("JPEG 80x80 aspect fill exact, cold disk cache", 20,
          timeRuns(
              20, [&] { requestOnce(cached, source(jpeg, "j"), pin, fill, Resize::exact); },
              dropThumbnails(jpeg)));
    print("HEIC 80x80 aspect fill exact, cold disk cache", 5,
          timeRuns(
              5, [&] { requestOnce(cached, source(heic, "h"), pin, fill, Resize::exact); },
              dropThumbnails(heic)));
    requestOnce(cached, source(jpeg, "j"), pin, fill, Resize::exact);
    print("JPEG 80x80 aspect fill exact, warm disk cache", 1000, timeRuns(1000, [&] {
              requestOnce(cached, source(jpeg, "j"), pin, fill, Resize::exact);
          }));

    PHCachingImageManager memory(withCache(cacheFolder));
    requestOnce(memory, source(jpeg, "j"), pin, fill, Resize::exact);
    print("JPEG 80x80 aspect fill exact, memory cache hit", 1000, timeRuns(1000, [&] {
              requestOnce(memory, source(jpeg, "j"), pin, fill, Resize::exact);
          }));

    print("JPEG full size", 5, timeRuns(5, [&] {
              requestOnce(direct, source(jpeg, "j"), PHImageManagerMaximumSize, fit, Resize::none);
          }));
    print("HEIC full size", 3, timeRuns(3, [&] {
              requestOnce(direct, source(heic, "h"), PHImageManagerMaximumSize, fit, Resize::none);
          }));

    // What an image view asks for first when a photo comes on screen: a
    // synchronous, fast-resize local request at the screen's pixel size,
    // on the main thread. A 1920 x 1080 screen asks 1920 x 1440.
    {
        std::printf("\nscreen-sized local requests (synchronous, fast resize):\n");
        const QString gridHeic = dir.filePath("photo-grid.heic");
        const QString gridPhoto = dir.filePath("photograph-grid.heic");
        test::HeicGridSpec grid;
        grid.threads = QThread::idealThreadCount();
        if (!test::writeGridHeic(gridHeic, picture, grid) ||
            !test::writeGridHeic(gridPhoto, photo, grid)) {
            std::fprintf(stderr, "could not write the grid HEICs\n");
            return 1;
        }
        std::printf("grid HEIC (512 x 512 tiles) %.1f MB\n", QFile(gridHeic).size() / 1e6);
        const struct {
            const char* name;
            const QString& path;
            QSize target;
            int runs;
        } screens[] = {
            {"JPEG noise 1920x1440 (4/8)", jpeg, {1920, 1440}, 11},
            {"JPEG photograph 1920x1440 (4/8)", photoJpeg, {1920, 1440}, 11},
            {"JPEG progressive 1920x1440 (4/8)", photoProgressive, {1920, 1440}, 11},
            {"JPEG photograph 2880x2160 (6/8)", photoJpeg, {2880, 2160}, 11},
            {"JPEG photograph full size", photoJpeg, PHImageManagerMaximumSize, 7},
            {"HEIC grid noise 1920x1440", gridHeic, {1920, 1440}, 7},
            {"HEIC grid photograph 1920x1440", gridPhoto, {1920, 1440}, 7},
            {"HEIC grid photograph full size", gridPhoto, PHImageManagerMaximumSize, 7},
            {"HEIC one image (no grid) 1920x1440", heic, {1920, 1440}, 5},
        };
        for (const auto& c : screens) {
            print(c.name, c.runs, timeRuns(c.runs, [&] {
                      requestOnce(direct, source(c.path, c.name), c.target, fit, Resize::fast);
                  }));
        }
        // The same JPEG decodes through Qt's reader alone, which scales by
        // 1/1, 1/2, 1/4 or 1/8 only.
        for (QSize target : {QSize(1920, 1440), QSize(2880, 2160)}) {
            print(qPrintable(QString("JPEG photograph %1x%2, Qt's reader alone")
                                 .arg(target.width())
                                 .arg(target.height())),
                  11, timeRuns(11, [&] {
                      QImageReader reader(photoJpeg);
                      reader.setScaledSize(target);
                      reader.setQuality(25);
                      if (reader.read().isNull())
                          std::fprintf(stderr, "Qt's reader gave no image\n");
                  }));
        }
    }
    if (photos <= 0)
        return 0;

    // The folder: hard links to the JPEG, one thumbnail each.
    const QString folder = dir.filePath("folder");
    QDir().mkpath(folder);
    QVector<ImageRequestSource> sources;
    for (int i = 0; i < photos; ++i) {
        const QString path = QString("%1/IMG_%2.jpg").arg(folder).arg(i, 5, 10, QChar('0'));
        if (::link(QFile::encodeName(jpeg).constData(), QFile::encodeName(path).constData()) != 0) {
            std::fprintf(stderr, "cannot link %s\n", qPrintable(path));
            return 1;
        }
        sources.push_back(source(path, QString::number(i)));
    }
    std::printf("\nfolder of %d photos:\n", photos);
    {
        // Pre-caching pipeline (disk only: no memory budget), its own lanes.
        PHCachingImageManager caching(withCache(dir.filePath("precache")), 0);
        QElapsedTimer timer;
        timer.start();
        caching.startCachingImages(sources, pin, fill, syncOptions(Resize::exact));
        while (caching.cachingWorkCount() > 0)
            QThread::msleep(5);
        const double seconds = timer.nsecsElapsed() / 1e9;
        std::printf("%-52s %9.1f thumbnails/s (%.1f s)\n",
                    "pre-caching 80x80, caching manager lanes", photos / seconds, seconds);
    }
    {
        // Synchronous requests from one thread per core.
        PHImageManager manager(withCache(dir.filePath("allcores")));
        std::atomic<int> next{0};
        const int threads = QThread::idealThreadCount();
        QElapsedTimer timer;
        timer.start();
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                for (int i = next++; i < photos; i = next++) {
                    requestOnce(manager, sources[i], pin, fill, Resize::exact);
                }
            });
        }
        for (auto& worker : workers)
            worker.join();
        const double seconds = timer.nsecsElapsed() / 1e9;
        std::printf("%-52s %9.1f thumbnails/s (%.1f s)\n", "80x80 requests, one thread per core",
                    photos / seconds, seconds);
    }
    return 0;
}
