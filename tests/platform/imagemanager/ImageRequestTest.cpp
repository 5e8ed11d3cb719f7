#include "platform/imagemanager/internal/ImageRequestRegistry.h"
#include "platform/imagemanager/internal/ThumbnailCache.h"

#include "HeicGridWriter.h"
#include "ImageManagerFixture.h"
#include "PhotoLibraryTestSupport.h"
#include "TestSupport.h"

#include <QFile>
#include <QImageWriter>

#include <functional>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorla::test {
namespace {

using Resize = PHImageRequestOptionsResizeMode;
using Delivery = PHImageRequestOptionsDeliveryMode;

PHImageRequestOptions options(Resize resize, Delivery delivery, bool synchronous) {
    PHImageRequestOptions options;
    options.resizeMode = resize;
    options.deliveryMode = delivery;
    options.synchronous = synchronous;
    options.networkAccessAllowed = true;
    return options;
}

TEST_F(ImageManagerTest, SynchronousRequestsAnswerOnceBeforeReturningUprightAtTheSizeRule) {
    struct Case {
        QSize target;
        PHImageContentMode mode;
        Resize resize;
        QSize expected;
    };
    const auto fit = PHImageContentMode::aspectFit;
    const auto fill = PHImageContentMode::aspectFill;
    const Case cases[] = {
        {{128, 128}, fit, Resize::none, {128, 96}},
        {{128, 128}, fit, Resize::exact, {128, 96}},
        {{40, 40}, fit, Resize::fast, {40, 30}},
        {{80, 80}, fill, Resize::exact, {107, 80}},
        {{203, 203}, fill, Resize::exact, {271, 203}},
        {{2000, 2000}, fit, Resize::none, {1200, 900}},
        {{2000, 2000}, fit, Resize::exact, {2000, 1500}},
        {PHImageManagerMaximumSize, fit, Resize::none, {1200, 900}},
    };
    PHImageManager manager(configuration());
    for (const auto& c : cases) {
        // Twice: decoded the first time, from the thumbnail cache the second.
        for (int round = 0; round < 2; ++round) {
            std::vector<std::pair<QImage, QVariantMap>> results;
            QThread* thread = nullptr;
            const PHImageRequestID id =
                manager.requestImage(photo(turnedJpeg()), c.target, c.mode,
                                     options(c.resize, Delivery::highQualityFormat, true),
                                     [&](const QImage& image, const QVariantMap& info) {
                                         results.emplace_back(image, info);
                                         thread = QThread::currentThread();
                                     });
            ASSERT_EQ(results.size(), 1u) << c.target.width();
            EXPECT_NE(id, PHInvalidImageRequestID);
            EXPECT_EQ(thread, QThread::currentThread());
            const auto& [image, info] = results.front();
            EXPECT_EQ(image.size(), c.expected) << c.target.width() << " round " << round;
            EXPECT_TRUE(showsQuadrantsUpright(image)) << c.target.width();
            EXPECT_FALSE(info.contains(PHImageErrorKey));
            EXPECT_EQ(info.value(PHImageResultIsDegradedKey), QVariant(false));
            EXPECT_EQ(info.value(PHImageResultRequestIDKey).toInt(), id);
        }
    }
    EXPECT_TRUE(QFile::exists(ThumbnailCache(configuration().thumbnailDirectory)
                                  .thumbnailPath(turnedJpeg(), ThumbnailSize::normal)));
}

// A synchronous fast request is a quick look: what is at hand, degraded when
// smaller than asked, and never a larger original read through while the
// caller waits (which would leave the class's thumbnail behind).
TEST_F(ImageManagerTest, ASynchronousFastRequestGivesOnlyWhatIsAtHand) {
    PHImageManager manager(configuration());
    const ThumbnailCache thumbnails(configuration().thumbnailDirectory);
    struct Row {
        const char* name;
        QSize target;
        QSize expected;  // 0 x 0: no image
        bool degraded;
    };
    const auto quickLook = [&](const Row& row) {
        ImageResults results;
        manager.requestImage(photo(turnedJpeg()), row.target, PHImageContentMode::aspectFit,
                             options(Resize::fast, Delivery::fastFormat, true), results.handler());
        ASSERT_EQ(results.entries.size(), 1u) << row.name;
        const QImage& image = results.entries.front().image;
        const QVariantMap& info = results.entries.front().info;
        EXPECT_EQ(image.size(), row.expected) << row.name;
        EXPECT_EQ(PHImageInfoFlag(info, PHImageResultIsDegradedKey), row.degraded) << row.name;
        EXPECT_FALSE(info.contains(PHImageErrorKey)) << row.name;
        EXPECT_FALSE(PHImageInfoFlag(info, PHImageResultIsInCloudKey)) << row.name;
        if (!image.isNull())
            EXPECT_TRUE(showsQuadrantsUpright(image)) << row.name;
    };
    // The 1200 x 900 original, nothing cached yet.
    const Row before[] = {
        {"larger than asked, nothing at hand", {600, 600}, {0, 0}, false},
        {"the original's own size", {2000, 2000}, {1200, 900}, false},
    };
    for (const Row& row : before)
        quickLook(row);
    EXPECT_FALSE(QFile::exists(thumbnails.thumbnailPath(turnedJpeg(), ThumbnailSize::xxLarge)));

    // A map cell's request leaves the 128-pixel thumbnail.
    ImageResults cell;
    manager.requestImage(photo(turnedJpeg()), {128, 128}, PHImageContentMode::aspectFit,
                         options(Resize::none, Delivery::highQualityFormat, true), cell.handler());
    ASSERT_EQ(cell.finals(), 1);
    const Row after[] = {
        {"the smaller thumbnail, as a stand-in", {600, 600}, {128, 96}, true},
        {"a thumbnail that covers the result", {100, 100}, {100, 75}, false},
    };
    for (const Row& row : after)
        quickLook(row);
    EXPECT_FALSE(QFile::exists(thumbnails.thumbnailPath(turnedJpeg(), ThumbnailSize::xxLarge)));
}

TEST_F(ImageManagerTest, OpportunisticRequestGivesDegradedThenOneFinalInOrderOnTheMainThread) {
    PHImageManager manager(configuration());
    // A small request leaves a thumbnail behind for the large one's first look.
    ImageResults warm;
    manager.requestImage(photo(turnedJpeg()), {128, 128}, PHImageContentMode::aspectFit,
                         options(Resize::none, Delivery::highQualityFormat, true), warm.handler());
    ASSERT_EQ(warm.finals(), 1);

    ImageResults results;
    manager.requestImage(photo(turnedJpeg()), {1000, 1000}, PHImageContentMode::aspectFit,
                         options(Resize::exact, Delivery::opportunistic, false), results.handler());
    EXPECT_TRUE(results.snapshot().empty()) << "asynchronous results never come inline";
    ASSERT_TRUE(results.waitForFinal());
    EXPECT_FALSE(waitUntil([&] { return results.snapshot().size() > 2; }, 200));
    const auto entries = results.snapshot();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(PHImageInfoFlag(entries[0].info, PHImageResultIsDegradedKey));
    EXPECT_EQ(entries[0].image.size(), QSize(128, 96));
    EXPECT_TRUE(isFinal(entries[1].info));
    EXPECT_EQ(entries[1].image.size(), QSize(1000, 750));
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.thread, qApp->thread());
        EXPECT_TRUE(showsQuadrantsUpright(entry.image));
    }

    // High quality: the final result only.
    ImageResults quality;
    manager.requestImage(photo(turnedJpeg()), {1000, 1000}, PHImageContentMode::aspectFit,
                         options(Resize::exact, Delivery::highQualityFormat, false),
                         quality.handler());
    ASSERT_TRUE(quality.waitForFinal());
    EXPECT_EQ(quality.snapshot().size(), 1u);
}

