// The map view on screen: frames per second while panning and tilting the
// map view with its mini-map against a plain view that shows an image of the
// same pixel size through the same transform, on both viewport kinds; the
// main-thread cost of a translation's presentation; and a window showing the
// tilted map for a screenshot.

#include "MapViewBenchSupport.h"

#include "features/FeatureVector.h"
#include "mapview/MapView.h"
#include "model/ImageInfo.h"
#include "model/MapViewSettings.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/photos/PHAsset.h"
#include "platform/ui/UIViewport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <thread>

namespace vorla::bench {

namespace {

// Drives one map scene through three jobs: timing repeated pan-and-tilt sweeps, timing a one-cell
// translation split into drawing and presenting, and keeping a tilted map on screen. MapScene's
// constructor does the shared setup: it builds a synthetic global map, cuts a window out of its
// middle, hands that to a ColourMapView and pumps events until the drawn size matches or time runs
// out. The view reaches screen size and global map through BenchHost, which the scene and the view
// share. Views are touched on the main thread, apart from the translation, which runs on a worker
// that is joined before the main thread goes on.
class BenchHost : public MapViewHost {
  public:
    explicit BenchHost(QSizeF screen) : screen_(screen) {}
    double viewHeight() const override { return screen_.height(); }
    GridSize globalMapSize() const override { return {global.cols(), global.rows()}; }
    Map globalMap() const override { return global; }
    QPointF viewCenter() const override { return {screen_.width() / 2, screen_.height() / 2}; }
    double minimumZoom(double) const override { return 0; }
    double screenWidth() const override { return screen_.width(); }
    double screenHeight() const override { return screen_.height(); }
    void stopActivityIndicator() override {}
    void setViewBackgroundColor(const QColor&) override {}
    void normalizeMapView(bool, bool) override {}

    Map global;  // set before the view uses it, then only read

