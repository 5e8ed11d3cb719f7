// Times the image views on generated 12-megapixel photos, the way the viewer
// uses them: a 1920 x 1080 screen of scale 1 (so each view asks for 1920 x
// 1440), a container whose viewer refills the far view after every browse,
// requests through the real default image manager. Prints medians.
//
// - the local stage of one view alone (what blocks the main thread when a
//   photo is assigned), JPEG and HEIC (a grid of 512 x 512 tiles);
// - a browse step: the browse itself (it requests nothing), then the
//   viewer's refill of the far view, beside the local stage alone;
// - five steps in a row, and the full image of a remote original (the fake
//   provider, released at once);
// - the full resolution after zooming past the high-zoom threshold, beside
//   the image manager's full decode alone;
// - the image memory the five views hold, fitted and with the centre at full
//   resolution, and the process size over 200 steps.
//
// Run it under `taskset -c 0` for one core. The machine may be shared: the
// load average is printed first.

#include "imageviews/ImageViewRequests.h"

#include "platform/imagemanager/FakeRemoteOriginalsProvider.h"
#include "platform/imagemanager/PHImageManager.h"

#include "HeicGridWriter.h"
#include "ImageViewTestSupport.h"
#include "MediaFixtures.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

#include <unistd.h>

using namespace vorla;
using namespace vorla::test;

namespace {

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

double msSince(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

double imageMegabytes(const FakeContainer& container) {
    double bytes = 0;
    for (BorderType type : EnumSequence<BorderType>::allCases())
        bytes += container.slot(type).image().sizeInBytes();
    return bytes / 1e6;
}

// The viewer's part: a list of photos, the centre at `index`; after every
// browse it gives the emptied far view its photo.
struct Viewer : FakeDelegate {
    std::vector<PHAsset> photos;
    int index = 0;
    FakeContainer* container = nullptr;
    double lastRefillMs = 0;

    void show(int at) {
        index = at;
        container->centerView->setAsset(photos[std::size_t(at) % photos.size()]);
        container->leftView->setAsset(photos[std::size_t(at + photos.size() - 1) % photos.size()]);
        container->rightView->setAsset(photos[std::size_t(at + 1) % photos.size()]);
        container->layoutSubviews();
    }
    void containerViewDidBrowse(BorderType type) override {
        FakeDelegate::containerViewDidBrowse(type);
        QElapsedTimer timer;
        timer.start();
        if (type == BorderType::right) {
            ++index;
            container->rightView->setAsset(photos[std::size_t(index + 1) % photos.size()]);
        } else if (type == BorderType::left) {
            --index;
            container->leftView->setAsset(
                photos[std::size_t(index - 1 + 10 * photos.size()) % photos.size()]);
        }
        container->placeNeighbourViews();
        lastRefillMs = msSince(timer);
    }
};

void printRow(const char* name, double value, const char* unit) {
    std::printf("%-58s %10.1f %s\n", name, value, unit);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) < 0)
        load[0] = -1;
    std::printf("cores %d, load average %.1f %.1f %.1f\n", QThread::idealThreadCount(), load[0],
                load[1], load[2]);

    QTemporaryDir dir;
    const QSize jpegSize(4000, 3000);
    const QSize heicSize(4032, 3024);
    const int photos = 4;
    std::printf("making %d JPEGs and %d grid HEICs of 12 megapixels in %s ...\n", photos, photos,
                qPrintable(dir.path()));
    std::vector<PHAsset> jpegs, heics;
    HeicGridSpec grid;
    grid.threads = QThread::idealThreadCount();
    for (int i = 0; i < photos; ++i) {
        const QString jpeg = dir.filePath(QString("photo%1.jpg").arg(i));
        const QString heic = dir.filePath(QString("photo%1.heic").arg(i));
        const QImage picture = photoLikeImage(jpegSize, quint32(17 + i));
        if (!writeJpeg(jpeg, picture, 90) ||
            !writeGridHeic(heic, photoLikeImage(heicSize, quint32(91 + i)), grid)) {
            std::fprintf(stderr, "could not write the photos\n");
            return 1;
        }
        jpegs.push_back(makeAsset(QString("jpeg%1").arg(i), jpeg, jpegSize));
        heics.push_back(makeAsset(QString("heic%1").arg(i), heic, heicSize));
    }

    PHImageManagerConfiguration configuration;  // no disk cache: every photo decodes
    auto remote = std::make_shared<FakeRemoteOriginalsProvider>();
    remote->setRemoteIdentifiers({"remote"});
    configuration.remoteOriginals = remote;
    PHImageManager manager(configuration);
    ImageViewRequests::setShared(std::make_shared<ImageViewRequests>(&manager));
    ImageViewEnvironmentScope environment({1, {1920, 1080}});

