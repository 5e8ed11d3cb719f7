#include "platform/imagemanager/internal/ImageManagerEngine.h"
#include "platform/imagemanager/internal/ImageMemoryCache.h"
#include "platform/imagemanager/internal/ImageRequestRenderer.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

QImage imageOfBytes(int kib) {
    // 256 pixels of 4 bytes make one KiB per row.
    QImage image(256, kib, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
}

TEST(ImageMemoryCache, FillingPastTheBudgetEvictsTheLeastRecentlyUsed) {
    ImageMemoryCache cache(3 * 1024);
    cache.insert("a", imageOfBytes(1));
    cache.insert("b", imageOfBytes(1));
    cache.insert("c", imageOfBytes(1));
    EXPECT_FALSE(cache.find("a").isNull());  // a becomes the most recent
    cache.insert("d", imageOfBytes(1));
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_TRUE(cache.contains("c"));
    EXPECT_TRUE(cache.contains("d"));
    EXPECT_EQ(cache.usedBytes(), 3 * 1024);

    // One large image pushes out as many as it needs, oldest first.
    cache.insert("big", imageOfBytes(2));
    EXPECT_EQ(cache.count(), 2);
    EXPECT_TRUE(cache.contains("d"));
    EXPECT_TRUE(cache.contains("big"));
    // Larger than the whole budget: not kept, nothing evicted.
    cache.insert("huge", imageOfBytes(4));
    EXPECT_FALSE(cache.contains("huge"));
    EXPECT_EQ(cache.count(), 2);
    // Replacing an entry counts its bytes once.
    cache.insert("d", imageOfBytes(1));
    EXPECT_EQ(cache.usedBytes(), 3 * 1024);
}

TEST(ImageMemoryCache, InsertIfRoomNeverEvicts) {
    ImageMemoryCache cache(2 * 1024);
    EXPECT_TRUE(cache.insertIfRoom("a", imageOfBytes(1)));
    EXPECT_TRUE(cache.insertIfRoom("b", imageOfBytes(1)));
    EXPECT_FALSE(cache.insertIfRoom("c", imageOfBytes(1)));
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_TRUE(cache.contains("b"));
    cache.remove("a");
    EXPECT_TRUE(cache.insertIfRoom("c", imageOfBytes(1)));
    cache.clear();
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.usedBytes(), 0);
}

// A memory key names the photo, its file and the rendering; a "%" in the
// identifier or the path is text like any other, so no two requests share
// a key.
TEST(ImageMemoryCache, KeysKeepIdentifiersAndPathsAsTheyStand) {
    ImageRequestSource source;
    source.localIdentifier = QStringLiteral("ID%1");
    source.path = FilePath::fromBytes("/photos/100%1 %3.jpg");
    ImageRenderSpec spec;
    spec.targetSize = QSize(200, 100);
    spec.contentMode = PHImageContentMode::aspectFill;
    spec.resizeMode = PHImageRequestOptionsResizeMode::exact;
    const QString key = ImageManagerEngine::memoryKey(source, spec);
    EXPECT_TRUE(key.startsWith(QStringLiteral("ID%1\n/photos/100%1 %3.jpg\n200x100/")))
        << qPrintable(key);
    ImageRenderSpec other = spec;
    other.targetSize = QSize(100, 200);
    ImageRequestSource otherSource = source;
    otherSource.path = FilePath::fromBytes("/photos/100%2 %3.jpg");
    ImageRenderSpec otherMode = spec;
    otherMode.resizeMode = PHImageRequestOptionsResizeMode::fast;
    const QSet<QString> keys = {key, ImageManagerEngine::memoryKey(source, other),
                                ImageManagerEngine::memoryKey(otherSource, spec),
                                ImageManagerEngine::memoryKey(source, otherMode)};
    EXPECT_EQ(keys.size(), 4);
}

}  // namespace
}  // namespace vorla
