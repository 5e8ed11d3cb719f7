// Timings of the geographic map in a 1920 x 1080 window: a viewer shows a
// 12-megapixel JPEG with a capture place (a fake library of that one photo)
// and its location button is pressed, as a click sends it. Prints medians
// with their goals, and the load average (the machine may be shared):
// - from the button's action to the first frame painted with the map drawn
//   and its pin inside the window (the page sliding in): under 200 ms, with
//   the thumbnail cache cold and warm; beside it the same to the push's end
//   (the map at rest, painted), and the button's own call (the segue and the
//   map screen's loading; the pin's view, with its thumbnail, is made after
//   the map's first drawing, while the page slides);
// - the first opening in the process on its own (the world map is read and
//   drawn for the first time then; not with --frames);
// - the pin's thumbnail request alone, as the screen makes it (synchronous,
//   80 x 80, aspect fill, exact, opportunistic, network allowed) on the
//   default image manager: its caches cold (no thumbnail on disk; the default
//   manager keeps no memory cache) and warm (the same request again).
// The image manager's disk cache, the settings and the cache folder are
// private folders of the run.
//
// Usage: viewer_geographic_map_bench [ROUNDS] [--frames]
// (--frames: first the paints of two openings, each with its time)
// One core: DISPLAY=:N taskset -c 6 viewer_geographic_map_bench (offscreen
// without a display).

#include "ViewerTestAccess.h"
#include "model/AppDelegate.h"
#include "platform/geo/MKAnnotation.h"
#include "platform/geo/MKAnnotationView.h"
#include "platform/geo/MKMapView.h"
#include "platform/imagemanager/PHImageManager.h"
#include "platform/photos/FakePhotoLibrary.h"
#include "platform/system/ProcessSetup.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UIViewport.h"
#include "viewer/GeographicMapViewController.h"
#include "viewer/ImageViewController.h"

#include "MediaFixtures.h"
#include "ViewerBenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace vorla;
using namespace vorla::bench;
using vorla::test::barsOf;
using vorla::test::containerOf;

namespace {

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// Calls `afterPaint` when a widget's paint event has been handled, so that a
// frame's time is taken once it is drawn.
class PaintWatchingApplication : public QApplication {
  public:
    using QApplication::QApplication;
    // `paintMs` is how long the paint event took.
    std::function<void(QObject* receiver, double paintMs)> afterPaint;

    bool notify(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::Paint || !afterPaint)
            return QApplication::notify(receiver, event);
        QElapsedTimer timer;
        timer.start();
        const bool result = QApplication::notify(receiver, event);
        if (afterPaint)
            afterPaint(receiver, msSince(timer));
        return result;
    }
};

// The map screen's page shows the drawn map with its pin inside the window.
bool showsMapWithPin(GeographicMapViewController* map, QWidget* window) {
    MKMapView* mapView = map ? map->mapView() : nullptr;
    UIViewport* port = map ? map->viewport() : nullptr;
    if (!mapView || !port || !port->isVisible() || mapView->renderCount() == 0)
        return false;
    const std::vector<std::shared_ptr<MKAnnotation>> annotations = mapView->annotations();
    if (annotations.empty())
        return false;
    MKAnnotationView* pin = mapView->viewForAnnotation(annotations.front().get());
    if (!pin || pin->isHidden())
        return false;
    const QRectF inViewport = pin->convertRectToView(pin->bounds(), nullptr);
    const QPoint topLeft = port->viewport()->mapTo(window, inViewport.topLeft().toPoint());
    const QRect inWindow(topLeft, inViewport.size().toSize());
    return window->rect().contains(inWindow);
}

struct Opening {
    double call = 0;       // the button's action returned
    double pinFrame = 0;   // first frame with the map and the pin
    double restFrame = 0;  // first frame after the push ended
};

