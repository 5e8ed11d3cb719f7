#include "platform/dispatch/DispatchPool.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/imagemanager/PHCachingImageManager.h"
#include "platform/imagemanager/internal/ThumbnailCache.h"

#include "ImageManagerFixture.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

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

// A photo whose file is a pipe: the lane that reads it waits there until the
// pipe is let go. The decoder opens a file more than once, so letting go
// removes the pipe before closing its writer: a later open finds no file
// instead of waiting for a writer that never comes.
class HeldPhoto {
  public:
    explicit HeldPhoto(QString path) : path_(std::move(path)) {
        made_ = ::mkfifo(QFile::encodeName(path_).constData(), 0600) == 0;
    }
    ~HeldPhoto() { release(); }
    bool made() const { return made_; }
    // Whether a reader has the pipe open, that is, a lane is in it (the
    // writer's end opens without waiting only then).
    bool reached() {
        if (writer_ < 0)
            writer_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK);
        return writer_ >= 0;
    }
    // Puts a photo in the pipe's place; the lane in the pipe stays there
    // until release.
    bool replaceWith(const QImage& image) {
        return QFile::remove(path_) && writeJpeg(path_, image);
    }
    void release() {
        if (made_)
            QFile::remove(path_);
        made_ = false;
        if (writer_ >= 0)
            ::close(writer_);
        writer_ = -1;
    }

  private:
    QString path_;
    bool made_ = false;
    int writer_ = -1;
};

TEST_F(CachingImageManagerTest, AStopWhileAnotherImageRendersLeavesThatImagesLaterCaching) {
    HeldPhoto held(file("held.jpg"));
    ASSERT_TRUE(held.made());
    PHCachingImageManager manager(configuration());
    manager.startCachingImages({photo(file("held.jpg"), "held")}, {203, 203},
                               PHImageContentMode::aspectFill, options_);
    ASSERT_TRUE(waitUntil([&] { return held.reached(); }, 30000));
    // A photo that is not being cached is stopped while the held one renders,
    // then cached.
    manager.stopCachingImages({sources_[0]}, {203, 203}, PHImageContentMode::aspectFill, options_);
    held.release();
    ASSERT_TRUE(waitUntil([&] { return manager.cachingWorkCount() == 0; }, 30000));
    manager.startCachingImages({sources_[0]}, {203, 203}, PHImageContentMode::aspectFill, options_);
    ASSERT_TRUE(waitUntil([&] { return manager.cachingWorkCount() == 0; }, 30000));
    EXPECT_EQ(manager.cachedImageCount(), 1);
    removeFiles();
    EXPECT_FALSE(request(manager, sources_[0]).isNull());
}

// An image stopped while it renders and asked for again before that render
// ends: the second render's result is kept.
TEST_F(CachingImageManagerTest, AnImageAskedForAgainWhileItsStoppedRenderRunsIsCached) {
    if (std::max(1, QThread::idealThreadCount() - 1) < 2)
        GTEST_SKIP() << "one caching lane: the second render waits for the first";
    HeldPhoto held(file("again.jpg"));
    ASSERT_TRUE(held.made());
    const ImageRequestSource again = photo(file("again.jpg"), "again");
    PHCachingImageManager manager(configuration());
    manager.startCachingImages({again}, {203, 203}, PHImageContentMode::aspectFill, options_);
    ASSERT_TRUE(waitUntil([&] { return held.reached(); }, 30000));
    manager.stopCachingImages({again}, {203, 203}, PHImageContentMode::aspectFill, options_);
    ASSERT_TRUE(held.replaceWith(quadrantImage({640, 480})));
    manager.startCachingImages({again}, {203, 203}, PHImageContentMode::aspectFill, options_);
    // The second render ends while the first still waits in the pipe.
    ASSERT_TRUE(waitUntil([&] { return manager.cachingWorkCount() == 1; }, 30000));
    EXPECT_EQ(manager.cachedImageCount(), 1);
    held.release();
    ASSERT_TRUE(waitUntil([&] { return manager.cachingWorkCount() == 0; }, 30000));
    EXPECT_EQ(manager.cachedImageCount(), 1);
}

// Lets a test see when the caching lanes are done: they keep the engine alive
// until the last of them ends.
class WatchedCachingManager : public PHCachingImageManager {
  public:
    using PHCachingImageManager::PHCachingImageManager;
    std::weak_ptr<ImageManagerEngine> watchEngine() const { return engine(); }
};

// Holds every running thread of the shared pool in a task of higher quality
// than the caching lanes, until it is opened (at the latest when it goes).
class PoolGate {
  public:
    PoolGate() : state_(std::make_shared<State>()) {
        const int threads = DispatchPool::shared().targetThreads();
        for (int i = 0; i < threads; ++i) {
            DispatchQueue::global(DispatchQoS::userInitiated).async([state = state_] {
                ++state->holding;
                std::unique_lock lock(state->mutex);
                state->opened.wait(lock, [&] { return state->open; });
            });
        }
        held_ = waitUntil([&] { return state_->holding.load() == threads; });
    }
    ~PoolGate() { open(); }
    bool held() const { return held_; }
    void open() {
        std::lock_guard lock(state_->mutex);
        state_->open = true;
        state_->opened.notify_all();
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        std::atomic<int> holding{0};
    };
    std::shared_ptr<State> state_;
    bool held_ = false;
};

int filesUnder(const QString& folder) {
    int count = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

TEST_F(CachingImageManagerTest, DestroyingTheManagerDropsItsPendingWork) {
    // Distinct files, so that every image rendered leaves its own thumbnail.
    QVector<ImageRequestSource> many;
    for (int i = 0; i < 24; ++i) {
        const QString path = file(QString("many%1.jpg").arg(i));
        ASSERT_TRUE(writeJpeg(path, quadrantImage({320, 240})));
        many += photo(path, QString("many%1").arg(i));
    }
    auto manager = std::make_unique<WatchedCachingManager>(configuration());
    const std::weak_ptr<ImageManagerEngine> engine = manager->watchEngine();
    {
        // The lanes are queued behind the gate and cannot start before the
        // manager has gone.
        PoolGate gate;
        ASSERT_TRUE(gate.held());
        manager->startCachingImages(many, {203, 203}, PHImageContentMode::aspectFill, options_);
        EXPECT_EQ(manager->cachingWorkCount(), 24);
        manager.reset();
    }
    ASSERT_TRUE(waitUntil([&] { return engine.expired(); }, 30000));
    EXPECT_EQ(filesUnder(configuration().thumbnailDirectory), 0);
}

}  // namespace
}  // namespace vorla::test
