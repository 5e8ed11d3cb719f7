// Timings of the viewer screen itself in a 1920 x 1080 window, pushed on a
// navigation controller as a click on the map pushes it, over a fake library
// of 10,000 photos in one album with 500 albums of 20 (the first photo is in
// all 501); the first five photos are 12-megapixel JPEG files. Prints medians
// with their goals, and the load average (the machine may be shared):
// - from the push to the 12-megapixel photo drawn on screen, beside the same
//   image view's request alone drawn in the same window: within 1.2x, and the
//   viewer's own work (the collections) within 20 ms more;
// - a click as the map's (an animated push of a photo whose thumbnail the
//   map's cell left in the disk cache) on a 12- and a 24-megapixel photo with
//   neighbours of the same size: the first frame laid out (the bar with the
//   viewer's item, the title, a preview of the photo) within 100 ms, with no
//   half-built frame before it, and the sharp photo within 1.2x the same
//   image view's request alone;
// - a browse step with every request answered at once: under 2 ms, only the
//   new neighbour requesting;
// - the frames of the bars' and the more overlay's fades: under 16 ms
//   (meaningful under Xvfb with a 1920 x 1080 screen);
// - a viewer on a year of 100,000 photos: under 5 MB beside its images
//   (measured first, on a fresh heap).
//
// Usage: viewer_screen_bench [ROUNDS]
// One core: DISPLAY=:N taskset -c 2 viewer_screen_bench (offscreen without a
// display).

#include "ViewerTestAccess.h"
#include "WindowFrameProbe.h"
#include "imageviews/ImageViewRequests.h"
#include "imageviews/ImgContainerView.h"
#include "imageviews/ImgView.h"
#include "model/AppDelegate.h"
#include "model/ImageInfo.h"
#include "model/YearInfo.h"
#include "platform/imagemanager/PHImageManager.h"
#include "platform/photos/FakePhotoLibrary.h"
#include "platform/system/ProcessSetup.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIViewport.h"
#include "viewer/ImageViewController.h"

#include "ImageViewTestSupport.h"
#include "MediaFixtures.h"
#include "ViewerBenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include <malloc.h>
#include <unistd.h>

using namespace vorla;
using namespace vorla::test;
using namespace vorla::bench;

