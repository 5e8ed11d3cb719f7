#include "platform/imagemanager/PHCachingImageManager.h"
#include "platform/imagemanager/internal/ThumbnailCache.h"

#include "ImageManagerFixture.h"
#include "TestSupport.h"

#include <QFile>

namespace vorla::test {
namespace {

class CachingImageManagerTest : public ImageManagerTest {
  protected:
    void SetUp() override {
        ImageManagerTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            const QString path = file(QString("p%1.jpg").arg(i));
            ASSERT_TRUE(writeJpeg(path, quadrantImage({640, 480})));
            sources_.push_back(photo(path, QString("id%1").arg(i)));
        }
        options_.resizeMode = PHImageRequestOptionsResizeMode::exact;
        options_.deliveryMode = PHImageRequestOptionsDeliveryMode::opportunistic;
        options_.synchronous = true;
        options_.networkAccessAllowed = true;
    }

    // A synchronous grid-cell request (203 x 203, aspect fill).
    QImage request(PHImageManager& manager, const ImageRequestSource& source,
                   QSize size = {203, 203}) {
        QImage result;
        int calls = 0;
        manager.requestImage(source, size, PHImageContentMode::aspectFill, options_,
                             [&](const QImage& image, const QVariantMap& info) {
                                 ++calls;
                                 EXPECT_TRUE(isFinal(info));
                                 result = image;
                             });
        EXPECT_EQ(calls, 1);
        return result;
    }

    void removeFiles() {
        for (const auto& source : sources_)
            ASSERT_TRUE(QFile::remove(source.path.displayString()));
    }

    QVector<ImageRequestSource> sources_;
    PHImageRequestOptions options_;
};

TEST_F(CachingImageManagerTest, CachedImagesAnswerMatchingRequestsWithoutTheFiles) {
    PHCachingImageManager manager(configuration());
    manager.startCachingImages(sources_, {203, 203}, PHImageContentMode::aspectFill, options_);
    ASSERT_TRUE(waitUntil([&] { return manager.cachingWorkCount() == 0; }));
    EXPECT_EQ(manager.cachedImageCount(), 3);
    removeFiles();
    for (const auto& source : sources_) {
        const QImage image = request(manager, source);
        EXPECT_EQ(image.size(), QSize(271, 203));
        EXPECT_TRUE(showsQuadrantsUpright(image));
    }
    // Another size is not what was cached (and the files are gone).
    EXPECT_TRUE(request(manager, sources_[0], {100, 100}).isNull());

    manager.stopCachingImages({sources_[1]}, {203, 203}, PHImageContentMode::aspectFill, options_);
    EXPECT_EQ(manager.cachedImageCount(), 2);
    EXPECT_TRUE(request(manager, sources_[1]).isNull());
    manager.stopCachingImagesForAllAssets();
    EXPECT_EQ(manager.cachedImageCount(), 0);
    EXPECT_TRUE(request(manager, sources_[0]).isNull());
}

TEST_F(CachingImageManagerTest, PreCachingStaysWithinTheBudgetAndStillWritesTheDiskCache) {
    const qint64 oneImage = 271 * 203 * 4;
    PHCachingImageManager manager(configuration(), 2 * oneImage + 100);
    manager.startCachingImages(sources_, {203, 203}, PHImageContentMode::aspectFill, options_);
    ASSERT_TRUE(waitUntil([&] { return manager.cachingWorkCount() == 0; }));
    EXPECT_EQ(manager.cachedImageCount(), 2);
    EXPECT_LE(manager.cachedBytes(), 2 * oneImage + 100);
    ThumbnailCache disk(configuration().thumbnailDirectory);
    for (const auto& source : sources_) {
        EXPECT_FALSE(
            disk.find(*ThumbnailCache::describe(source.path), ThumbnailSize::xLarge).isNull());
    }
    // A request keeps what it renders, pushing out the least recently used.
    const ImageRequestSource extra = photo(turnedJpeg(), "extra");
    EXPECT_FALSE(request(manager, extra).isNull());
    EXPECT_EQ(manager.cachedImageCount(), 2);
    ASSERT_TRUE(QFile::remove(turnedJpeg()));
    EXPECT_FALSE(request(manager, extra).isNull());
}

TEST_F(CachingImageManagerTest, DestroyingTheManagerDropsItsPendingWork) {
    QVector<ImageRequestSource> many;
    for (int i = 0; i < 40; ++i)
        many += sources_[i % 3];
    auto manager = std::make_unique<PHCachingImageManager>(configuration());
    manager->startCachingImages(many, {64, 64}, PHImageContentMode::aspectFit, options_);
    manager.reset();
    // The lanes that were running finish on their own with the manager gone;
    // the sanitizers watch them while the loop runs.
    EXPECT_FALSE(waitUntil([] { return false; }, 300));
}

}  // namespace
}  // namespace vorla::test
