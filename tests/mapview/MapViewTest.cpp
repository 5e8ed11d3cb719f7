// The map view on a shown viewport with a fake map screen: a tap through the
// tilted layer names the cell whose colour is under it, the scale adjustment
// keeps the picture, the animated reset ends in a normalization, the zoom
// observer keeps the zoom centre, translations and aborts, the mini-map's
// place, and drawings racing pans and drops on other threads.

#include "features/FeatureVector.h"
#include "mapview/MapView.h"
#include "model/ImageInfo.h"
#include "model/MapViewSettings.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/UIViewport.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "FrameContent.h"
#include "MapViewFixtures.h"
#include "TestSupport.h"

namespace vorla {
namespace {

using test::differingPixels;

class FakeHost : public MapViewHost {
  public:
    double viewHeight() const override { return height; }
    GridSize globalMapSize() const override {
        std::lock_guard lock(mutex);
        return {global.cols(), global.rows()};
    }
    Map globalMap() const override {
        std::lock_guard lock(mutex);
        return global;
    }
    QPointF viewCenter() const override { return centre; }
    double minimumZoom(double pitch) const override { return minimum(pitch); }
    double screenWidth() const override { return width; }
    double screenHeight() const override { return height; }
    void stopActivityIndicator() override { ++indicatorStops; }
    void setViewBackgroundColor(const QColor& colour) override { background = colour; }
    void normalizeMapView(bool redraw, bool reapply) override {
        normalizations.push_back({redraw, reapply});
    }

    mutable std::mutex mutex;
    Map global;  // guarded by mutex
    double width = 800;
    double height = 600;
    QPointF centre{400, 300};
    std::function<double(double)> minimum = [](double) { return 0.0; };
    int indicatorStops = 0;
    QColor background;
    std::vector<std::pair<bool, bool>> normalizations;
};

// Cells in their records' colours, drawn without the photo library; a test
// may hook each cell.
class ColourMapView : public MapView {
  public:
    std::optional<QImage> imageForCell(const MapDrawingSnapshot& snapshot, long long x, long long y,
                                       double) override {
        if (onCell)
            onCell();
        const auto info = snapshot.drawnRecord({x, y});
        if (!info)
            return std::nullopt;
        QImage image((snapshot.imageSize * snapshot.drawingScale).toSize(), QImage::Format_RGB32);
        image.fill(colourOf(*info));
        image.setDevicePixelRatio(snapshot.drawingScale);
        return image;
    }
    static QColor colourOf(const ImageInfo& info) {
        const QStringList parts = info.asset()->localIdentifier().split(',');
        return test::cellColour(parts[0].toLongLong(), parts[1].toLongLong());
    }

    std::function<void()> onCell;
};

Map colourGrid(long long columns, long long rows) {
    Map map;
    for (long long y = 0; y < rows; ++y) {
        Map::Row row;
        for (long long x = 0; x < columns; ++x) {
            auto data = std::make_shared<PHAssetData>();
            data->localIdentifier = QStringLiteral("%1,%2").arg(x).arg(y);
            row.push_back(std::make_shared<ImageInfo>(PHAsset(data), std::nullopt, std::nullopt));
        }
        map.places.push_back(std::move(row));
    }
    return map;
}

// The window of `columns` x `rows` at global (ox, oy) of a torus.
Map windowOf(const Map& global, long long ox, long long oy, long long columns, long long rows) {
    Map window;
    for (long long y = 0; y < rows; ++y) {
        Map::Row row;
        for (long long x = 0; x < columns; ++x)
            row.push_back(global.places[static_cast<std::size_t>((oy + y) % global.rows())]
                                       [static_cast<std::size_t>((ox + x) % global.cols())]);
        window.places.push_back(std::move(row));
    }
    return window;
}

// The mini-map's copies laid out in one image of `size`, as the map view
// kept it before its layers repeated the one copy.
QImage tiledMiniMap(const QImage& mini, QSize size) {
    QImage tiled(size, mini.format());
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            tiled.setPixel(x, y, mini.pixel(x % mini.width(), y % mini.height()));
    return tiled;
}

// A colour grid whose records' mean colours are their cells' own.
Map meanColouredGrid(long long columns, long long rows) {
    Map global = colourGrid(columns, rows);
    for (long long y = 0; y < rows; ++y) {
        for (long long x = 0; x < columns; ++x) {
            const QColor colour = test::cellColour(x, y);
            std::vector<float> features(featureVectorLength, 0.0f);
            features[meanColorFeatureIndex] = static_cast<float>(colour.redF());
            features[meanColorFeatureIndex + 1] = static_cast<float>(colour.greenF());
            features[meanColorFeatureIndex + 2] = static_cast<float>(colour.blueF());
            std::static_pointer_cast<ImageInfo>(
                global.places[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])
                ->setFeatures(std::move(features));
        }
    }
    return global;
}

class MapViewScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        viewport.resize(800, 600);
        viewport.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewport));
        root = viewport.rootView();
        root->setBackgroundColor(Qt::black);
        background = new UIView;
        root->addSubview(background);
        mapView = new ColourMapView;
        root->addSubview(mapView);
        mapView->setViewController(host);
        mapView->setBackgroundView(background);
        mapView->setAngle(25);
        mapView->limitAngle();
        mapView->setImageFetchSize(mapView->imageSize() * MapViewSettings::drawingScale());
    }

    // The map screen's sequence after a new global map: window, layout, drawing.
    void showWindow(const Map& global, GridPosition offset, long long columns, long long rows) {
        {
            std::lock_guard lock(host->mutex);
            host->global = global;
        }
        mapView->setMap(windowOf(global, offset.x, offset.y, columns, rows), offset);
        mapView->setBounds(QRectF(QPointF(0, 0), mapView->mapSize()));
        mapView->setOffset({0, 0});
        mapView->drawBackground();
        mapView->drawMap();
        ASSERT_TRUE(test::waitUntil([&] { return mapView->visibleMapSize().width == columns; }));
    }

    QImage render() { return viewport.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    UIViewport viewport{UIViewport::Kind::raster};
    UIView* root = nullptr;
    UIView* background = nullptr;
    ColourMapView* mapView = nullptr;
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
};