  private:
    QSizeF screen_;
};

// Cells in the colours of their records' mean colour, without the library.
class ColourMapView : public MapView {
  public:
    // Stands in for photo decoding: a cell with a record becomes a flat tile with darker stripes,
    // and a cell without one yields no image. The record comes from the snapshot passed in, not
    // from the host.
    std::optional<QImage> imageForCell(const MapDrawingSnapshot& snapshot, long long x, long long y,
                                       double) override {
        const auto info = snapshot.drawnRecord({x, y});
        if (!info)
            return std::nullopt;
        const std::vector<float> f = info->featuresSnapshot();
        // The image is sized in device pixels, logical size times drawing scale. The device pixel
        // ratio set before returning brings its logical size back to imageSize; without it the
        // tile would count as drawingScale times too large.
        QImage image((snapshot.imageSize * snapshot.drawingScale).toSize(), QImage::Format_RGB32);
        // Three consecutive features serve as red, green and blue. fromRgbF wants values from 0 to
        // 1, which colourGlobalMap keeps to.
        const QColor base = QColor::fromRgbF(f[meanColorFeatureIndex], f[meanColorFeatureIndex + 1],
                                             f[meanColorFeatureIndex + 2]);
        image.fill(base);
        // Rows 0, 8, 16 and so on are darkened, so a tile has visible structure when it is tilted
        // or scaled.
        for (int row = 0; row < image.height(); row += 8)
            for (int column = 0; column < image.width(); ++column)
                image.setPixelColor(column, row, base.darker(115));
        image.setDevicePixelRatio(snapshot.drawingScale);
        return image;
    }
};

// A global map whose mean colours drift smoothly, so the window and the
// mini-map around it read as one picture.
Map colourGlobalMap(long long columns, long long rows) {
    Map map;
    for (long long y = 0; y < rows; ++y) {
        Map::Row row;
        for (long long x = 0; x < columns; ++x) {
            auto data = std::make_shared<PHAssetData>();
            // The identifier holds the column and row, so no two records share one.
            data->localIdentifier = QStringLiteral("c%1,%2").arg(x).arg(y);
            auto info = std::make_shared<ImageInfo>(PHAsset(data), std::nullopt, std::nullopt);
            const double u = static_cast<double>(x) / static_cast<double>(columns);
            const double v = static_cast<double>(y) / static_cast<double>(rows);
            std::vector<float> features(featureVectorLength, 0.0f);
            // Each channel stays between 0.05 and 0.95. With 180 columns, x = 45 gives u = 0.25,
            // the sine is about 1 and red is about 0.95. Since 6.28 is nearly a full turn, the
            // last column's colour almost meets the first one's, and the map wraps without a
            // visible seam.
            features[meanColorFeatureIndex] = static_cast<float>(0.5 + 0.45 * std::sin(6.28 * u));
            features[meanColorFeatureIndex + 1] =
                static_cast<float>(0.5 + 0.45 * std::cos(6.28 * v));
            features[meanColorFeatureIndex + 2] =
                static_cast<float>(0.5 + 0.45 * std::sin(6.28 * (u + v) + 1));
            info->setFeatures(std::move(features));
            row.push_back(info);
        }
        map.places.push_back(std::move(row));
    }
    return map;
}

// Cuts a centred window and reports its top-left cell through offset, which is pure output. The
// cells are the global map's own records, not copies of them. The global map must not be empty,
// because its size is the divisor of the wrap.
Map windowOf(const Map& global, long long columns, long long rows, GridPosition& offset) {
    // One whole map size is added so that the sums stay positive when the window is wider than the
    // map; % keeps the sign of a negative number and would give a bad index. For 180 columns and a
    // window of 59, offset.x is 90 - 29 + 180 = 241, which wraps to column 61, and the window's
    // middle cell lands on column 90.
    offset = {global.cols() / 2 - columns / 2 + global.cols(),
              global.rows() / 2 - rows / 2 + global.rows()};
    Map window;
    for (long long y = 0; y < rows; ++y) {
        Map::Row row;
        for (long long x = 0; x < columns; ++x)
            row.push_back(global.places[static_cast<std::size_t>((offset.y + y) % global.rows())]
                                       [static_cast<std::size_t>((offset.x + x) % global.cols())]);
        window.places.push_back(std::move(row));
    }
    return window;
}

// The map screen's views: the mini-map behind the map view in a shown viewport.
struct MapScene {
    // The order matters: the viewport is shown before the views are added, the host is set before
    // the map, and the bounds are taken from mapSize() once the map is in place.
    MapScene(UIViewport::Kind kind, QSize size)
        : viewport(kind), host(std::make_shared<BenchHost>(QSizeF(size))) {
        viewport.resize(size);
        viewport.show();
        if (!QTest::qWaitForWindowExposed(&viewport))
            std::fprintf(stderr, "the viewport was not shown\n");
        viewport.rootView()->setBackgroundColor(Qt::black);
        background = new UIView;
        viewport.rootView()->addSubview(background);
        mapView = new ColourMapView;
        viewport.rootView()->addSubview(mapView);
        mapView->setViewController(host);
        mapView->setBackgroundView(background);
        mapView->setAngle(25);
        mapView->limitAngle();
        mapView->setImageFetchSize(mapView->imageSize() * MapViewSettings::drawingScale());
        // Filled before windowOf reads it. The view already holds this same host, so it sees the
        // new map without being told. For 1440 x 900, windowFor gives 59 x 37 cells.
        host->global = colourGlobalMap(180, 140);
        const GridSize cells = windowFor(size.width(), size.height());
        GridPosition offset;
        mapView->setMap(windowOf(host->global, cells.width, cells.height, offset), offset);
        mapView->setBounds(QRectF(QPointF(0, 0), mapView->mapSize()));
        mapView->setOffset({0, 0});
        mapView->drawBackground();
        mapView->drawMap();
        // Holds back the measurements until the drawn map has arrived through the event loop. Only
        // the width is compared, and after the time limit the constructor carries on without a
        // message.
        waitFor([&] { return mapView->visibleMapSize().width == cells.width; });
    }

    // Tests the condition before each slice of event handling, so one that already holds costs
    // nothing. It gives up after 20 seconds and doesn't tell the caller which way it ended.
    template <class Condition>
    static void waitFor(Condition done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Pans and tilts over `frames` frames, painting each; frames per second.
    double frames(int count, const std::function<void(QPointF, double)>& place) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < count; ++i) {
            // t runs from 0 up to but not including 1. With 90 frames, frame 45 has t = 0.5: the
            // horizontal offset is back near 0, the vertical one is 100 and the angle peaks at
            // about 50.
            const double t = static_cast<double>(i) / count;
            place(QPointF(300 * std::sin(6.28 * t), 200 * t), 50 * std::abs(std::sin(3.14 * t)));
            // repaint() paints at once, whereas update() could merge several requests into one
            // paint and the count would no longer equal the frames painted.
            viewport.viewport()->repaint();
            QCoreApplication::processEvents();
        }
        // Nanoseconds become seconds here: 90 frames in 1.5 s give 60.
        return count / (static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }

    UIViewport viewport;
    std::shared_ptr<BenchHost> host;
    UIView* background = nullptr;
    ColourMapView* mapView = nullptr;
};

}  // namespace

void framesPerSecond() {
    const int count = 90;
    for (const UIViewport::Kind kind : {UIViewport::Kind::raster, UIViewport::Kind::openGL}) {
        // Without an OpenGL context this kind is skipped with a message, and the raster figures
        // still stand.
        if (kind == UIViewport::Kind::openGL && !UIViewport::openGLAvailable()) {
            std::printf("OpenGL viewport: no OpenGL context here\n");
            continue;
        }
        for (const QSize size : {QSize(1440, 900), QSize(1920, 1080)}) {
            MapScene scene(kind, size);
            MapView& map = *scene.mapView;
            std::vector<double> mapFps, plainFps;
            // Taken once before the sweeps, so the plain view shows the same picture in all its
            // runs.
            const QImage image = *map.backingImage();
            for (int run = 0; run < runs(); ++run) {
                mapFps.push_back(scene.frames(count, [&](QPointF offset, double angle) {
                    map.setAngle(angle);
                    map.limitAngle();
                    map.setOffset(offset);
                }));
            }
            // Without the mini-map: what the map view costs beyond it.
            std::vector<double> aloneFps;
            scene.background->setHidden(true);
            for (int run = 0; run < runs(); ++run) {
                aloneFps.push_back(scene.frames(count, [&](QPointF offset, double angle) {
                    map.setAngle(angle);
                    map.limitAngle();
                    map.setOffset(offset);
                }));
            }
            scene.background->setHidden(false);
            // The baseline: a plain view with an image of the same pixel size,
            // through the same transforms, without the mini-map.
            map.setHidden(true);
            scene.background->setHidden(true);
            auto* plain = new UIView;
            scene.viewport.rootView()->addSubview(plain);
            plain->setBounds(map.bounds());
            plain->setCenter(map.center());
            plain->layer()->setContents(image);
            for (int run = 0; run < runs(); ++run) {
                plainFps.push_back(scene.frames(count, [&](QPointF offset, double angle) {
                    map.setAngle(angle);
                    map.limitAngle();
                    map.setOffset(offset);
                    // Read after the map has been moved; copied earlier, the plain view would
                    // trail by one frame.
                    plain->setCenter(map.center());
                    plain->layer()->setTransform(map.layer()->transform());
                }));
            }
            // A ratio of 1 means the map view keeps up with the plain image, and 45 against 60 fps
            // prints 0.75. Megabytes are decimal here.
            std::printf(
                "frames %s %d x %d (%.0f MB image): map view %.1f fps, plain view %.1f fps,"
                " ratio %.2f (without the mini-map %.1f fps)\n",
                kind == UIViewport::Kind::raster ? "raster" : "OpenGL", size.width(), size.height(),
                static_cast<double>(image.sizeInBytes()) / 1e6, median(mapFps), median(plainFps),
                median(mapFps) / median(plainFps), median(aloneFps));
        }
    }
}

void presentationCost() {
    MapScene scene(UIViewport::Kind::raster, QSize(1920, 1080));
    MapView& map = *scene.mapView;
    std::vector<double> drawing, presenting;
    for (int run = 0; run < runs(); ++run) {
        QElapsedTimer timer;
        std::thread worker([&] {
            // Started inside the thread, so creating the thread isn't counted.
            timer.start();
            map.translateMapBy(1, 0);
            drawing.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        });
        // Joining first lets both threads use the timer and the vectors without a lock, and
        // ensures that the translation has returned before its presentation is timed.
        worker.join();
        // Only the queued presentation runs here, not a paint.
        timer.restart();
        // With no receiver named, this delivers the pending queued calls of all objects in this
        // thread and leaves other event types waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        presenting.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        // Handles what is left, paints included, outside the timing, so it doesn't spill into the
        // next run.
        QCoreApplication::processEvents();
    }
    std::printf("%-58s median %9.2f ms  (%zu runs)\n",
                "one-cell strip 1920 x 1080 on its thread (colour cells)", median(drawing),
                drawing.size());
    std::printf("%-58s median %9.2f ms  (%zu runs)\n", "  its presentation on the main thread",
                median(presenting), presenting.size());
}

// Reuses the finished scene and only changes angle and zoom. With zero or negative seconds it
// returns without handling further events.
void showForScreenshot(double seconds) {
    MapScene scene(UIViewport::defaultKind(), QSize(1440, 900));
    scene.viewport.setWindowTitle("Vorla map view bench");
    scene.mapView->setAngle(40);
    scene.mapView->limitAngle();
    scene.mapView->setZoom(1.1);
    QElapsedTimer timer;
    timer.start();
    std::printf("showing the tilted map for %.0f s\n", seconds);
    // Output to a pipe is usually held in a buffer, so a script waiting for this line would
    // otherwise not see it until later.
    std::fflush(stdout);
    while (timer.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace vorla::bench
