// Drawing the view-map window and the mini-map into images: which cells a
// shifted redraw draws and that it matches a full redraw pixel for pixel,
// aborts, hidden filler copies, the direct requests with their retries, the
// caches' bypass, the backing-image limit and the mini-map's colours.

#include "mapview/MapDrawing.h"
#include "model/AppDelegate.h"
#include "model/MapViewSettings.h"
#include "platform/imagemanager/FakeRemoteOriginalsProvider.h"
#include "platform/imagemanager/PHImageManager.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <vector>

#include "MapViewFixtures.h"

namespace vorla {
namespace {

// Records of a global grid, each with its own colour; the cell source paints
// a solid image of the record's colour and notes the cells it was asked for.
struct ColourGrid {
    explicit ColourGrid(GridSize size) : size(size) {
        for (long long y = 0; y < size.height; ++y) {
            Map::Row row;
            for (long long x = 0; x < size.width; ++x) {
                auto data = std::make_shared<PHAssetData>();
                data->localIdentifier = QStringLiteral("%1,%2").arg(x).arg(y);
                auto info = std::make_shared<ImageInfo>(PHAsset(data), std::nullopt, std::nullopt);
                colours[info.get()] = test::cellColour(x, y);
                row.push_back(info);
            }
            global.places.push_back(std::move(row));
        }
    }

    // The window of `width` x `height` cells whose top-left is global (ox, oy).
    MapDrawingSnapshot window(long long ox, long long oy, long long width, long long height) const {
        auto map = std::make_shared<Map>();
        for (long long y = 0; y < height; ++y) {
            Map::Row row;
            for (long long x = 0; x < width; ++x)
                row.push_back(global.places[static_cast<std::size_t>((oy + y) % size.height)]
                                           [static_cast<std::size_t>((ox + x) % size.width)]);
            map->places.push_back(std::move(row));
        }
        MapDrawingSnapshot snapshot;
        snapshot.map = map;
        snapshot.mapOffsetInGlobalMap = {ox, oy};
        snapshot.imageSize = QSizeF(40, 40);
        snapshot.border = 2;
        snapshot.imageFetchSize = QSizeF(80, 80);
        snapshot.drawingScale = 2;
        snapshot.darkMapMode = true;
        return snapshot;
    }

    CellImageSource source(const MapDrawingSnapshot& snapshot) {
        return [this, &snapshot](GridPosition cell, double) -> std::optional<QImage> {
            requested.push_back(cell);
            const auto info = snapshot.drawnRecord(cell);
            if (!info || !colours.count(info.get()))
                return std::nullopt;
            QImage image(80, 80, QImage::Format_RGB32);
            image.fill(colours.at(info.get()));
            image.setDevicePixelRatio(2);
            return image;
        };
    }

    GridSize size;
    Map global;
    std::map<const ImageInfo*, QColor> colours;
    std::vector<GridPosition> requested;
};

TEST(MapDrawing, ShiftedRedrawDrawsTheStripsAndMatchesAFullRedraw) {
    ColourGrid grid({20, 20});
    const std::atomic<bool> keepGoing{false};
    const MapDrawingSnapshot before = grid.window(5, 5, 10, 8);
    const auto old = drawMapImage(before, keepGoing, grid.source(before));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->size, QSizeF(420, 336));
    EXPECT_EQ(old->image.size(), QSize(840, 672));
    EXPECT_EQ(grid.requested.size(), 80u);

    // The window moved so that the record at (x, y) is now at (x + 2, y - 1).
    const MapDrawingSnapshot after = grid.window(3, 6, 10, 8);
    grid.requested.clear();
    const auto shifted =
        drawShiftedMapImage(after, old->image, old->size, 2, -1, keepGoing, grid.source(after));
    ASSERT_TRUE(shifted);
    std::vector<GridPosition> expected;
    for (long long x = 0; x < 10; ++x)
        expected.push_back({x, 7});
    for (long long y = 0; y < 7; ++y)
        for (long long x = 0; x < 2; ++x)
            expected.push_back({x, y});
    EXPECT_EQ(grid.requested, expected);