TEST_F(ImageManagerTest, EveryAsynchronousRequestEndsWithExactlyOneFinalEvenWhenCancelled) {
    PHImageManager manager(configuration());
    constexpr int count = 16;
    std::vector<ImageResults> results(count);
    std::vector<PHImageRequestID> ids;
    for (int i = 0; i < count; ++i) {
        ids.push_back(manager.requestImage(
            photo(turnedJpeg()), {64 + i, 64 + i}, PHImageContentMode::aspectFill,
            options(Resize::exact, Delivery::opportunistic, false), results[i].handler()));
        if (i % 2 == 1)
            PHImageManager::defaultManager().cancelImageRequest(ids.back());
    }
    EXPECT_EQ(std::set<PHImageRequestID>(ids.begin(), ids.end()).size(), size_t(count));
    ASSERT_TRUE(waitUntil([&] { return ImageRequestRegistry::shared().activeCount() == 0; }));
    EXPECT_FALSE(waitUntil(
        [&] {
            for (const auto& r : results) {
                if (r.finals() > 1)
                    return true;
            }
            return false;
        },
        200));
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(results[i].waitForFinal()) << i;
        const auto last = results[i].snapshot().back();
        ASSERT_EQ(results[i].finals(), 1) << i;
        if (PHImageInfoFlag(last.info, PHImageCancelledKey)) {
            EXPECT_EQ(i % 2, 1) << "only cancelled requests report cancellation";
            EXPECT_TRUE(last.image.isNull());
        } else {
            EXPECT_FALSE(last.image.isNull()) << i;
        }
    }
    manager.cancelImageRequest(123456789);  // unknown: ignored
}

