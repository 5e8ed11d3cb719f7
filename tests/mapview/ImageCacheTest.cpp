// The per-width thumbnail caches on generated photo files through the real
// image manager: eviction order, priorities, failures, the set of caches, and
// lookups racing a clear.

#include "mapview/ImageCacheLocalId.h"
#include "model/AppDelegate.h"
#include "model/ImageInfo.h"
#include "model/MapViewSettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "MapViewFixtures.h"

namespace vorla {
namespace {

// Exercises a thumbnail cache with a fixed capacity, using small JPEG files written for each test.
// Entries are keyed by the asset's local identifier, and imageFor does both jobs: it answers from
// the cache, or fetches the image and inserts it, evicting when full. Each lookup of a record with
// an asset takes the next number from a counter, and a successful one leaves it as the entry's
// priority. The tests then read contains, count and priorityOf, which take no number themselves,
// to see what a run of lookups left behind.
class ImageCache : public ::testing::Test {
  protected:
    // A fatal assertion here keeps the test body from running, so no test writes photos into a
    // directory that could not be created.
    void SetUp() override {
        MapViewSettings::applyDrawingScaleLimits();
        ASSERT_TRUE(photos.isValid());
    }

    // The source is 4:3 while the caches ask for squares, so an exactly square result also shows
    // that the thumbnail was fitted to the requested size.
    std::shared_ptr<ImageInfo> photo(const QString& name, QColor colour = Qt::red) {
        return test::photoRecord(photos, name, {64, 48}, colour);
    }

    // Removed with its files on destruction. Members go in reverse order, so the delegate is
    // destroyed while the directory still exists.
    QTemporaryDir photos;
    AppDelegate delegate;
};

TEST_F(ImageCache, CapacityTwoEvictsTheLeastRecentlyUsed) {
    ImageCacheLocalId cache(2, delegate, QSizeF(40, 40), 2);
    const auto a = photo("a.jpg"), b = photo("b.jpg"), c = photo("c.jpg");
    // When C arrives the cache is full with A at 3 and B at 2, so B, the lowest, has to go
    // although it was inserted after A.
    for (const auto& record : {a, b, a, c})
        ASSERT_TRUE(cache.imageFor(*record));
    EXPECT_TRUE(cache.contains(a->asset()->localIdentifier()));
    EXPECT_FALSE(cache.contains(b->asset()->localIdentifier()));
    EXPECT_TRUE(cache.contains(c->asset()->localIdentifier()));
    EXPECT_EQ(cache.count(), 2);
    // A hit made A the most recent: priorities 1 (A), 2 (B), 3 (A again), 4 (C).
    EXPECT_EQ(cache.priorityOf(a->asset()->localIdentifier()), 3);
    EXPECT_EQ(cache.priorityOf(c->asset()->localIdentifier()), 4);
    // The next miss evicts A now, not C.
    ASSERT_TRUE(cache.imageFor(*b));
    EXPECT_FALSE(cache.contains(a->asset()->localIdentifier()));
    EXPECT_TRUE(cache.contains(c->asset()->localIdentifier()));

    const std::optional<QImage> image = cache.imageFor(*c);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->deviceIndependentSize(), QSizeF(40, 40));
    EXPECT_EQ(image->devicePixelRatio(), 2);
    // 40 points at scale 2 give 80 x 80 pixels, so (40, 40) is the middle. JPEG is lossy, hence a
    // threshold instead of exactly 255.
    EXPECT_GT(qRed(image->pixel(40, 40)), 200);
}

TEST_F(ImageCache, HitsAndEvictionsKeepEveryEntryAndItsImage) {
    // Three entries; each evicted entry's place goes to the next miss, so
    // an entry that took it must still answer with its own image.
    ImageCacheLocalId cache(3, delegate, QSizeF(20, 20), 2);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta};
    std::vector<std::shared_ptr<ImageInfo>> records;
    for (int i = 0; i < 5; ++i)
        records.push_back(photo(QStringLiteral("p%1.jpg").arg(i), colours[i]));
    const struct {
        int record;
        // Compared as a set, so the order in the braces does not matter. For example, the fifth
        // access (record 3) finds priorities 4, 2 and 3 on records 0, 1 and 2, and therefore
        // evicts record 1.
        std::vector<int> cached;  // after the access
    } steps[] = {
        {0, {0}},       {1, {0, 1}},    {2, {0, 1, 2}}, {0, {0, 1, 2}}, {3, {0, 2, 3}},
        {1, {0, 3, 1}}, {3, {0, 3, 1}}, {4, {3, 1, 4}}, {0, {3, 4, 0}}, {2, {4, 0, 2}},
    };
    long long priority = 1;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.record);
        const std::optional<QImage> image = cache.imageFor(*records[std::size_t(step.record)]);
        ASSERT_TRUE(image);
        const QColor shown = image->pixelColor(20, 20);  // JPEG: near the colour
        const QColor wanted = colours[step.record];
        // The differences of the three channels are summed. Any two of the five colours are at
        // least 255 apart by this measure, so a limit of 24 absorbs JPEG loss but cannot accept
        // another entry's image.
        EXPECT_LE(std::abs(shown.red() - wanted.red()) + std::abs(shown.green() - wanted.green()) +
                      std::abs(shown.blue() - wanted.blue()),
                  24);
        EXPECT_EQ(cache.count(), static_cast<long long>(step.cached.size()));
        for (int i = 0; i < 5; ++i) {
            const QString id = records[std::size_t(i)]->asset()->localIdentifier();
            const bool expected =
                std::find(step.cached.begin(), step.cached.end(), i) != step.cached.end();
            EXPECT_EQ(cache.contains(id), expected) << i;
            EXPECT_EQ(cache.priorityOf(id).has_value(), expected) << i;
        }
        // Hits and misses both take a number, so the expected priority is simply the step's
        // position, from 1 to 10.
        EXPECT_EQ(cache.priorityOf(records[std::size_t(step.record)]->asset()->localIdentifier()),
                  priority++);
    }
}

