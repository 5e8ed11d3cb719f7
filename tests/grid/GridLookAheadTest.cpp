// The grid's look-ahead: which items it renders and keeps for a scroll
// (tables at the ends, jumps and turns), and, over generated photographs,
// that what it renders ahead is what the cells would have got and that what
// the scroll left behind goes from memory.
#include "grid/GridLookAhead.h"
#include "grid/GridThumbnails.h"

#include "TestSupport.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace vorla {
namespace {

using test::waitUntil;

TEST(GridLookAheadItems, VisibleAheadAndKeptItemsAtTheEndsAndInBetween) {
    struct Row {
        const char* what;
        double top, height, rowHeight;
        qsizetype columns, count;
        ItemRange visible;
    };
    const Row visibleRows[] = {
        {"top rows", 0, 250, 100, 4, 100, {0, 12}},
        {"above the content (an inset)", -60, 250, 100, 4, 100, {0, 8}},
        {"a partial last row", 2350, 250, 100, 4, 98, {92, 98}},
        {"past the end", 9000, 250, 100, 4, 98, {}},
        {"no row height", 0, 250, 0, 4, 98, {}},
        {"no columns", 0, 250, 100, 0, 98, {}},
        {"no photos", 0, 250, 100, 4, 0, {}},
        {"no height", 100, 0, 100, 4, 98, {}},
    };
    for (const Row& row : visibleRows)
        EXPECT_EQ(visibleItems(row.top, row.height, row.rowHeight, row.columns, row.count),
                  row.visible)
            << row.what;

    struct Ahead {
        const char* what;
        ItemRange visible;
        ScrollDirection direction;
        qsizetype count;
        ItemRange ahead, kept;
    };
    // Four columns; a screen is the visible rows, whole.
    const Ahead aheadRows[] = {
        {"down from the top", {0, 12}, ScrollDirection::down, 100, {0, 24}, {0, 24}},
        {"down in the middle", {40, 52}, ScrollDirection::down, 100, {40, 64}, {28, 64}},
        {"down at the end", {88, 100}, ScrollDirection::down, 100, {88, 100}, {76, 100}},
        {"up in the middle", {40, 52}, ScrollDirection::up, 100, {28, 52}, {28, 64}},
        {"up at the top", {0, 12}, ScrollDirection::up, 100, {0, 12}, {0, 24}},
        {"standing still", {40, 52}, ScrollDirection::none, 100, {28, 64}, {28, 64}},
        {"a partial last row counts whole", {92, 98}, ScrollDirection::up, 98, {84, 98}, {84, 98}},
        {"nothing visible", {}, ScrollDirection::down, 100, {}, {}},
    };
    for (const Ahead& row : aheadRows) {
        EXPECT_EQ(lookAheadItems(row.visible, 4, row.direction, row.count), row.ahead) << row.what;
        EXPECT_EQ(keptItems(row.visible, 4, row.count), row.kept) << row.what;
    }
}

// Photographs of distinct colours in a folder of their own.
class GridLookAheadPhotos : public ::testing::Test {
  protected:
    QVector<PHAsset> photos(int count, int withFiles, QSize size = {64, 48}) {
        QVector<PHAsset> made;
        for (int i = 0; i < count; ++i) {
            auto data = std::make_shared<PHAssetData>();
            data->localIdentifier = QStringLiteral("photo-%1").arg(i);
            data->mediaType = PHAssetMediaType::image;
            if (i < withFiles) {
                const QString path = dir_.filePath(QStringLiteral("IMG_%1.JPG").arg(i));
                QImage image(size, QImage::Format_RGB32);
                image.fill(QColor::fromHsv((i * 37) % 360, 200, 120 + i % 100));
                EXPECT_TRUE(image.save(path, "JPG"));
                data->filePath = FilePath(path);
                data->pixelWidth = size.width();
                data->pixelHeight = size.height();
            }
            made << PHAsset(std::move(data));
        }
        return made;
    }

    // What a cell gets without any look-ahead.
    static QImage directly(const PHAsset& asset, const GridThumbnails& thumbnails) {
        QImage image;
        PHImageManager::defaultManager().requestImage(
            asset, thumbnails.fetchSize(), PHImageContentMode::aspectFill,
            thumbnails.fetchOptions(),
            [&image](const QImage& result, const QVariantMap&) { image = result; });
        return image;
    }