    const auto full = drawMapImage(after, keepGoing, grid.source(after));
    ASSERT_TRUE(full);
    EXPECT_EQ(shifted->image, full->image);
    EXPECT_EQ(shifted->image.pixel(1 * 2 + 2, 1 * 2 + 2), test::cellColour(3, 6).rgb());

    // No shift copies the old image and draws nothing; a shift past the
    // window draws everything.
    grid.requested.clear();
    const auto same =
        drawShiftedMapImage(before, old->image, old->size, 0, 0, keepGoing, grid.source(before));
    ASSERT_TRUE(same);
    EXPECT_TRUE(grid.requested.empty());
    EXPECT_EQ(same->image, old->image);
    grid.requested.clear();
    ASSERT_TRUE(
        drawShiftedMapImage(after, old->image, old->size, 15, 0, keepGoing, grid.source(after)));
    EXPECT_EQ(grid.requested.size(), 80u);
    // Without a previous image the whole window is drawn.
    grid.requested.clear();
    ASSERT_TRUE(drawShiftedMapImage(after, QImage(), {}, 1, 1, keepGoing, grid.source(after)));
    EXPECT_EQ(grid.requested.size(), 80u);
}

TEST(MapDrawing, ADrawingReusesASpareNobodyElseHoldsAndMatchesAFreshOne) {
    ColourGrid grid({20, 20});
    const std::atomic<bool> keepGoing{false};
    for (const bool dark : {true, false}) {
        for (const auto& [dx, dy] : std::vector<std::pair<long long, long long>>{
                 {2, -1}, {-3, 2}, {0, 0}, {15, 0}, {0, -9}, {-1, 7}}) {
            SCOPED_TRACE(testing::Message() << "dark " << dark << " shift " << dx << ", " << dy);
            MapDrawingSnapshot before = grid.window(5, 5, 10, 8);
            // The record at (x, y) is now at (x + dx, y + dy).
            MapDrawingSnapshot after = grid.window((25 - dx) % 20, (25 - dy) % 20, 10, 8);
            before.darkMapMode = after.darkMapMode = dark;
            const auto old = drawMapImage(before, keepGoing, grid.source(before));
            ASSERT_TRUE(old);
            // The spare still shows another picture; every pixel is drawn anew.
            MapDrawingSnapshot other = grid.window(11, 2, 10, 8);
            other.darkMapMode = dark;
            QImage spare = drawMapImage(other, keepGoing, grid.source(other))->image;
            const uchar* buffer = spare.constBits();
            const auto shifted = drawShiftedMapImage(after, old->image, old->size, dx, dy,
                                                     keepGoing, grid.source(after), &spare);
            ASSERT_TRUE(shifted);
            EXPECT_TRUE(spare.isNull());
            EXPECT_EQ(shifted->image.constBits(), buffer);
            const auto full = drawMapImage(after, keepGoing, grid.source(after));
            ASSERT_TRUE(full);
            EXPECT_EQ(shifted->image, full->image);
            // A full redraw into a spare clears it first.
            spare = shifted->image;
            const auto again = drawMapImage(before, keepGoing, grid.source(before), &spare);
            ASSERT_TRUE(again);
            EXPECT_EQ(again->image, old->image);
        }
    }
}

TEST(MapDrawing, ASpareHeldElsewhereOrOfAnotherSizeIsNeverDrawnInto) {
    ColourGrid grid({20, 20});
    const std::atomic<bool> keepGoing{false};
    const MapDrawingSnapshot before = grid.window(5, 5, 10, 8);
    const MapDrawingSnapshot after = grid.window(3, 6, 10, 8);
    const auto old = drawMapImage(before, keepGoing, grid.source(before));
    ASSERT_TRUE(old);
    // Still on screen (the layer holds a copy): left as it is.
    QImage spare = drawMapImage(after, keepGoing, grid.source(after))->image;
    const QImage shown = spare;
    const QImage picture = shown.copy();
    const auto shifted = drawShiftedMapImage(after, old->image, old->size, 2, -1, keepGoing,
                                             grid.source(after), &spare);
    ASSERT_TRUE(shifted);
    EXPECT_TRUE(spare.isNull());
    EXPECT_EQ(shown, picture);
    EXPECT_NE(shifted->image.constBits(), shown.constBits());
    EXPECT_EQ(shifted->image, picture);
    // Another size or format: let go, a new image drawn.
    for (const QImage& wrong : {QImage(840, 671, QImage::Format_RGB32),
                                QImage(840, 672, QImage::Format_ARGB32_Premultiplied)}) {
        spare = wrong.copy();
        const auto drawn = drawMapImage(before, keepGoing, grid.source(before), &spare);
        ASSERT_TRUE(drawn);
        EXPECT_TRUE(spare.isNull());
        EXPECT_EQ(drawn->image, old->image);
    }
    // An aborted drawing leaves its context for the next one.
    const std::atomic<bool> abort{true};
    spare = QImage();
    EXPECT_FALSE(drawMapImage(before, abort, grid.source(before), &spare));
    EXPECT_EQ(spare.size(), QSize(840, 672));
}

TEST(MapDrawing, AbortStopsBeforeTheNextCell) {
    ColourGrid grid({6, 6});
    std::atomic<bool> abort{false};
    const MapDrawingSnapshot snapshot = grid.window(0, 0, 6, 6);
    const CellImageSource colour = grid.source(snapshot);
    int drawn = 0;
    const CellImageSource stopping = [&](GridPosition cell, double scale) {
        if (++drawn == 5)
            abort = true;
        return colour(cell, scale);
    };
    EXPECT_FALSE(drawMapImage(snapshot, abort, stopping));
    EXPECT_EQ(drawn, 5);
    EXPECT_FALSE(drawShiftedMapImage(snapshot, QImage(), {}, 0, 0, abort, stopping));
    EXPECT_EQ(drawn, 5);
}

TEST(MapDrawing, GreyForMissingThumbnailsAndHiddenFillerCopies) {
    ColourGrid grid({3, 1});
    MapDrawingSnapshot snapshot = grid.window(0, 0, 3, 1);
    // Cell 1 has no thumbnail; cell 2 is a filler copy without one.
    grid.colours.erase(snapshot.imageRecord({1, 0}).get());
    auto copy = snapshot.imageRecord({2, 0});
    copy->setCloneOfLocalIdentifier(copy->asset()->localIdentifier());
    grid.colours.erase(copy.get());
    const std::atomic<bool> keepGoing{false};
    for (const bool fillHoles : {true, false}) {
        for (const bool dark : {true, false}) {
            SCOPED_TRACE(testing::Message() << "fillHoles " << fillHoles << " dark " << dark);
            snapshot.fillHoles = fillHoles;
            snapshot.darkMapMode = dark;
            const auto drawn = drawMapImage(snapshot, keepGoing, grid.source(snapshot));
            ASSERT_TRUE(drawn);
            const QImage& image = drawn->image;
            EXPECT_EQ(image.format(),
                      dark ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(image.pixel(0, 0), dark ? qRgb(0, 0, 0) : 0u);  // the border
            EXPECT_EQ(image.pixel(40, 40), test::cellColour(0, 0).rgb());
            EXPECT_EQ(image.pixel(84 + 40, 40), missingThumbnailGrey);
            const QRgb unpainted = dark ? qRgb(0, 0, 0) : 0u;
            EXPECT_EQ(image.pixel(168 + 40, 40), fillHoles ? missingThumbnailGrey : unpainted);
        }
    }
}

TEST(MapDrawing, TheLimitHalvesTheScaleAndKeepsThePoints) {
    ColourGrid grid({10, 10});
    const MapDrawingSnapshot snapshot = grid.window(0, 0, 10, 10);  // 420 x 420 points
    const std::atomic<bool> keepGoing{false};
    setBackingImagePixelLimit(420 * 420);  // fits at scale 1, not 2
    const auto halved = drawMapImage(snapshot, keepGoing, grid.source(snapshot));
    setBackingImagePixelLimit(100 * 100);
    const auto quartered = drawMapImage(snapshot, keepGoing, grid.source(snapshot));
    setBackingImagePixelLimit(defaultBackingImagePixelLimit);
    ASSERT_TRUE(halved);
    EXPECT_EQ(halved->image.size(), QSize(420, 420));
    EXPECT_EQ(halved->image.devicePixelRatio(), 1);
    EXPECT_EQ(halved->size, QSizeF(420, 420));
    EXPECT_EQ(halved->image.pixel(20, 20), test::cellColour(0, 0).rgb());
    ASSERT_TRUE(quartered);
    EXPECT_EQ(quartered->image.devicePixelRatio(), 0.125);
    EXPECT_EQ(quartered->size, QSizeF(420, 420));
    EXPECT_EQ(backingImageScaleFor(QSizeF(3234, 1806), 2), 2);
    EXPECT_EQ(backingImageScaleFor(QSizeF(6000, 4000), 2), 1);  // 96 megapixels at 2

    // No context (an empty window) is no image.
    const MapDrawingSnapshot empty = grid.window(0, 0, 0, 0);
    EXPECT_FALSE(drawMapImage(empty, keepGoing, grid.source(empty)));
}

TEST(MapDrawing, MiniMapShowsClampedMeanColoursOnce) {
    // 2 x 2: red, a colour out of range with NaN, a filler copy, a short vector.
    QTemporaryDir dir;
    auto red = test::photoRecord(dir, "r.jpg", {8, 8}, Qt::red);
    auto odd = test::photoRecord(dir, "o.jpg", {8, 8}, Qt::red);
    std::vector<float> damaged(featureVectorLength, 0.0f);
    damaged[meanColorFeatureIndex] = 7.0f;
    damaged[meanColorFeatureIndex + 1] = -2.0f;
    damaged[meanColorFeatureIndex + 2] = std::numeric_limits<float>::quiet_NaN();
    odd->setFeatures(damaged);
    auto copy = red->clone();
    auto shortVector = test::photoRecord(dir, "s.jpg", {8, 8}, Qt::blue);
    shortVector->setFeatures(std::vector<float>(10, 1.0f));
    Map global;
    global.places = {{red, odd}, {copy, shortVector}};
    for (const bool opaque : {true, false}) {
        const QImage mini = drawMiniMap(global, opaque);
        // One copy: the map view repeats it (its layer draws the copies).
        ASSERT_EQ(mini.size(), QSize(2, 2));
        EXPECT_EQ(mini.format(),
                  opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(mini.devicePixelRatio(), 1);
        EXPECT_EQ(mini.pixel(0, 0), qRgb(255, 0, 0));
        EXPECT_EQ(mini.pixel(1, 0), qRgb(255, 0, 0));  // 7 -> 1, -2 -> 0, NaN -> 0
        EXPECT_EQ(mini.pixel(0, 1), qRgb(255, 0, 0));  // the filler copy shows its colour
        EXPECT_EQ(mini.pixel(1, 1), opaque ? qRgb(0, 0, 0) : 0u);
    }
    EXPECT_TRUE(drawMiniMap(Map(), true).isNull());
}

class CellThumbnails : public ::testing::Test {
  protected:
    void SetUp() override {
        MapViewSettings::applyDrawingScaleLimits();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { PHImageManager::setDefaultRemoteOriginalsProvider(nullptr); }

    MapDrawingSnapshot windowOf(std::shared_ptr<ImageInfo> record, double width) {
        auto map = std::make_shared<Map>();
        map->places = {{std::move(record)}};
        MapDrawingSnapshot snapshot;
        snapshot.map = map;
        snapshot.imageSize = QSizeF(width, width);
        snapshot.border = 2;
        snapshot.imageFetchSize = snapshot.imageSize * 2;
        return snapshot;
    }

    QTemporaryDir dir;
    AppDelegate delegate;
};

TEST_F(CellThumbnails, DirectRequestsAndTheCacheBypass) {
    auto record = test::photoRecord(dir, "wide.jpg", {400, 300}, Qt::green);
    MapDrawingSnapshot snapshot = windowOf(record, 40);
    snapshot.caches.emplace(40,
                            std::make_shared<ImageCacheLocalId>(10, delegate, QSizeF(40, 40), 2));
    snapshot.imageCacheEnabled = false;
    const auto direct = cellThumbnail(snapshot, {0, 0}, 1);
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->deviceIndependentSize(), QSizeF(40, 40));
    EXPECT_EQ(direct->size(), QSize(80, 80));
    EXPECT_GT(qGreen(direct->pixel(40, 40)), 200);
    EXPECT_EQ(snapshot.caches.at(40)->count(), 0);

    snapshot.imageCacheEnabled = true;
    ASSERT_TRUE(cellThumbnail(snapshot, {0, 0}, 1));
    EXPECT_EQ(snapshot.caches.at(40)->count(), 1);

    // An asset of unknown pixel size counts as square.
    auto unknown = test::fileRecord(record->asset()->filePath().displayString(), 0, 0);
    const auto square = cellThumbnail(windowOf(unknown, 40), {0, 0}, 1);
    ASSERT_TRUE(square);
    EXPECT_EQ(square->deviceIndependentSize(), QSizeF(40, 40));
    // Outside the window, no asset, a hidden filler copy: nothing.
    EXPECT_FALSE(cellThumbnail(snapshot, {1, 0}, 1));
    EXPECT_FALSE(cellThumbnail(windowOf(std::make_shared<ImageInfo>(), 40), {0, 0}, 1));
    MapDrawingSnapshot hidden = windowOf(record->clone(), 40);
    hidden.fillHoles = false;
    EXPECT_FALSE(cellThumbnail(hidden, {0, 0}, 1));
}

TEST_F(CellThumbnails, ErrorsAreRetriedAtHalfTheScaleDownTo20Points) {
    auto cloud = std::make_shared<FakeRemoteOriginalsProvider>();
    cloud->setSteps(1);
    cloud->failAtStep(1);
    PHImageManager::setDefaultRemoteOriginalsProvider(cloud);
    struct Row {
        double width;
        int fetches;  // the first request and its retries
    };
    for (const Row row : {Row{40, 2}, Row{80, 3}, Row{20, 1}}) {
        SCOPED_TRACE(row.width);
        const int before = cloud->fetchCount();
        auto record = test::photoRecord(dir, QStringLiteral("cloud%1.jpg").arg(row.width),
                                        {400, 300}, Qt::blue);
        EXPECT_FALSE(cellThumbnail(windowOf(record, row.width), {0, 0}, 1));
        EXPECT_EQ(cloud->fetchCount() - before, row.fetches);
    }
}

TEST_F(CellThumbnails, ARetryThatHitsANarrowerCacheCoversTheCell) {
    // The 20-point cache holds the asset's thumbnail from when its original
    // was at hand; now the original is in the cloud and cannot be fetched.
    auto cached = test::photoRecord(dir, "cached.jpg", {400, 300}, Qt::yellow);
    auto narrow = std::make_shared<ImageCacheLocalId>(10, delegate, QSizeF(20, 20), 2);
    ASSERT_TRUE(narrow->imageFor(*cached));
    auto data = std::make_shared<PHAssetData>(cached->asset()->data());
    test::photoRecord(dir, "moved.jpg", {400, 300}, Qt::blue);
    data->filePath = dir.filePath("moved.jpg");  // no thumbnail of this file yet
    auto record = std::make_shared<ImageInfo>(PHAsset(data), std::nullopt, std::nullopt);
    MapDrawingSnapshot snapshot = windowOf(record, 40);
    snapshot.caches.emplace(20, narrow);
    auto cloud = std::make_shared<FakeRemoteOriginalsProvider>();
    cloud->failAtStep(0);
    PHImageManager::setDefaultRemoteOriginalsProvider(cloud);
    const auto image = cellThumbnail(snapshot, {0, 0}, 1);
    EXPECT_EQ(cloud->fetchCount(), 1);  // the 40-point request failed, the retry was a hit
    ASSERT_TRUE(image);
    EXPECT_EQ(image->deviceIndependentSize(), QSizeF(40, 40));
    EXPECT_EQ(image->size(), QSize(80, 80));
    EXPECT_GT(qRed(image->pixel(79, 79)), 200);  // the cached yellow, not the blue file
    EXPECT_GT(qGreen(image->pixel(0, 0)), 200);
}

}  // namespace
}  // namespace vorla