TEST_F(ImageManagerTest, UndecodableFilesGiveNoImageAndNoErrorKey) {
    ASSERT_TRUE(writePng(file("cut.png"), quadrantImage({300, 200})));
    ASSERT_TRUE(truncateFile(file("cut.png"), 200));
    ASSERT_TRUE(writeBytes(file("empty.jpg"), {}));
    ASSERT_TRUE(writeBytes(file("noise.heic"), QByteArray(5000, '\x13')));
    ASSERT_TRUE(writeBytes(file("huge.png"), pngHeaderOnly(50000, 50000)));
    PHImageManager manager(configuration());
    for (const char* name : {"cut.png", "empty.jpg", "noise.heic", "huge.png", "missing.jpg"}) {
        for (QSize target : {QSize(128, 128), PHImageManagerMaximumSize}) {
            ImageResults results;
            manager.requestImage(photo(file(name)), target, PHImageContentMode::aspectFit,
                                 options(Resize::exact, Delivery::highQualityFormat, true),
                                 results.handler());
            const auto entries = results.snapshot();
            ASSERT_EQ(entries.size(), 1u) << name;
            EXPECT_TRUE(entries[0].image.isNull()) << name;
            EXPECT_FALSE(entries[0].info.contains(PHImageErrorKey)) << name;
        }
    }
    // An enlarging request beyond the pixel limit is refused as well.
    PHImageManagerConfiguration limited = configuration();
    limited.maxPixelCount = 1'000'000;
    PHImageManager small(limited);
    ImageResults big;
    small.requestImage(photo(turnedJpeg()), {4000, 4000}, PHImageContentMode::aspectFit,
                       options(Resize::exact, Delivery::highQualityFormat, true), big.handler());
    ASSERT_EQ(big.snapshot().size(), 1u);
    EXPECT_TRUE(big.snapshot()[0].image.isNull());
}

// The file's modification time, to the nanosecond, and a way to put it back.
timespec modificationOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