    QTemporaryDir dir_;
};

TEST_F(GridLookAheadPhotos, TheRowsAheadAreRenderedAndThoseLeftBehindGo) {
    // Photos of 2:1, whose aspect fill images are twice the fetch size.
    const QVector<PHAsset> assets = photos(60, 60, {64, 32});
    GridLookAhead lookAhead;
    PHImageRequestOptions options;
    options.resizeMode = PHImageRequestOptionsResizeMode::exact;
    options.synchronous = true;
    lookAhead.reset(assets, QSize(16, 16), PHImageContentMode::aspectFill, options);
    EXPECT_EQ(lookAhead.manager(), nullptr);

    // Two rows of four visible, scrolling down: those and two rows below.
    lookAhead.follow({0, 8}, 4, ScrollDirection::down);
    ASSERT_NE(lookAhead.manager(), nullptr);
    EXPECT_EQ(lookAhead.started(), (ItemRange{0, 16}));
    // The images in memory once the rendering is done.
    const auto cached = [&] {
        PHCachingImageManager* manager = lookAhead.manager();
        EXPECT_TRUE(waitUntil([&] { return manager->cachingWorkCount() == 0; }, 30000));
        return manager->cachedImageCount();
    };
    EXPECT_EQ(cached(), 16);

    // On down: the rows above the screen behind go, and the screen behind,
    // the screen and the screen ahead all stay in memory.
    lookAhead.follow({16, 24}, 4, ScrollDirection::down);
    EXPECT_EQ(lookAhead.started(), (ItemRange{8, 32}));
    EXPECT_EQ(cached(), 24);

    // Turning back up keeps what is near and adds the rows above.
    lookAhead.follow({12, 20}, 4, ScrollDirection::up);
    EXPECT_EQ(lookAhead.started(), (ItemRange{4, 28}));
    EXPECT_EQ(cached(), 24);

    // A jump lets go of everything before.
    lookAhead.follow({48, 56}, 4, ScrollDirection::down);
    EXPECT_EQ(lookAhead.started(), (ItemRange{48, 60}));
    EXPECT_EQ(cached(), 12);

    // Requests for other items fill the memory with what the look-ahead
    // never started; the next step sheds them and renders ahead, and the
    // rows ahead are answered from memory.
    for (int i = 0; i < 40; ++i)
        lookAhead.manager()->requestImage(assets[i], QSize(16, 16), PHImageContentMode::aspectFill,
                                          options, [](const QImage&, const QVariantMap&) {});
    EXPECT_GT(lookAhead.manager()->cachedImageCount(), 24);
    lookAhead.follow({52, 60}, 4, ScrollDirection::down);
    EXPECT_EQ(lookAhead.started(), (ItemRange{52, 60}));
    EXPECT_EQ(cached(), 8);
    for (int i = 52; i < 60; ++i) {
        ASSERT_TRUE(QFile::remove(assets[i].filePath().displayString()));
        bool answered = false;
        lookAhead.manager()->requestImage(
            assets[i], QSize(16, 16), PHImageContentMode::aspectFill, options,
            [&answered](const QImage& image, const QVariantMap&) { answered = !image.isNull(); });
        EXPECT_TRUE(answered) << i;
    }

    lookAhead.reset(assets, QSize(16, 16), PHImageContentMode::aspectFill, options);
    EXPECT_EQ(lookAhead.manager(), nullptr);
    EXPECT_TRUE(lookAhead.started().isEmpty());
}

TEST_F(GridLookAheadPhotos,
       ACellOfALargeCollectionGetsThePictureItWouldHaveGotWithoutLookingAhead) {
    // Too many to pre-cache; the first 40 have files, the rest none.
    const QVector<PHAsset> assets = photos(GridThumbnails::maxCachingImages + 1, 40);
    GridThumbnails thumbnails;
    thumbnails.setFetchSize(QSize(24, 24));
    thumbnails.setPhotos(assets, true, false);
    ASSERT_FALSE(thumbnails.isCaching());
    // Rows of ten, 100 points apart; two rows on screen, scrolled down.
    thumbnails.followScroll(QRectF(0, 0, 1000, 150), 100, 10);
    thumbnails.followScroll(QRectF(0, 10, 1000, 150), 100, 10);
    ASSERT_NE(thumbnails.lookAheadManager(), nullptr);
    PHCachingImageManager& manager = *thumbnails.lookAheadManager();
    EXPECT_TRUE(waitUntil([&] { return manager.cachingWorkCount() == 0; }, 30000));
    EXPECT_EQ(manager.cachedImageCount(), 40);
    // A photo without its file gets the picture of an image that cannot be
    // had, as a grid without a look-ahead gives it.
    GridThumbnails plain;
    plain.setFetchSize(thumbnails.fetchSize());
    std::vector<QImage> rendered;
    for (int i = 0; i < 45; ++i) {
        const QImage expected =
            i < 40 ? directly(assets[i], thumbnails) : plain.requestThumbnail(assets[i]);
        const QImage shown = thumbnails.requestThumbnail(assets[i]);
        ASSERT_FALSE(shown.isNull()) << i;
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
                  expected.convertToFormat(QImage::Format_ARGB32))
            << i;
        if (i < 40)
            rendered.push_back(shown.convertToFormat(QImage::Format_ARGB32));
    }
    ASSERT_NE(rendered[0],
              plain.requestThumbnail(assets[40]).convertToFormat(QImage::Format_ARGB32));
    // The cells ask the look-ahead's manager: without the files, what it
    // rendered still shows.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(QFile::remove(assets[i].filePath().displayString()));
        EXPECT_EQ(thumbnails.requestThumbnail(assets[i]).convertToFormat(QImage::Format_ARGB32),
                  rendered[static_cast<std::size_t>(i)])
            << i;
    }

    // A collection the grid pre-caches has no look-ahead of its own.
    thumbnails.setPhotos(assets.mid(0, 40), true, false);
    thumbnails.followScroll(QRectF(0, 20, 1000, 150), 100, 10);
    EXPECT_TRUE(thumbnails.isCaching());
    EXPECT_EQ(thumbnails.lookAheadManager(), nullptr);
}

}  // namespace
}  // namespace vorla