// Runs every block queued on the main queue so far: they run in order.
void drainMainQueue() {
    auto ran = std::make_shared<std::atomic<bool>>(false);
    DispatchQueue::main().async([ran] { *ran = true; });
    EXPECT_TRUE(test::waitUntil([&] { return ran->load(); }));
}

bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST_F(MapViewScreen, ATapThroughTheTiltedLayerNamesTheCellUnderIt) {
    const Map global = colourGrid(30, 22);
    mapView->setZoom(1);
    mapView->setAngle(40);
    mapView->limitAngle();
    showWindow(global, {3, 2}, 25, 19);
    mapView->setOffset({30, -20});
    const QImage screen = render();
    int compared = 0;
    for (int sy = 10; sy < 600; sy += 23) {
        for (int sx = 10; sx < 800; sx += 23) {
            const QPointF position = mapView->convertPointFromView(QPointF(sx, sy), nullptr);
            if (!std::isfinite(position.x()) || !std::isfinite(position.y()))
                continue;
            // Well inside a cell: 5 points from its edges.
            const double inCellX = std::fmod(position.x(), 42.0) - 1;
            const double inCellY = std::fmod(position.y(), 42.0) - 1;
            if (inCellX < 5 || inCellX > 35 || inCellY < 5 || inCellY > 35)
                continue;
            mapView->selectedPosition = position;
            const auto info = mapView->infoOfSelectedImage();
            if (!info)
                continue;
            ++compared;
            EXPECT_TRUE(near(screen.pixelColor(sx, sy), ColourMapView::colourOf(*info), 24))
                << sx << "," << sy << " shows " << screen.pixelColor(sx, sy).name().toStdString()
                << ", the tap names " << info->asset()->localIdentifier().toStdString();
        }
    }
    EXPECT_GT(compared, 150);
}

TEST_F(MapViewScreen, ScaleAdjustmentMovesNoMapPointOnScreen) {
    showWindow(colourGrid(12, 10), {0, 0}, 12, 10);
    mapView->setOffset({37, -21});
    const double zoom = mapView->zoom();
    const QPointF points[] = {{10, 10}, {250, 130}, {480, 400}, {21, 399}};
    std::vector<QPointF> before;
    for (const QPointF p : points)
        before.push_back(mapView->convertPointToView(p, nullptr));
    const QImage picture = render();
    mapView->adjustScale(2, zoom / 2);
    EXPECT_EQ(mapView->imageSize(), QSizeF(80, 80));
    EXPECT_EQ(mapView->border(), 4);
    EXPECT_EQ(mapView->backingImageScale(), 2);
    EXPECT_EQ(mapView->imageFetchSize(), QSizeF(160, 160));
    EXPECT_EQ(mapView->bounds().size(), mapView->backingImageSize() * 2);
    for (std::size_t i = 0; i < before.size(); ++i) {
        const QPointF after = mapView->convertPointToView(points[i] * 2, nullptr);
        EXPECT_NEAR(after.x(), before[i].x(), 1e-6);
        EXPECT_NEAR(after.y(), before[i].y(), 1e-6);
    }
    const QImage stretched = render();
    int differing = 0;
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7)
            differing += !near(picture.pixelColor(x, y), stretched.pixelColor(x, y), 8);
    EXPECT_LT(differing, 40);
}