namespace {

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

double residentMegabytes() {
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

// The bench window, drawing its top screen and pushing viewers.
struct Screen : BenchWindow {
    // Draws the top screen's page now; its time in ms.
    static double frame(UIViewController* controller) {
        QElapsedTimer timer;
        timer.start();
        controller->viewport()->viewport()->repaint();
        return msSince(timer);
    }
    ImageViewController* push(const PHAsset& asset, const QString& collection = {}) {
        auto* viewer = new ImageViewController(AppDelegate::shared());
        viewer->setInitialAsset(asset);
        if (!collection.isEmpty())
            viewer->setInitialCollectionIdentifier(collection);
        navigation->pushViewController(viewer, false);
        return viewer;
    }
};

// The view shows its photo sharp: the image at the size it asks for, not a
// preview or a placeholder.
bool showsSharpImage(const ImgViewProtocol* view) {
    if (!view)
        return false;
    const QSizeF shown = view->displayedImageSize();
    return !shown.isEmpty() && shown.width() + 1 >= view->imgSize().width() &&
           shown.height() + 1 >= view->imgSize().height();
}

// The centre shows its photo sharp and no push or pop is under way.
bool showsImage(ImageViewController* viewer) {
    const ImgContainerView* container = containerOf(viewer);
    UINavigationController* navigation = viewer->navigationController();
    return container && showsSharpImage(container->centerView) &&
           !(navigation && navigation->isTransitioning());
}

// What one frame of the window showed of a viewer being pushed.
struct FrameState {
    // The bar shows the viewer's item, the title is set and the centre shows
    // an image of the photo.
    bool laidOut = false;
    bool sharp = false;
    QSize image;
};

// The image view alone, in the same window, until its photo is sharp and
// drawn once: ms.
double requestAlone(Screen& screen, const PHAsset& asset) {
    UIView* page = screen.root->view();
    auto* view = new ImgView(page->bounds());
    page->addSubview(view);
    QElapsedTimer timer;
    timer.start();
    view->setAsset(asset);
    spinUntil([&] { return showsSharpImage(view); });
    Screen::frame(screen.root);
    const double ms = msSince(timer);
    delete view;
    return ms;
}

struct ClickFigures {
    std::vector<double> laidOut, sharp, alone;
    int halfBuiltFrames = 0;
    QSize firstImage;
};

// Clicks on `clicked` as the map does, `rounds` times: an animated push, the
// frames watched until the photo is sharp; beside it the same image view's
// request alone, drawn in the same window.
ClickFigures benchClick(Screen& screen, const PHAsset& clicked, int rounds) {
    ClickFigures figures;
    for (int round = 0; round < rounds; ++round) {
        figures.alone.push_back(requestAlone(screen, clicked));
        QPointer<ImageViewController> viewer;
        WindowFrameProbe<FrameState> watch(screen.window, [&] {
            FrameState state;
            if (!viewer || !viewer->isViewLoaded())
                return state;
            const ImgContainerView* container = containerOf(viewer);
            const ImgViewProtocol* centre = container ? container->centerView : nullptr;
            if (centre)
                state.image = centre->displayedImageSize().toSize();
            state.sharp = showsSharpImage(centre);
            state.laidOut =
                screen.navigation->navigationBar()->topItem() == &viewer->navigationItem() &&
                !barsOf(viewer).titleLabel->text().isEmpty() && !state.image.isEmpty();
            return state;
        });
        QElapsedTimer timer;
        timer.start();
        viewer = new ImageViewController(AppDelegate::shared());
        viewer->setInitialAsset(clicked);
        screen.navigation->pushViewController(viewer, true);
        double laidOut = -1, sharp = -1;
        bool first = true;
        while ((laidOut < 0 || sharp < 0) && timer.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const std::optional<FrameState> frame = watch.takeFrame();
            if (!frame)
                continue;
            const double at = msSince(timer);
            if (first && round == 0)
                figures.firstImage = frame->image;
            first = false;
            if (laidOut < 0) {
                if (frame->laidOut)
                    laidOut = at;
                else
                    ++figures.halfBuiltFrames;
            }
            if (sharp < 0 && frame->sharp)
                sharp = at;
        }
        figures.laidOut.push_back(laidOut);
        figures.sharp.push_back(sharp);
        spinUntil([&] { return !screen.navigation->isTransitioning(); });
        screen.pop();
    }
    return figures;
}

void printClick(const char* megapixels, const ClickFigures& figures) {
    char name[96];
    const double laidOut = median(figures.laidOut), sharp = median(figures.sharp);
    const double alone = median(figures.alone);
    std::snprintf(name, sizeof name, "%s: the click to the first frame laid out", megapixels);
    printGoalRow(name, laidOut, "ms", "(goal <= 100 ms)", laidOut >= 0 && laidOut <= 100);
    std::snprintf(name, sizeof name, "%s:   half-built frames before it, all rounds", megapixels);
    printGoalRow(name, figures.halfBuiltFrames, "", "(goal 0)", figures.halfBuiltFrames == 0);
    std::snprintf(name, sizeof name, "%s:   the first frame's image, %d x %d", megapixels,
                  figures.firstImage.width(), figures.firstImage.height());
    printRow(name, 0, "", "");
    std::snprintf(name, sizeof name, "%s: the image view's request alone, sharp", megapixels);
    printRow(name, alone, "ms", "");
    std::snprintf(name, sizeof name, "%s: the click to the sharp photo", megapixels);
    printRow(name, sharp, "ms", "");
    std::snprintf(name, sizeof name, "%s:   its ratio to the request alone", megapixels);
    const double ratio = alone > 0 ? sharp / alone : 0;
    printGoalRow(name, ratio, "x", "(goal <= 1.2x)", sharp >= 0 && ratio <= 1.2);
}

double imageMegabytes(const ImgContainerView* container) {
    double bytes = 0;
    for (BorderType type : EnumSequence<BorderType>::allCases())
        if (const auto* view = dynamic_cast<const ImgView*>(container->viewFor(type)))
            bytes += double(view->image().sizeInBytes());
    return bytes / 1e6;
}

// A viewer on a year of 100,000 photos without files: what it holds beyond
// its (empty) images, the library and the records being there before.
void benchBigYear() {
    constexpr int count = 100000;
    QVector<FakeAsset> assets(count);
    const QDateTime start(QDate(2019, 1, 1), QTime(0, 0));
    for (int i = 0; i < count; ++i)
        assets[i].creationDate = start.addSecs(qint64((i * 7919) % count) * 300);
    FakePhotoLibrary fake(assets);
    PHPhotoLibrary::setShared(fake.library());
    fake.waitUntilIdle();
    AppDelegate delegate;
    std::vector<std::shared_ptr<ImageInfo>> records;
    records.reserve(count);
    const PHFetchResult<PHAsset> all = PHAsset::fetchAssets();
    for (qint64 i = 0; i < all.count(); ++i)
        records.push_back(std::make_shared<ImageInfo>(all[i], all[i].creationDate(), std::nullopt));
    auto year = std::make_shared<YearInfo>(2019);
    year->setImageInfos(records);
    YearInfoDictionary years;
    years.insert(2019, year);
    delegate.yearInfos.set(years);
    const PHAsset shown = all[count / 2];
    Screen screen;
    // The first viewer also pays what any first screen does (fonts, styles,
    // the bars' pictures); the second shows what a viewer on the year holds.
    for (const char* name : {"first viewer on a 100,000-photo year, beside its images",
                             "a viewer on a 100,000-photo year, beside its images"}) {
        const double before = residentMegabytes();
        ImageViewController* viewer = screen.push(shown, QStringLiteral("2019"));
        spinUntil(
            [&] { return viewer->photos().size() > 1 && !screen.navigation->isTransitioning(); });
        Screen::frame(viewer);
        const double after = residentMegabytes();
        if (viewer->photos().size() != count)
            std::fprintf(stderr, "the year shows %lld photos\n",
                         qlonglong(viewer->photos().size()));
        printRow(name, after - before - imageMegabytes(containerOf(viewer)), "MB", "(goal < 5 MB)");
        screen.pop();
    }
    PHPhotoLibrary::setShared(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    setUpProcess();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    // The thumbnails the map's cells leave behind, in a folder of the bench's own.
    QTemporaryDir thumbnails;
    PHImageManagerConfiguration imageConfiguration = PHImageManagerConfiguration::standard();
    imageConfiguration.thumbnailDirectory = thumbnails.path();
    PHImageManager::setDefaultConfiguration(imageConfiguration);
    std::printf("viewer_screen_bench: %d cores, platform %s, %d rounds, medians\n",
                QThread::idealThreadCount(), qPrintable(QGuiApplication::platformName()), rounds);

    benchBigYear();

    // The library: 10,000 photos, the first five 12-megapixel JPEG files, the
    // next three 24-megapixel ones.
    QTemporaryDir dir;
    constexpr int photoCount = 10000, with12 = 5, withFiles = 8;
    QVector<FakeAsset> assets(photoCount);
    const QDateTime start(QDate(2019, 1, 1), QTime(0, 0));
    for (int i = 0; i < photoCount; ++i) {
        assets[i].creationDate = start.addSecs(qint64(i) * 600);
        // Sized as the files are, so that the views request them all.
        const QSize size = i >= with12 && i < withFiles ? QSize(6000, 4000) : QSize(4000, 3000);
        assets[i].pixelWidth = size.width();
        assets[i].pixelHeight = size.height();
        if (i < withFiles) {
            const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
            if (!writeJpeg(path, photoLikeImage(size, quint32(17 + i)), 90)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
            assets[i].filePath = FilePath(path);
        }
    }
    FakePhotoLibrary fake(assets);
    PHPhotoLibrary::setShared(fake.library());
    fake.waitUntilIdle();
    const QStringList ids = fake.initialIdentifiers();
    FakePhotoLibrary::Batch batch;
    const QString big = batch.insertAlbum(QStringLiteral("Everything"), ids);
    for (int a = 0; a < 500; ++a) {
        QStringList members{ids[2]};
        for (int k = 1; k < 20; ++k)
            members << ids[withFiles + (a * 20 + k) % (photoCount - withFiles)];
        batch.insertAlbum(QStringLiteral("Album %1").arg(a), members);
    }
    fake.apply(std::move(batch));
    fake.waitUntilIdle();
    const auto asset = [&](int i) { return PHAsset::fetchAssets(QStringList{ids[i]})[0]; };
    // The photo clicked: the middle one of the files, in all 501 albums.
    const PHAsset clicked = asset(2);
    // The middle one of the 24-megapixel files.
    const PHAsset clicked24 = asset(6);
    // The map's cells have drawn every photo with a file.
    for (int i = 0; i < withFiles; ++i) {
        PHImageRequestOptions options;
        options.synchronous = true;
        options.deliveryMode = PHImageRequestOptionsDeliveryMode::highQualityFormat;
        PHImageManager::defaultManager().requestImage(asset(i), QSize(256, 256),
                                                      PHImageContentMode::aspectFill, options,
                                                      [](const QImage&, const QVariantMap&) {});
    }

    Screen screen;
    std::vector<double> alone, shown, collected;
    for (int round = 0; round < rounds; ++round) {
        alone.push_back(requestAlone(screen, clicked));
        QElapsedTimer timer;
        timer.start();
        ImageViewController* viewer = screen.push(clicked);
        spinUntil([&] { return showsImage(viewer); });
        Screen::frame(viewer);
        shown.push_back(msSince(timer));
        // The collections of a photo in 501 albums, its album's photos and
        // the neighbours, drawn.
        spinUntil([&] { return viewer->photos().size() > 1; });
        Screen::frame(viewer);
        collected.push_back(msSince(timer));
        screen.pop();
    }
    printRow("the clicked image view's request alone, drawn", median(alone), "ms", "");
    printRow("from the click to the photo on screen", median(shown), "ms", "");
    printRow("  its ratio to the request alone", median(shown) / median(alone), "x",
             "(goal <= 1.2x)");
    printRow("then the collections and the neighbours, drawn", median(collected), "ms", "");
    printRow("  the collections' time beyond the photo on screen",
             median(collected) - median(shown), "ms", "(goal <= 20 ms)");

    printClick("12 MP", benchClick(screen, clicked, rounds));
    printClick("24 MP", benchClick(screen, clicked24, rounds));

    // The bars' and the more overlay's fades, each frame drawn and timed.
    {
        ImageViewController* viewer = screen.push(clicked);
        spinUntil([&] { return showsImage(viewer); });
        const auto fadeFrames = [&](const std::function<void()>& start) {
            std::vector<double> frames;
            start();
            QElapsedTimer clock;
            clock.start();
            double next = 0;
            while (clock.elapsed() < 450) {
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                if (msSince(clock) >= next) {
                    frames.push_back(Screen::frame(viewer));
                    next += 16;
                }
            }
            return frames;
        };
        std::vector<double> bars, overlay;
        for (int round = 0; round < rounds; ++round) {
            for (double f : fadeFrames([&] { viewer->toggleBars(); }))
                bars.push_back(f);
            for (double f : fadeFrames([&] { viewer->toggleBars(); }))
                bars.push_back(f);
            for (double f : fadeFrames([&] { barsOf(viewer).showMoreOverlayButton->trigger(); }))
                overlay.push_back(f);
            for (double f : fadeFrames([&] { viewer->hideOverlays(); }))
                overlay.push_back(f);
        }
        printRow("bar fade frame at 1920 x 1080, median", median(bars), "ms", "(goal < 16 ms)");
        printRow("bar fade frame at 1920 x 1080, longest",
                 bars.empty() ? 0 : *std::max_element(bars.begin(), bars.end()), "ms",
                 "(goal < 16 ms)");
        printRow("more overlay fade frame at 1920 x 1080, median", median(overlay), "ms",
                 "(goal < 16 ms)");
        printRow("more overlay fade frame at 1920 x 1080, longest",
                 overlay.empty() ? 0 : *std::max_element(overlay.begin(), overlay.end()), "ms",
                 "(goal < 16 ms)");
        screen.pop();
    }

    // Browse steps with every request answered at once by a fitted picture.
    {
        PHImageManager manager(PHImageManagerConfiguration{});
        auto recorder = std::make_shared<RecordingRequests>(&manager);
        ImageViewRequests::setShared(recorder);
        recorder->setHolding(true);
        const QImage fitted = photoLikeImage(QSize(1440, 1080), 5);
        recorder->localAnswer = [&](const RecordedRequest&) { return fitted; };
        ImageViewController* viewer = screen.push(clicked, big);
        spinUntil([&] { return showsImage(viewer) && viewer->photos().size() == photoCount; });
        std::vector<double> steps, frames;
        int wrongRequests = 0;
        for (int round = 0; round < std::max(rounds, 20); ++round) {
            const qint64 index = viewer->currentPhotoIndex().value_or(0);
            const QString neighbour = viewer->photos()[index + 2].localIdentifier();
            recorder->clear();
            QElapsedTimer timer;
            timer.start();
            containerOf(viewer)->browseNext();
            steps.push_back(msSince(timer));
            const auto requests = recorder->requests();
            if (requests.size() != 1 || requests.front().assetId != neighbour)
                ++wrongRequests;
            frames.push_back(Screen::frame(viewer));
        }
        if (wrongRequests > 0)
            std::fprintf(stderr, "%d steps requested more than the new neighbour\n", wrongRequests);
        printRow("browse step, requests answered at once", median(steps), "ms", "(goal < 2 ms)");
        printRow("  the frame after it", median(frames), "ms", "");
        screen.pop();
        ImageViewRequests::setShared(nullptr);
    }
    PHPhotoLibrary::setShared(nullptr);
    return 0;
}