    const struct {
        const char* name;
        const std::vector<PHAsset>& assets;
    } kinds[] = {{"JPEG", jpegs}, {"HEIC", heics}};
    for (const auto& kind : kinds) {
        std::printf("\n%s\n", kind.name);
        // The local stage of one view alone.
        std::vector<double> alone;
        for (int run = 0; run < 9; ++run) {
            FakeImgView view;
            QElapsedTimer timer;
            timer.start();
            view.setAsset(kind.assets[std::size_t(run) % kind.assets.size()]);
            alone.push_back(msSince(timer));
            if (view.image().size() != QSize(1920, 1440))
                std::fprintf(stderr, "unexpected local image %dx%d\n", view.image().width(),
                             view.image().height());
        }
        printRow("local stage of one view alone, median", median(alone), "ms");

        FakeContainer container(QRectF(0, 0, 1920, 1080), 1, {1920, 1080});
        Viewer viewer;
        viewer.photos = kind.assets;
        viewer.container = &container;
        container.setDelegate(&viewer);
        viewer.show(0);
        std::vector<double> browseOnly, refill, step;
        for (int run = 0; run < 9; ++run) {
            QElapsedTimer timer;
            timer.start();
            container.browseNext();  // instant: the browse, then the viewer's refill
            step.push_back(msSince(timer));
            refill.push_back(viewer.lastRefillMs);
            browseOnly.push_back(step.back() - viewer.lastRefillMs);
            if (container.centerView->frame() != container.containerFrame())
                std::fprintf(stderr, "the new centre is not fitted\n");
        }
        printRow("browse step without the refill (requests nothing), median", median(browseOnly),
                 "ms");
        printRow("refill of the far view (its local stage), median", median(refill), "ms");
        printRow("refill / local stage alone", median(refill) / median(alone), "");
        {
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < 5; ++i)
                container.browseNext();
            printRow("five browse steps with their refills", msSince(timer), "ms");
        }
        printRow("images held by the five views, fitted", imageMegabytes(container), "MB");

        // Zoom past the high-zoom threshold: the full resolution.
        FakeImgView& centre = container.slot(BorderType::none);
        container.centerView->setFrame(QRectF(0, 0, 1920 * 1.6, 1440 * 1.6));
        QElapsedTimer zoom;
        zoom.start();
        container.checkHighZoom();
        const QSizeF full(centre.asset()->pixelWidth(), centre.asset()->pixelHeight());
        if (!waitUntil([&] { return centre.displayedImageSize() == full; }, 60000))
            std::fprintf(stderr, "the full resolution never came\n");
        const double zoomMs = msSince(zoom);
        std::vector<double> decodeAlone;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer timer;
            timer.start();
            PHImageRequestOptions options;
            options.synchronous = true;
            options.deliveryMode = PHImageRequestOptionsDeliveryMode::highQualityFormat;
            manager.requestImage(*centre.asset(), PHImageManagerMaximumSize,
                                 PHImageContentMode::aspectFit, options,
                                 [](const QImage&, const QVariantMap&) {});
            decodeAlone.push_back(msSince(timer));
        }
        printRow("full resolution on display after passing high zoom", zoomMs, "ms");
        printRow("the image manager's full decode alone, median", median(decodeAlone), "ms");
        printRow("images held, the centre at full resolution", imageMegabytes(container), "MB");

        // A remote original, released at once: time to its full image.
        std::vector<double> remoteMs;
        for (int run = 0; run < 3; ++run) {
            FakeImgView view;
            const PHAsset& photo = kind.assets[std::size_t(run)];
            QElapsedTimer timer;
            timer.start();
            view.setAsset(makeAsset("remote", photo.filePath().displayString(),
                                    QSize(int(photo.pixelWidth()), int(photo.pixelHeight()))));
            if (!waitUntil([&] { return view.image().size() == QSize(1920, 1440); }, 60000))
                std::fprintf(stderr, "the remote photo never came\n");
            remoteMs.push_back(msSince(timer));
        }
        printRow("remote original: full image after assignment, median", median(remoteMs), "ms");

        // The process over 200 steps.
        container.centerView->setFrame(container.containerFrame());
        container.layoutSubviews();
        const double before = residentMegabytes();
        for (int i = 0; i < 200; ++i) {
            container.browseNext();
            QCoreApplication::processEvents();
        }
        printRow("process size before 200 steps", before, "MB");
        printRow("process size after 200 steps", residentMegabytes(), "MB");
        printRow("images held after 200 steps", imageMegabytes(container), "MB");
    }
    ImageViewRequests::setShared(nullptr);
    return 0;
}