TEST_F(ImageCache, PrioritiesStartAtZeroAfterClearing) {
    ImageCacheDictionary caches;
    caches.emplace(40, std::make_shared<ImageCacheLocalId>(10, delegate, QSizeF(40, 40), 2));
    const auto a = photo("a.jpg"), b = photo("b.jpg");
    // This reference is used again after the clear, which works only because clearing empties the
    // cache objects and leaves them in the dictionary.
    ImageCacheLocalId& cache = *caches.at(40);
    ASSERT_TRUE(cache.imageFor(*a));
    clearImageCache(caches);
    EXPECT_EQ(cache.count(), 0);
    EXPECT_FALSE(cache.priorityOf(a->asset()->localIdentifier()));
    ASSERT_TRUE(cache.imageFor(*b));
    ASSERT_TRUE(cache.imageFor(*a));
    // The first lookup after a clear gets 0, whereas the first one in a new cache gets 1.
    EXPECT_EQ(cache.priorityOf(b->asset()->localIdentifier()), 0);
    EXPECT_EQ(cache.priorityOf(a->asset()->localIdentifier()), 1);
    EXPECT_EQ(caches.size(), 1u);
}

TEST_F(ImageCache, FailedRequestsLeaveTheCacheUnchanged) {
    ImageCacheLocalId cache(4, delegate, QSizeF(20, 20), 2);
    const auto good = photo("good.jpg");
    ASSERT_TRUE(cache.imageFor(*good));
    // A file that is not there, and one that does not decode.
    const auto missing = test::fileRecord(photos.filePath("missing.jpg"), 64, 48);
    const auto garbage = test::fileRecord(photos.filePath("garbage.jpg"), 64, 48);
    // The record was made before its file existed; the bytes only have to be there by the time of
    // the lookup below.
    ASSERT_TRUE(test::writeBytes(photos.filePath("garbage.jpg"), "not a picture"));
    EXPECT_FALSE(cache.imageFor(*missing));
    EXPECT_FALSE(cache.imageFor(*garbage));
    EXPECT_EQ(cache.count(), 1);
    EXPECT_FALSE(cache.contains(missing->asset()->localIdentifier()));
    // The counter advanced for the failed lookups (1, 2, 3 used).
    const auto next = photo("next.jpg");
    ASSERT_TRUE(cache.imageFor(*next));
    EXPECT_EQ(cache.priorityOf(next->asset()->localIdentifier()), 4);
    // A record without an asset changes nothing, not even the counter.
    ImageInfo noAsset;
    EXPECT_FALSE(cache.imageFor(noAsset));
    const auto last = photo("last.jpg");
    ASSERT_TRUE(cache.imageFor(*last));
    EXPECT_EQ(cache.priorityOf(last->asset()->localIdentifier()), 5);
}