TEST_F(MapViewScreen, AnimatedResetEndsInANormalization) {
    showWindow(colourGrid(12, 10), {0, 0}, 12, 10);
    host->minimum = [](double pitch) { return 84.0 / pitch; };  // 2 for a pitch of 42
    mapView->setOffset({55, 12});
    mapView->setAngle(7);
    mapView->limitAngle();
    mapView->setZoom(1.3);
    QElapsedTimer timer;
    timer.start();
    mapView->resetView(true, false, true);
    EXPECT_EQ(mapView->angle(), 25);
    EXPECT_EQ(mapView->zoom(), 2);
    EXPECT_EQ(mapView->offset(), QPointF(55, 12));
    EXPECT_TRUE(background->isHidden());
    // The model is set at once; what is drawn moves there over half a second.
    EXPECT_NE(mapView->presentationTransform(), mapView->layer()->transform());
    ASSERT_TRUE(test::waitUntil([&] { return !host->normalizations.empty(); }, 3000));
    EXPECT_GE(timer.elapsed(), 450);
    EXPECT_EQ(host->normalizations.front(), std::make_pair(false, true));
    EXPECT_FALSE(background->isHidden());
    EXPECT_EQ(mapView->presentationTransform(), mapView->layer()->transform());

    // Without normalizing the mini-map stays hidden; resetting the offset.
    mapView->resetView(false, true, false);
    EXPECT_EQ(mapView->offset(), QPointF(0, 0));
    drainMainQueue();
    EXPECT_EQ(host->normalizations.size(), 1u);
    EXPECT_TRUE(background->isHidden());
}

// The floor is the map screen's minimum zoom for the current cells, whichever
// way the zoom changes: the floored setter, the raise after a new map or
// screen size, and the reset.
TEST_F(MapViewScreen, EveryZoomChangeKeepsTheFloor) {
    const double pitch = mapView->imageSize().width() + mapView->border();
    const double infinite = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        double floor;  // for the current cells
        double before;
        std::function<void(MapView&)> change;
        double after;
    };
    const Row rows[] = {
        {"set below the floor", 2, 3, [](MapView& v) { v.setFlooredZoom(1.5); }, 2},
        {"set above it", 2, 3, [](MapView& v) { v.setFlooredZoom(2.5); }, 2.5},
        {"no limit", 0, 3, [](MapView& v) { v.setFlooredZoom(0.5); }, 0.5},
        // An empty map's floor is infinite; the observer's largest cell caps it.
        {"empty map", infinite, 3, [](MapView& v) { v.setFlooredZoom(1); }, 16},
        {"raised after a change", 2.2, 1.5, [](MapView& v) { EXPECT_TRUE(v.raiseZoomToFloor()); },
         2.2},
        {"already above", 2.2, 2.5, [](MapView& v) { EXPECT_FALSE(v.raiseZoomToFloor()); }, 2.5},
        {"reset to the initial zoom", 1, 3, [](MapView& v) { v.resetView(false, false, false); },
         2},
        {"reset stops at the floor", 3.5, 1.5, [](MapView& v) { v.resetView(false, false, false); },
         3.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host->minimum = [](double) { return 0.0; };
        mapView->setZoom(row.before);
        host->minimum = [floor = row.floor, pitch](double p) { return floor * pitch / p; };
        EXPECT_EQ(mapView->zoomFloor(), row.floor);
        row.change(*mapView);
        EXPECT_DOUBLE_EQ(mapView->zoom(), row.after);
    }
    // Without the map screen there is no floor.
    mapView->setViewController({});
    EXPECT_EQ(mapView->zoomFloor(), 0);
    mapView->setFlooredZoom(0.5);
    EXPECT_DOUBLE_EQ(mapView->zoom(), 0.5);
}