// Presses the location button and waits for the map at rest; the screen is
// left on the stack. With `trace`, prints every paint on the way.
std::optional<Opening> openMap(PaintWatchingApplication& app, BenchWindow& screen,
                               ImageViewController* viewer, bool trace = false) {
    Opening opening;
    GeographicMapViewController* map = nullptr;
    bool pinShown = false, restShown = false;
    QElapsedTimer timer;
    app.afterPaint = [&](QObject* receiver, double paintMs) {
        if (!map)
            map =
                dynamic_cast<GeographicMapViewController*>(screen.navigation->topViewController());
        if (trace) {
            const QWidget* page = map && map->viewport() ? map->viewport() : nullptr;
            std::printf("    %7.1f ms  paint of %-24s %6.1f ms, map page at x %5d, map drawn %d\n",
                        msSince(timer), receiver->metaObject()->className(), paintMs,
                        page ? page->mapTo(screen.window, QPoint()).x() : -1,
                        map && map->mapView() ? map->mapView()->renderCount() : -1);
        }
        if (!pinShown && showsMapWithPin(map, screen.window)) {
            pinShown = true;
            opening.pinFrame = msSince(timer);
        }
        if (pinShown && !restShown && !screen.navigation->isTransitioning()) {
            restShown = true;
            opening.restFrame = msSince(timer);
        }
    };
    timer.start();
    barsOf(viewer).locationButton->trigger();
    opening.call = msSince(timer);
    const bool done = spinUntil([&] { return restShown; });
    app.afterPaint = nullptr;
    if (!done || !map) {
        std::fprintf(stderr, "the map with its pin was not painted\n");
        return std::nullopt;
    }
    return opening;
}

// The pin's request as the screen makes it: its time in ms, and the picture.
double thumbnailRequest(const PHAsset& asset, QImage* picture) {
    const PHImageRequestOptions options = GeographicMapViewController::thumbnailOptions();
    QElapsedTimer timer;
    timer.start();
    PHImageManager::defaultManager().requestImage(
        asset,
        QSize(GeographicMapViewController::thumbnailSide,
              GeographicMapViewController::thumbnailSide),
        PHImageContentMode::aspectFill, options,
        [picture](const QImage& image, const QVariantMap&) {
            if (!image.isNull())
                *picture = image;
        });
    return msSince(timer);
}

}  // namespace