bool setModification(const QString& path, timespec when) {
    const timespec times[2] = {{0, UTIME_OMIT}, when};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// A library file that failed to decode, or that is too large even at a
// thumbnail's size, is answered at once with no image, without being decoded
// again, until the file changes. Too large only at full size says nothing of
// a thumbnail.
TEST_F(ImageManagerTest, AFileTheLibraryKnowsUndecodableIsNotDecodedAgain) {
    struct Case {
        const char* what;
        const char* name;
        std::function<bool(const QString&)> write;
        qint64 maxPixelCount;
        QSize target;
        bool remembered;
        // A decodable file of the same size can be put in its place.
        bool sameSizeRewrite = false;
    };
    const QImage large = quadrantImage(QSize(1200, 900));
    const Case cases[] = {
        {"undecodable",
         "broken.png",
         [](const QString& p) { return MediaFixtures::writeUndecodablePng(p); },
         ImageDecodeOptions::defaultMaxPixelCount,
         {32, 32},
         true,
         true},
        {"too large at a thumbnail's size",
         "large.png",
         [&](const QString& p) { return writePng(p, large); },
         500'000,
         {32, 32},
         true},
        {"too large only in full", "large.jpg",
         [&](const QString& p) { return writeJpeg(p, large); }, 500'000, PHImageManagerMaximumSize,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryLibrary lib;
        const QString path = lib.path(c.name);
        ASSERT_TRUE(c.write(path));
        lib.open();
        const std::optional<PHAsset> broken = TemporaryLibrary::assetNamed(c.name);
        ASSERT_TRUE(broken);
        const timespec scanned = modificationOf(path);
        PHImageManagerConfiguration limited = configuration();
        limited.maxPixelCount = c.maxPixelCount;
        PHImageManager manager(limited);
        const auto request = [&](QSize target) {
            ImageResults results;
            manager.requestImage(
                ImageRequestSource::forAsset(*broken), target, PHImageContentMode::aspectFit,
                options(Resize::exact, Delivery::highQualityFormat, true), results.handler());
            const auto entries = results.snapshot();
            return entries.size() == 1 && !entries[0].image.isNull();
        };
        EXPECT_FALSE(request(c.target));
        EXPECT_EQ(lib.library->isUndecodable(*broken), c.remembered);
        if (!c.remembered) {
            EXPECT_TRUE(request({32, 32}));
            continue;
        }

        // The same bytes but decodable, under the size and time the library
        // saw: a decode would show it, the library's word keeps it from one.
        ASSERT_TRUE(MediaFixtures::writePng(path));
        ASSERT_TRUE(setModification(path, scanned));
        if (c.sameSizeRewrite)
            EXPECT_FALSE(request(c.target));

        // Changed: tried again at once, before any scan.
        ASSERT_TRUE(setModification(path, {scanned.tv_sec + 10, scanned.tv_nsec}));
        EXPECT_TRUE(request(c.target));
    }
}

// How often a file is opened (IN_OPEN): every decode, probe and header read
// opens it; what is answered from what an earlier refusal taught does not.
class FileOpens {
  public:
    explicit FileOpens(const QString& path)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          watch_(inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN)) {}
    ~FileOpens() { ::close(fd_); }
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;
    bool watching() const { return fd_ >= 0 && watch_ >= 0; }
    // The opens since the last call; the kernel queues them as they happen.
    int take() {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                opens += (event->mask & IN_OPEN) ? 1 : 0;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return opens;
    }

  private:
    int fd_;
    int watch_;
};

// A result refused as too large is remembered for its file, whatever size
// was asked, so that the map's requests at every draw and zoom are answered
// without opening the file again: a refusal that holds at every size (a
// video's frame above the limit) by the library, also across starts; one of
// a result too large to make (a square target many times the size of a
// wide video, asked with exact resizing) by the manager, for that many
// pixels or more, while a smaller result is still made.
TEST_F(ImageManagerTest, ATooLargeRefusalIsRememberedForTheFileWhateverSizeWasAsked) {
    using Mode = PHImageContentMode;
    struct Request {
        QSize target;
        Mode mode;
        bool image;  // an image comes
        bool opens;  // the file is opened for it
    };
    const QSize full = PHImageManagerMaximumSize;
    struct Case {
        const char* what;
        QSize video;
        bool libraryAsset;
        std::vector<Request> requests;
        bool undecodable;  // what the library keeps
    };
    const Case cases[] = {
        {"frames above the limit",
         {2400, 200},
         true,
         {{{1100, 1100}, Mode::aspectFit, false, true},
          {{1500, 1500}, Mode::aspectFit, false, false},
          {{2000, 2000}, Mode::aspectFill, false, false},
          {full, Mode::aspectFit, false, false},
          {{300, 300}, Mode::aspectFit, false, false},
          {{64, 64}, Mode::aspectFill, false, false}},
         true},
        {"results too large to make",
         {640, 16},
         false,
         {{{16000, 16000}, Mode::aspectFit, false, true},
          {{20000, 20000}, Mode::aspectFit, false, false},
          {{16000, 16000}, Mode::aspectFit, false, false},
          {{12000, 12000}, Mode::aspectFit, false, false},
          {{2000, 2000}, Mode::aspectFit, true, true}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryLibrary lib;
        const QString path = lib.path("wide.mp4");
        VideoSpec spec;
        spec.width = c.video.width();
        spec.height = c.video.height();
        ASSERT_TRUE(MediaFixtures::writeVideo(path, spec));
        lib.open();
        const std::optional<PHAsset> asset = TemporaryLibrary::assetNamed("wide.mp4");
        ASSERT_TRUE(asset);
        PHImageManagerConfiguration limited = configuration();
        limited.maxPixelCount = 400'000;
        // A file's source without its size, as a tool has it: each request
        // probes it.
        const ImageRequestSource source =
            c.libraryAsset ? ImageRequestSource::forAsset(*asset) : photo(path, QString());
        FileOpens opens(path);
        ASSERT_TRUE(opens.watching());
        const auto request = [&](PHImageManager& manager, const Request& r) {
            ImageResults results;
            manager.requestImage(source, r.target, r.mode,
                                 options(Resize::exact, Delivery::highQualityFormat, true),
                                 results.handler());
            const auto entries = results.snapshot();
            return entries.size() == 1 && !entries[0].image.isNull();
        };
        PHImageManager manager(limited);
        for (const Request& r : c.requests) {
            SCOPED_TRACE(r.target.width());
            EXPECT_EQ(request(manager, r), r.image);
            EXPECT_EQ(opens.take() > 0, r.opens);
        }
        EXPECT_EQ(lib.library->isUndecodable(*asset), c.undecodable);
        if (!c.undecodable)
            continue;

        // The next start: another manager, the library read from its catalog.
        ASSERT_TRUE(lib.library->waitUntilIdle());
        lib.open();
        opens.take();
        PHImageManager next(limited);
        for (const Request& r : c.requests) {
            SCOPED_TRACE(r.target.width());
            EXPECT_FALSE(request(next, r));
            EXPECT_EQ(opens.take(), 0);
        }
    }
}

// A progressive JPEG is decoded through coefficients of its whole frame at
// any scale: its header alone decides whether that fits the budget the
// pixel limit gives. A baseline file decodes row by row and is only held to
// the size of its reduced buffer.
TEST_F(ImageManagerTest, AProgressiveJpegIsDecodedOnlyWithinTheMemoryBudget) {
    struct Case {
        const char* name;
        QSize size;
        bool progressive;
        bool colour;
        // A header without scan data, or a file with its pixels.
        bool headerOnly;
        std::int64_t maxPixelCount;
        bool shown;
    };
    constexpr std::int64_t defaultLimit = ImageDecodeOptions::defaultMaxPixelCount;
    const Case cases[] = {
        {"progressive colour far above the limit",
         {65500, 65500},
         true,
         true,
         true,
         defaultLimit,
         false},
        {"progressive grey far above the limit",
         {65500, 65500},
         true,
         false,
         true,
         defaultLimit,
         false},
        {"progressive colour above the limit", {4000, 4000}, true, true, false, 1'000'000, false},
        {"progressive grey above the limit", {4000, 4000}, true, false, false, 1'000'000, false},
        {"progressive colour within the limit", {992, 992}, true, true, false, 1'000'000, true},
        {"progressive grey within the limit", {992, 992}, true, false, false, 1'000'000, true},
        {"baseline colour above the limit", {4000, 4000}, false, true, false, 1'000'000, true},
        // A header alone, within any limit: nothing to show but grey, which
        // would cost the claimed size.
        {"a progressive colour header", {65500, 1500}, true, true, true, defaultLimit, false},
        {"a progressive grey header", {10000, 10000}, true, false, true, defaultLimit, false},
        {"a baseline colour header", {992, 992}, false, true, true, 1'000'000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QString::fromLatin1(c.name) + ".jpg");
        if (c.headerOnly) {
            ASSERT_TRUE(writeBytes(path, jpegHeaderOnly(c.size, c.progressive, c.colour)));
        } else {
            QImage image = quadrantImage(c.size);
            if (!c.colour)
                image = image.convertToFormat(QImage::Format_Grayscale8);
            QImageWriter writer(path, "jpeg");
            writer.setProgressiveScanWrite(c.progressive);
            ASSERT_TRUE(writer.write(image));
        }
        PHImageManagerConfiguration limited = configuration();
        limited.maxPixelCount = c.maxPixelCount;
        PHImageManager manager(limited);
        ImageResults results;
        manager.requestImage(
            photo(path, QString::fromLatin1(c.name)), {128, 128}, PHImageContentMode::aspectFit,
            options(Resize::exact, Delivery::highQualityFormat, true), results.handler());
        const auto entries = results.snapshot();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(!entries[0].image.isNull(), c.shown);
    }
}

TEST_F(ImageManagerTest, ResultsAreThirtyTwoBitWhateverTheFileStores) {
    QImage gray = quadrantImage({64, 48}).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_TRUE(writeJpeg(file("gray.jpg"), gray));
    QImage alpha(64, 48, QImage::Format_ARGB32);
    alpha.fill(QColor(10, 200, 30, 128));
    ASSERT_TRUE(writePng(file("alpha.png"), alpha));
    ASSERT_TRUE(writePng(file("q.png"), quadrantImage({64, 48})));
    ASSERT_TRUE(convertWithFfmpeg(file("q.png"), file("indexed.gif")));
    ASSERT_TRUE(writeHeic(file("rgb.heic"), quadrantImage({64, 48})));
    const std::pair<const char*, QImage::Format> cases[] = {
        {"gray.jpg", QImage::Format_RGB32},
        {"alpha.png", QImage::Format_ARGB32_Premultiplied},
        {"indexed.gif", QImage::Format_RGB32},
        {"rgb.heic", QImage::Format_RGB32}};
    PHImageManager manager(configuration());
    for (const auto& [name, format] : cases) {
        for (QSize target : {QSize(32, 32), PHImageManagerMaximumSize}) {
            ImageResults results;
            manager.requestImage(photo(file(name)), target, PHImageContentMode::aspectFit,
                                 options(Resize::exact, Delivery::highQualityFormat, true),
                                 results.handler());
            ASSERT_EQ(results.snapshot().size(), 1u) << name;
            EXPECT_EQ(results.snapshot()[0].image.format(), format) << name;
        }
    }
}

// A photo's metadata is not kept by what the manager hands out or by the
// thumbnails it writes: those carry their own keys only.
TEST_F(ImageManagerTest, ResultsAndThumbnailsHoldNoneOfThePhotosMetadata) {
    const QImage image = quadrantImage({560, 420});
    ASSERT_TRUE(writeJpeg(file("plain.jpg"), image));
    QFile plain(file("plain.jpg"));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    ASSERT_TRUE(writeBytes(file("noted.jpg"), jpegWithLargeMetadata(plain.readAll(), 1'000'000)));
    QImage described = image;
    described.setText("Comment", QString(500'000, QLatin1Char('c')));
    ASSERT_TRUE(writePng(file("noted.png"), described));
    const QStringList thumbnailKeys{"Software",     "Thumb::Image::Height", "Thumb::Image::Width",
                                    "Thumb::MTime", "Thumb::Mimetype",      "Thumb::Size",
                                    "Thumb::URI"};
    PHImageManager manager(configuration());
    const ThumbnailCache cache(configuration().thumbnailDirectory);
    for (const char* name : {"noted.jpg", "noted.png"}) {
        // The extra-large thumbnail of so small a photo is decoded at full
        // scale, through Qt's reader.
        for (QSize target : {QSize(500, 500), PHImageManagerMaximumSize}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(target.width()));
            ImageResults results;
            manager.requestImage(photo(file(name)), target, PHImageContentMode::aspectFit,
                                 options(Resize::exact, Delivery::highQualityFormat, true),
                                 results.handler());
            ASSERT_EQ(results.snapshot().size(), 1u);
            EXPECT_FALSE(results.snapshot()[0].image.isNull());
            EXPECT_EQ(results.snapshot()[0].image.textKeys(), QStringList());
        }
        const QImage thumbnail(cache.thumbnailPath(file(name), ThumbnailSize::xLarge));
        ASSERT_FALSE(thumbnail.isNull()) << name;
        QStringList keys = thumbnail.textKeys();
        keys.sort();
        EXPECT_EQ(keys, thumbnailKeys) << name;
    }
}

TEST_F(ImageManagerTest, ScreenSizedLocalRequestsDecodeReducedJpegsAndTiledHeics) {
    // What an image view asks for first: synchronous, fast resizing, no network.
    PHImageRequestOptions local = options(Resize::fast, Delivery::highQualityFormat, true);
    local.networkAccessAllowed = false;
    const auto fit = PHImageContentMode::aspectFit;
    auto requestOne = [&](PHImageManager& manager, const QString& path, QSize target) {
        QImage result;
        int calls = 0;
        manager.requestImage(photo(path, path), target, fit, local,
                             [&](const QImage& image, const QVariantMap&) {
                                 result = image;
                                 ++calls;
                             });
        EXPECT_EQ(calls, 1);
        return result;
    };
    // Held to the 6/8 buffer of a 4000 x 3000 JPEG: a full decode would be refused.
    PHImageManagerConfiguration reduced;
    reduced.maxPixelCount = qint64(3000) * 2250;
    PHImageManager jpegManager(reduced);
    const QString jpeg = file("screen.jpg");
    ASSERT_TRUE(writeJpeg(jpeg, quadrantImage({4000, 3000}), 80));
    const QImage screen = requestOne(jpegManager, jpeg, {2880, 2160});
    EXPECT_EQ(screen.size(), QSize(2880, 2160));
    EXPECT_EQ(screen.format(), QImage::Format_RGB32);
    EXPECT_TRUE(showsQuadrantsUpright(screen));
    EXPECT_TRUE(requestOne(jpegManager, jpeg, PHImageManagerMaximumSize).isNull());

    PHImageManager heicManager(PHImageManagerConfiguration{});
    const QString heic = file("tiles.heic");
    ASSERT_TRUE(writeGridHeic(heic, quadrantImage({1300, 900})));
    const QImage tiled = requestOne(heicManager, heic, {1040, 1040});
    EXPECT_EQ(tiled.size(), QSize(1040, 720));
    EXPECT_EQ(tiled.format(), QImage::Format_RGB32);
    EXPECT_TRUE(showsQuadrantsUpright(tiled));
}

}  // namespace
}  // namespace vorla::test