TEST_F(MapViewScreen, ZoomClampsAroundTheZoomCentreAndNotBeyondTheHorizon) {
    showWindow(colourGrid(12, 10), {0, 0}, 12, 10);
    const QPointF centre(120, 80);  // from the screen view's centre
    mapView->setZoomCenterInSuperview(centre);
    const QPointF screenPoint = host->centre + centre;
    const QPointF mapPoint = mapView->convertPointFromView(screenPoint, nullptr);
    mapView->isZooming = true;
    mapView->setZoom(20);
    EXPECT_EQ(mapView->zoom(), 16);  // 640 points wide at most
    QPointF now = mapView->convertPointToView(mapPoint, nullptr);
    EXPECT_NEAR(now.x(), screenPoint.x(), 1e-6);
    EXPECT_NEAR(now.y(), screenPoint.y(), 1e-6);
    mapView->setZoom(0.1);
    EXPECT_EQ(mapView->zoom(), 0.15625);
    now = mapView->convertPointToView(mapPoint, nullptr);
    EXPECT_NEAR(now.x(), screenPoint.x(), 1e-6);
    EXPECT_NEAR(now.y(), screenPoint.y(), 1e-6);

    // A zoom centre above the horizon: no map point to keep, the pan stays.
    mapView->setAngle(50);
    mapView->limitAngle();
    mapView->setZoomCenterInSuperview({0, -500});
    mapView->setZoom(0.5);
    const QPointF pan = mapView->offset();
    mapView->setZoom(0.3);
    mapView->isZooming = false;
    EXPECT_EQ(mapView->offset(), pan);
    EXPECT_TRUE(std::isfinite(pan.x()) && std::isfinite(pan.y()));
}

TEST_F(MapViewScreen, TranslationTakesTheShiftOffAndAbortsChangeNothing) {
    const Map global = colourGrid(20, 16);
    showWindow(global, {5, 5}, 10, 8);
    const QImage first = *mapView->backingImage();
    mapView->setOffset({100, -50});
    // The window moves so that the record at (x, y) is now at (x + 2, y - 1).
    mapView->setMap(windowOf(global, 3, 6, 10, 8), {3, 6});
    // A pan made while the strips are drawn is kept.
    bool panned = false;
    mapView->onCell = [&] {
        if (!panned)
            mapView->moveOffsetBy({7, 3});
        panned = true;
    };
    mapView->translateMapBy(2, -1);
    mapView->onCell = nullptr;
    EXPECT_EQ(mapView->offset(), QPointF(100 + 7 - 84, -50 + 3 + 42));
    ASSERT_TRUE(test::waitUntil([&] {
        return mapView->visibleMapOffestInGlobalMap() == GridPosition{3, 6};
    }));
    const QImage shifted = *mapView->backingImage();
    EXPECT_NE(shifted, first);

    // An abort keeps the old image, queues nothing and keeps the offset.
    const QPointF offset = mapView->offset();
    mapView->setMap(windowOf(global, 2, 6, 10, 8), {2, 6});
    mapView->onCell = [&] { mapView->abortImageFetching = true; };
    mapView->translateMapBy(1, 0);
    mapView->onCell = nullptr;
    EXPECT_EQ(mapView->offset(), offset);
    EXPECT_EQ(*mapView->backingImage(), shifted);
    drainMainQueue();
    EXPECT_EQ(mapView->visibleMapOffestInGlobalMap(), (GridPosition{3, 6}));
    mapView->abortImageFetching = false;
    // Likewise a full redraw.
    mapView->onCell = [&] { mapView->abortImageFetching = true; };
    mapView->drawMap();
    mapView->onCell = nullptr;
    mapView->abortImageFetching = false;
    EXPECT_EQ(*mapView->backingImage(), shifted);

    // A window too large for the backing-image limit is drawn at a lower
    // scale; its geometry in points stays.
    setBackingImagePixelLimit(420 * 336);
    mapView->dropBackingImage();
    mapView->translateMapBy(0, 0);
    setBackingImagePixelLimit(defaultBackingImagePixelLimit);
    ASSERT_TRUE(test::waitUntil([&] {
        return mapView->visibleMapOffestInGlobalMap() == GridPosition{2, 6};
    }));
    EXPECT_EQ(mapView->backingImage()->devicePixelRatio(), 1);
    EXPECT_EQ(mapView->backingImageSize(), QSizeF(420, 336));
    EXPECT_EQ(mapView->bounds().size(), QSizeF(420, 336));
}