int main(int argc, char** argv) {
    setUpProcess();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Settings (the map's span and type) and the thumbnail cache of this run
    // only.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toUtf8());
    qputenv("XDG_CACHE_HOME", QDir(home.path()).filePath("cache").toUtf8());
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PaintWatchingApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const bool trace = arguments.contains(QStringLiteral("--frames"));
    const int rounds = arguments.size() > 1 && arguments[1] != QStringLiteral("--frames")
                           ? std::max(1, arguments[1].toInt())
                           : 9;
    const QString thumbnails = QDir(home.path()).filePath("cache/thumbnails");
    PHImageManagerConfiguration configuration = PHImageManagerConfiguration::standard();
    configuration.thumbnailDirectory = thumbnails;
    PHImageManager::setDefaultConfiguration(configuration);
    std::printf(
        "viewer_geographic_map_bench: %d cores, platform %s, viewport %s, %d rounds, "
        "medians\n",
        QThread::idealThreadCount(), qPrintable(QGuiApplication::platformName()),
        UIViewport::defaultKind() == UIViewport::Kind::openGL ? "OpenGL" : "raster", rounds);

    const QString photo = QDir(home.path()).filePath("harbour.jpg");
    if (!test::writeJpeg(photo, photoLikeImage(QSize(4000, 3000), 23), 90)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(photo));
        return 1;
    }
    QVector<FakeAsset> assets(1);
    assets[0].creationDate = QDateTime(QDate(2019, 5, 3), QTime(10, 30), Qt::UTC);
    assets[0].location = GeoLocation{53.5413, 9.9841, std::nullopt};
    assets[0].pixelWidth = 4000;
    assets[0].pixelHeight = 3000;
    assets[0].filePath = FilePath(photo);
    FakePhotoLibrary fake(assets);
    PHPhotoLibrary::setShared(fake.library());
    fake.waitUntilIdle();
    const PHAsset asset = PHAsset::fetchAssets(fake.initialIdentifiers())[0];
    UIStoryboard::storyboard(QStringLiteral("Main"))
        .registerSegue<ImageViewController>(
            GeographicMapViewController::storyboardIdentifier, UIStoryboardSegueKind::show,
            [] { return new GeographicMapViewController(AppDelegate::shared()); });

    // The thumbnail request alone, before any map: cold, then warm.
    std::vector<double> coldRequest, warmRequest;
    for (int round = 0; round < rounds; ++round) {
        QDir(thumbnails).removeRecursively();
        QImage cold, warm;
        coldRequest.push_back(thumbnailRequest(asset, &cold));
        warmRequest.push_back(thumbnailRequest(asset, &warm));
        if (cold.isNull() || warm.isNull() || cold.size() != warm.size()) {
            std::fprintf(stderr, "the thumbnail request gave no picture\n");
            return 1;
        }
        if (round == 0)
            std::printf("the pin's thumbnail: %d x %d pixels from a 4000 x 3000 JPEG\n",
                        cold.width(), cold.height());
    }

    BenchWindow screen;
    auto* viewer = new ImageViewController(AppDelegate::shared());
    viewer->setInitialAsset(asset);
    screen.navigation->pushViewController(viewer, false);
    if (!spinUntil([&] {
            return barsOf(viewer).locationButton && barsOf(viewer).locationButton->isEnabled() &&
                   containerOf(viewer) && !screen.navigation->isTransitioning();
        })) {
        std::fprintf(stderr, "the viewer did not show the photo's location button\n");
        return 1;
    }
    // The viewer's own requests are done and its photo drawn.
    spinUntil([] { return false; }, 1500);

    if (trace) {
        for (bool coldCache : {true, false}) {
            std::printf("the frames of an opening, thumbnail cache %s:\n",
                        coldCache ? "cold" : "warm");
            if (coldCache)
                QDir(thumbnails).removeRecursively();
            const std::optional<Opening> opening = openMap(application, screen, viewer, true);
            if (!opening)
                return 1;
            std::printf("    the call %.1f ms, the pin at %.1f ms, at rest %.1f ms\n",
                        opening->call, opening->pinFrame, opening->restFrame);
            screen.pop();
        }
    }
    std::optional<double> first;
    std::vector<Opening> cold, warm;
    for (int round = 0; round <= rounds; ++round) {
        for (bool coldCache : {true, false}) {
            if (coldCache)
                QDir(thumbnails).removeRecursively();
            const std::optional<Opening> opening = openMap(application, screen, viewer);
            if (!opening)
                return 1;
            screen.pop();
            spinUntil([] { return false; }, 100);
            if (round == 0) {
                if (!first && !trace)
                    first = opening->pinFrame;
                continue;
            }
            (coldCache ? cold : warm).push_back(*opening);
        }
    }
    const auto medianOf = [](const std::vector<Opening>& openings, double Opening::*field) {
        std::vector<double> values;
        for (const Opening& opening : openings)
            values.push_back(opening.*field);
        return median(values);
    };
    if (first)
        printRow("first opening in the process, to the frame with the pin", *first, "ms",
                 "(first drawing)");
    for (const auto& [name, openings] :
         {std::pair{"thumbnail cache cold", &cold}, std::pair{"thumbnail cache warm", &warm}}) {
        std::printf("location button, %s:\n", name);
        printRow("  to the first frame with the map and the pin",
                 medianOf(*openings, &Opening::pinFrame), "ms", "(goal < 200 ms)");
        printRow("  to the first frame after the push (the map at rest)",
                 medianOf(*openings, &Opening::restFrame), "ms", "");
        printRow("  the button's call (segue, map screen loaded)",
                 medianOf(*openings, &Opening::call), "ms", "");
    }
    std::printf("the pin's thumbnail request alone (default image manager):\n");
    printRow("  caches cold (no thumbnail on disk)", median(coldRequest), "ms", "");
    printRow("  caches warm (the same request again)", median(warmRequest), "ms", "");

    delete screen.window;
    screen.window = nullptr;
    QCoreApplication::processEvents();
    PHPhotoLibrary::setShared(nullptr);
    return 0;
}