TEST_F(ImageCache, BothSizeSetsAndNoSecondCreation) {
    struct Level {
        int width;
        long long capacity;
    };
    // A failed ASSERT inside the lambda leaves only the lambda, so the test goes on to its next
    // step.
    const auto expectLevels = [](const ImageCacheDictionary& caches,
                                 std::initializer_list<Level> levels) {
        ASSERT_EQ(caches.size(), levels.size());
        for (const Level level : levels) {
            SCOPED_TRACE(level.width);
            const auto cache = caches.find(level.width);
            ASSERT_NE(cache, caches.end());
            EXPECT_EQ(cache->second->maxImageCount, level.capacity);
            EXPECT_EQ(cache->second->imageSize, QSizeF(level.width, level.width));
            EXPECT_EQ(cache->second->fetchSize, QSizeF(2 * level.width, 2 * level.width));
        }
    };
    ImageCacheDictionary normal;
    createImageCaches(normal, delegate);
    // Capacity times width squared is the same at every level: 5 x 5 x 40000 and 40 x 40 x 625 are
    // both 1,000,000. At high resolution the product is 4,000,000.
    expectLevels(normal, {{5, 40000}, {10, 10000}, {20, 2500}, {40, 625}});
    // Holding the pointer keeps the first cache alive, so a replacement could not reuse its
    // address and pass the comparison below.
    const auto first = normal.at(40);
    createImageCaches(normal, delegate);
    EXPECT_EQ(normal.at(40), first);
    expectLevels(normal, {{5, 40000}, {10, 10000}, {20, 2500}, {40, 625}});

    MapViewSettings::setHighResolution(true);
    MapViewSettings::applyResolutionSettings();
    ImageCacheDictionary high;
    createImageCaches(high, delegate);
    // The settings are shared by the whole process, so they are put back before the checks; the
    // caches already made keep their sizes.
    MapViewSettings::setHighResolution(false);
    MapViewSettings::applyResolutionSettings();
    expectLevels(high, {{10, 40000}, {20, 10000}, {40, 2500}, {80, 625}});

    MapViewSettings::setImageCacheEnabled(false);
    ImageCacheDictionary none;
    createImageCaches(none, delegate);
    MapViewSettings::setImageCacheEnabled(true);
    EXPECT_TRUE(none.empty());
    // Every creation leaves the shared options at the caches' values.
    EXPECT_TRUE(ImageCacheShared::sharedRequestOptions().synchronous);
    EXPECT_EQ(ImageCacheShared::screenScale(), 2);
}

TEST_F(ImageCache, LookupsWhileClearingKeepTheCacheConsistent) {
    ImageCacheDictionary caches;
    // Three places for six records, so lookups evict each other's entries as well as racing the
    // clear.
    caches.emplace(10, std::make_shared<ImageCacheLocalId>(3, delegate, QSizeF(10, 10), 2));
    std::vector<std::shared_ptr<ImageInfo>> records;
    for (int i = 0; i < 6; ++i)
        records.push_back(
            photo(QStringLiteral("p%1.jpg").arg(i), QColor::fromHsv(i * 60, 255, 255)));
    std::atomic<bool> stop{false};
    std::atomic<int> misses{0};
    std::vector<std::thread> drawers;
    for (int t = 0; t < 3; ++t) {
        drawers.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                // The offset by thread makes the drawers ask for neighbouring records: 0, 1 and 2
                // in the first round, 1, 2 and 3 in the next if they keep pace.
                const auto& record = records[static_cast<std::size_t>((round + t) % 6)];
                // A clear may drop the entry at any moment, but the lookup must still return an
                // image.
                if (!caches.at(10)->imageFor(*record))
                    ++misses;
            }
        });
    }
    std::thread clearing([&] {
        while (!stop.load())
            clearImageCache(caches);
    });
    for (std::thread& drawer : drawers)
        drawer.join();
    // Set only after the drawers have finished, so that clearing goes on during all their lookups.
    // Joining the clearing thread then leaves the cache at rest for the checks.
    stop = true;
    clearing.join();
    EXPECT_EQ(misses.load(), 0);
    ImageCacheLocalId& cache = *caches.at(10);
    EXPECT_LE(cache.count(), 3);
    for (const auto& record : records) {
        const QString id = record->asset()->localIdentifier();
        // Which records remain depends on when the last clear ran, so the test asks only that both
        // lookups agree on each one.
        EXPECT_EQ(cache.contains(id), cache.priorityOf(id).has_value()) << id.toStdString();
    }
}

}  // namespace
}  // namespace vorla