TEST_F(MapViewScreen, TranslationsReuseTheReplacedImageButNeverOneStillHeld) {
    const Map global = colourGrid(20, 16);
    showWindow(global, {10, 5}, 10, 8);
    // Each translation after the first draws into the image the one before
    // replaced, once the layer has let go of it.
    std::vector<const uchar*> buffers{mapView->layer()->contents().constBits()};
    const auto translate = [&](long long column) {
        mapView->setMap(windowOf(global, column, 5, 10, 8), {column, 5});
        mapView->translateMapBy(1, 0);
        ASSERT_TRUE(test::waitUntil([&] {
            return mapView->visibleMapOffestInGlobalMap() == GridPosition{column, 5};
        }));
        buffers.push_back(mapView->layer()->contents().constBits());
    };
    for (long long column = 9; column >= 6; --column)
        translate(column);
    EXPECT_EQ(buffers[2], buffers[0]);
    EXPECT_EQ(buffers[3], buffers[1]);
    EXPECT_EQ(buffers[4], buffers[2]);
    const QImage translated = *mapView->backingImage();
    mapView->drawMap();
    EXPECT_EQ(*mapView->backingImage(), translated);

    // An image someone still holds keeps its pixels.
    const QImage held = *mapView->backingImage();
    const QImage picture = held.copy();
    for (long long column = 5; column >= 3; --column)
        translate(column);
    EXPECT_EQ(held, picture);
    mapView->dropBackingImage();
    EXPECT_FALSE(mapView->backingImage());
}

TEST_F(MapViewScreen, MiniMapAroundTheShownImageLooksAsInOnePiece) {
    // Mean colours for the mini-map: the cells' own.
    const Map global = meanColouredGrid(100, 40);
    mapView->setZoom(1);
    mapView->setAngle(40);
    mapView->limitAngle();
    showWindow(global, {8, 17}, 11, 9);  // narrower than the screen
    mapView->setOffset({30, -20});
    const QImage banded = render();
    EXPECT_TRUE(background->layer()->contents().isNull());
    // Nothing of it is drawn behind the image: hidden, the middle of the
    // screen shows the root's black.
    mapView->setHidden(true);
    EXPECT_EQ(render().pixel(400, 300), qRgb(0, 0, 0));
    mapView->setHidden(false);
    background->setHidden(true);
    EXPECT_NE(render(), banded);  // the mini-map shows around the image
    background->setHidden(false);
    // The very pixels of the mini-map drawn in one piece.
    for (UIView* band : background->subviews())
        band->setHidden(true);
    background->layer()->setContents(
        tiledMiniMap(drawMiniMap(global, true), background->bounds().size().toSize()));
    // Drawn row by row through the tilt, a band and the whole picture may
    // pick the neighbouring cell for a pixel on a cell's edge (nearest
    // filtering); a band out of place would differ over whole rows.
    const QImage onePiece = render();
    ASSERT_EQ(onePiece.size(), banded.size());
    EXPECT_LT(differingPixels(onePiece, banded), onePiece.width() / 2);

    // Smoothed, it stays in one piece (bands would show seams).
    MapViewSettings::setSmoothBackground(true);
    mapView->drawBackground();
    mapView->updateBackgroundTransform();
    MapViewSettings::setSmoothBackground(false);
    EXPECT_FALSE(background->layer()->contents().isNull());
    for (UIView* band : background->subviews())
        EXPECT_TRUE(band->isHidden());
    // Back to bands, sharing the new mini-map's pixels.
    mapView->drawBackground();
    EXPECT_TRUE(background->layer()->contents().isNull());
    EXPECT_EQ(render(), banded);
}

// The map view over its mini-map against the mini-map's copies laid out in
// one image (as it was kept before), shown in one piece or as bands sharing
// that image's pixels, in the same places: dark and light, smoothed or not,
// flat, tilted and steep, from several places of the torus.
TEST_F(MapViewScreen, MiniMapShowsThePixelsOfItsCopiesLaidOutInOneImage) {
    const Map global = meanColouredGrid(23, 17);
    struct Case {
        const char* name;
        bool dark;
        bool smooth;
        double zoom;
        double angle;
        GridPosition window;
        QPointF offset;
    };
    const Case cases[] = {
        {"dark, tilted", true, false, 1, 40, {8, 5}, {30, -20}},
        {"dark, steep, far pan", true, false, 0.6, 60, {21, 16}, {-250, 140}},
        {"dark, flat", true, false, 1, 0, {3, 2}, {-180, 90}},
        {"dark, smoothed", true, true, 1, 40, {8, 5}, {30, -20}},
        {"light, tilted", false, false, 1, 40, {0, 0}, {60, 40}},
        {"light, smoothed, steep", false, true, 0.6, 60, {12, 9}, {-40, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapViewSettings::setDarkMapMode(c.dark);
        MapViewSettings::setSmoothBackground(c.smooth);
        mapView->setZoom(c.zoom);
        mapView->setAngle(c.angle);
        mapView->limitAngle();
        showWindow(global, c.window, 11, 9);
        mapView->setOffset(c.offset);
        mapView->updateBackgroundTransform();
        const QImage repeated = render();
        // Banded exactly where it was: dark, unsmoothed, on the raster viewport.
        int bands = 0;
        for (UIView* band : background->subviews())
            bands += !band->isHidden();
        EXPECT_EQ(bands > 0, c.dark && !c.smooth);
        EXPECT_EQ(background->layer()->contents().isNull(), bands > 0);
        // One copy is all the mini-map holds.
        const QImage mini = bands > 0 ? background->subviews().front()->layer()->contents()
                                      : background->layer()->contents();
        EXPECT_EQ(mini.size(), QSize(23, 17));
        const QImage tiled = tiledMiniMap(mini, background->bounds().size().toSize());
        if (bands == 0) {
            background->layer()->setContents(tiled);
        } else {
            for (UIView* band : background->subviews())
                if (!band->isHidden())
                    band->layer()->setContents(tiled.copy(band->frame().toRect()));
        }
        const QImage laidOut = render();
        EXPECT_NE(laidOut.pixel(5, 5), laidOut.pixel(795, 595));  // not only one colour
        EXPECT_EQ(differingPixels(repeated, laidOut), 0);
    }
    MapViewSettings::setDarkMapMode(true);
    MapViewSettings::setSmoothBackground(false);
}

TEST_F(MapViewScreen, MiniMapPlacedUnderTheWindow) {
    showWindow(colourGrid(100, 40), {8, 17}, 59, 37);
    EXPECT_EQ(mapView->backgroundMapOffset(), QPointF(13, -15));
    EXPECT_FALSE(background->isHidden());
    EXPECT_EQ(background->bounds().size(), QSizeF(1101, 1081));
    EXPECT_EQ(background->center(), mapView->center());
    // Empty global map: no mini-map, the offset stays.
    {
        std::lock_guard lock(host->mutex);
        host->global = Map();
    }
    mapView->drawBackground();
    mapView->updateBackgroundTransform();
    EXPECT_TRUE(background->layer()->contents().isNull());
    EXPECT_EQ(mapView->backgroundMapOffset(), QPointF(13, -15));
    // Without the map screen a tap selects nothing.
    mapView->setViewController({});
    mapView->selectedPosition = {10, 10};
    EXPECT_EQ(mapView->infoOfSelectedImage(), nullptr);
    mapView->resetView(true, true, false);
    drainMainQueue();
    EXPECT_TRUE(host->normalizations.empty());
}

TEST_F(MapViewScreen, DrawingsOnWorkersRacePansZoomsAndDrops) {
    const Map global = colourGrid(24, 20);
    showWindow(global, {0, 0}, 14, 12);
    std::atomic<bool> done{false};
    std::thread normalizing([&] {
        for (int step = 0; step < 30; ++step) {
            const long long dx = step % 3 - 1;
            const long long dy = (step / 3) % 3 - 1;
            mapView->setMap(windowOf(global, 24 + step, 20 + step, 14, 12), {step, step});
            mapView->translateMapBy(dx, dy);
            mapView->setZoom(1.5 + 0.01 * step);  // the map building assigns the zoom too
            (void)mapView->cellShift();
        }
        done = true;
    });
    int step = 0;
    while (!done.load()) {
        mapView->moveOffsetBy({0.5, -0.25});
        mapView->isZooming = true;
        mapView->setZoomCenterInSuperview({double(step % 50), 10});
        mapView->setZoom(1.6);
        mapView->isZooming = false;
        if (++step % 7 == 0)
            mapView->dropBackingImage();
        QCoreApplication::processEvents();
    }
    normalizing.join();
    drainMainQueue();
    EXPECT_TRUE(std::isfinite(mapView->offset().x()));
    EXPECT_EQ(mapView->imageSize(), QSizeF(40, 40));
}

}  // namespace
}  // namespace vorla
