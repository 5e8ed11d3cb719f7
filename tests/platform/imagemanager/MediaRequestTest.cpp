/*
 * Exercises PHImageManager's requests for original image bytes, live photos, videos and images of
 * assets, against media files in the test's directory. A source is either an ImageRequestSource or
 * a PHAsset made from plain data, and the answers come back through callbacks that store into the
 * test's locals. After a synchronous request the locals are checked at once. After an asynchronous
 * one waitUntil polls an atomic that the callback changes, and other results may be read only once
 * it has changed. Options, counters and flags reused within a test have to be set back between
 * requests.
 */
#include "ExportFailures.h"
#include "ImageManagerFixture.h"
#include "TestSupport.h"

#include "platform/media/AVURLAsset.h"
#include "platform/photos/PHAsset.h"

#include <QFile>

#include <cstdio>
#include <vector>

namespace vorla::test {
namespace {

// A file that cannot be opened gives the same empty array as an empty file, so comparing with the
// result tells something only for a file known to have content.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(ImageManagerTest, ImageDataIsTheOriginalWithItsTypeAndOrientation) {
    ASSERT_TRUE(writePng(file("a.png"), quadrantImage({60, 40})));
    ASSERT_TRUE(writeHeic(file("a.heic"), quadrantImage({64, 48})));
    ASSERT_TRUE(writeVideo(file("v.mp4"), {64, 48}, 0.3));
    struct Case {
        QString path;
        QString type;
        int orientation;
    };
    // The bytes are handed over undecoded, so the turn has to be reported beside them. In Exif
    // terms 6 means that the stored pixels need a quarter turn clockwise to stand upright, and 1
    // that they already do.
    const Case cases[] = {{turnedJpeg(), "public.jpeg", 6},
                          {file("a.png"), "public.png", 1},
                          {file("a.heic"), "public.heic", 1}};
    PHImageManager manager(configuration());
    PHImageRequestOptions options;
    // A synchronous request runs its callback before it returns, which is why a plain int and
    // references to the loop's variables are enough below.
    options.synchronous = true;
    for (const auto& c : cases) {
        int calls = 0;
        manager.requestImageDataAndOrientation(photo(c.path), options,
                                               [&](const QByteArray& data, const QString& type,
                                                   int orientation, const QVariantMap& info) {
                                                   ++calls;
                                                   EXPECT_EQ(data, bytesOf(c.path));
                                                   EXPECT_EQ(type, c.type);
                                                   EXPECT_EQ(orientation, c.orientation);
                                                   EXPECT_FALSE(info.contains(PHImageErrorKey));
                                               });
        // The exact count catches a callback that never ran, whose expectations would otherwise be
        // skipped silently, as well as one that ran twice.
        EXPECT_EQ(calls, 1) << qPrintable(c.path);
    }
    // A video has no image data; asynchronous results come on the main thread.
    ImageRequestSource video = photo(file("v.mp4"));
    video.kind = ImageRequestSource::Kind::video;
    std::atomic<int> calls{0};
    // The same options object served the synchronous cases, so the flag must be cleared for the
    // main thread delivery to be tested.
    options.synchronous = false;
    manager.requestImageDataAndOrientation(
        video, options, [&](const QByteArray& data, const QString&, int, const QVariantMap&) {
            EXPECT_TRUE(data.isEmpty());
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            ++calls;
        });
    EXPECT_TRUE(waitUntil([&] { return calls.load() == 1; }));
}

// An original here that cannot be had is an error, not a quiet empty answer:
// its export tells the user.
TEST_F(ImageManagerTest, ImageDataOfAnOriginalThatCannotBeReadIsAnError) {
    ASSERT_TRUE(writePng(file("whole.png"), quadrantImage({60, 40})));
    // Read once, so that every case starts from the same valid PNG and the damage applied to it is
    // the only difference.
    const QByteArray whole = bytesOf(file("whole.png"));
    std::vector<FileDamage> cases = unreadableFileDamages();
    // These two add files whose content is at fault: one has no bytes at all, the other has bytes
    // that are no picture.
    cases.push_back({"empty", [](const QString& path) { writeBytes(path, {}); }});
    cases.push_back({"no image", [](const QString& path) { writeBytes(path, "not a picture"); }});
    PHImageManager manager(configuration());
    PHImageRequestOptions options;
    options.synchronous = true;
    for (const FileDamage& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's name becomes the file name, so no case inherits the damage of the one before.
        // A new case therefore needs a name that is unique and fit for a file name.
        const QString path = file(QStringLiteral("%1.png").arg(c.what));
        ASSERT_TRUE(writeBytes(path, whole));
        c.apply(path);
        int calls = 0;
        manager.requestImageDataAndOrientation(
            photo(path), options,
            [&](const QByteArray& data, const QString&, int, const QVariantMap& info) {
                ++calls;
                EXPECT_TRUE(data.isEmpty());
                EXPECT_TRUE(info.contains(PHImageErrorKey));
                // A missing key gives an invalid QVariant, which converts to false, so both an
                // absent entry and an explicit false pass. What matters is that a broken local
                // file is not reported as one still to be downloaded.
                EXPECT_FALSE(info.value(PHImageResultIsInCloudKey).toBool());
            });
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(ImageManagerTest, LivePhotoCarriesItsStillAndVideo) {
    ImageRequestSource live = photo(turnedJpeg(), "live");
    live.kind = ImageRequestSource::Kind::livePhoto;
    // The still stays in the source's path and the moving part goes into videoPath; the result is
    // checked against both further down.
    live.videoPath = file("live.mov");
    ASSERT_TRUE(writeVideo(live.videoPath.displayString(), {64, 48}, 0.3));
    PHImageManager manager(configuration());
    PHLivePhotoRequestOptions options;
    options.deliveryMode = PHImageRequestOptionsDeliveryMode::highQualityFormat;

    std::shared_ptr<const PHLivePhoto> result;
    std::atomic<int> calls{0};
    // The callback stores the result before it raises the atomic counter, so once the wait sees 1
    // the plain shared pointer can be read.
    manager.requestLivePhoto(
        live, {400, 400}, PHImageContentMode::aspectFill, options,
        [&](const std::shared_ptr<const PHLivePhoto>& photo, const QVariantMap&) {
            result = photo;
            ++calls;
        });
    ASSERT_TRUE(waitUntil([&] { return calls.load() == 1; }));
    ASSERT_TRUE(result);
    // Fill scales by the larger ratio and does not crop. The upright photo is 1200 by 900, so the
    // factor is 400 / 900, and 1200 * 400 / 900 = 533.3 gives a width of 533 at a height of 400.
    EXPECT_EQ(result->size(), QSize(533, 400));
    EXPECT_TRUE(showsQuadrantsUpright(result->still()));
    EXPECT_EQ(result->videoPath(), live.videoPath);
    EXPECT_EQ(result->imagePath(), turnedJpeg());

    // A plain photo is no live photo.
    calls = 0;
    manager.requestLivePhoto(
        photo(turnedJpeg()), {400, 400}, PHImageContentMode::aspectFill, options,
        [&](const std::shared_ptr<const PHLivePhoto>& photo, const QVariantMap&) {
            // The request is still answered, with a null pointer, so a caller waiting for its
            // callback is not left hanging.
            EXPECT_FALSE(photo);
            ++calls;
        });
    EXPECT_TRUE(waitUntil([&] { return calls.load() == 1; }));
}

TEST_F(ImageManagerTest, VideoRequestsGiveTheFileOffTheMainThread) {
    ImageRequestSource video = photo(file("IMG_0003.MOV"), "video");
    video.kind = ImageRequestSource::Kind::video;
    ASSERT_TRUE(writeVideo(video.path.displayString(), {96, 64}, 0.5));
    PHImageManager manager(configuration());
    PHVideoRequestOptions options;
    options.networkAccessAllowed = true;

    std::shared_ptr<AVAsset> asset;
    std::atomic<bool> done{false};
    // This callback runs on another thread. It assigns asset first and sets done last, and that
    // order is what lets the test thread read asset after the wait.
    manager.requestAVAsset(video, options,
                           [&](const std::shared_ptr<AVAsset>& a,
                               const std::shared_ptr<AVAudioMix>& mix, const QVariantMap& info) {
                               EXPECT_NE(QThread::currentThread(), qApp->thread());
                               EXPECT_TRUE(mix);
                               EXPECT_FALSE(info.contains(PHImageErrorKey));
                               asset = a;
                               done = true;
                           });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    // The request's type promises only an AVAsset, while the URL belongs to AVURLAsset. The cast
    // gives null for another kind of asset, and the assertion then stops the test before the
    // pointer is used.
    auto urlAsset = std::dynamic_pointer_cast<AVURLAsset>(asset);
    ASSERT_TRUE(urlAsset);
    EXPECT_EQ(FilePath::fromFileUrl(urlAsset->url()), video.path);
    // The tolerance accepts 0.35 to 0.65 seconds.
    EXPECT_NEAR(urlAsset->duration(), 0.5, 0.15);

    std::shared_ptr<AVPlayerItem> item;
    // Without this reset the next wait would end at once on the flag left by the previous request,
    // and item would be checked before it is set.
    done = false;
    manager.requestPlayerItem(video, options,
                              [&](const std::shared_ptr<AVPlayerItem>& i, const QVariantMap&) {
                                  item = i;
                                  done = true;
                              });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    ASSERT_TRUE(item);
    EXPECT_EQ(FilePath::fromFileUrl(item->url()), video.path);

    std::shared_ptr<AVAssetExportSession> session;
    done = false;
    manager.requestExportSession(
        video, options, AVAssetExportPresetPassthrough,
        [&](const std::shared_ptr<AVAssetExportSession>& s, const QVariantMap&) {
            session = s;
            done = true;
        });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    ASSERT_TRUE(session);
    // The session needs its destination and file type before the export is started.
    session->setOutputURL(QUrl::fromLocalFile(file("video.mp4")));
    session->setOutputFileType(AVFileTypeMPEG4);
    std::atomic<bool> exported{false};
    session->exportAsynchronously([&] { exported = true; });
    ASSERT_TRUE(waitUntil([&] { return exported.load(); }));
    // The flag only tells that the completion handler ran; the status tells success from failure.
    EXPECT_EQ(session->status(), AVAssetExportSessionStatus::completed);
    // Passthrough must leave the media alone: although the source is named .MOV and the output is
    // asked for as MPEG-4, the two files are equal byte for byte.
    EXPECT_EQ(bytesOf(file("video.mp4")), bytesOf(video.path.displayString()));

    // A photo has no video; an unknown preset gives no session.
    std::atomic<int> nones{0};
    // Two requests are in flight together and may be answered in either order. Each callback
    // updates nones before answered, so when answered reaches 2 both null results have been
    // counted.
    std::atomic<int> answered{0};
    manager.requestAVAsset(photo(turnedJpeg()), options,
                           [&](const std::shared_ptr<AVAsset>& a,
                               const std::shared_ptr<AVAudioMix>&, const QVariantMap&) {
                               nones += a ? 0 : 1;
                               ++answered;
                           });
    manager.requestExportSession(
        video, options, "AVAssetExportPresetLowQuality",
        [&](const std::shared_ptr<AVAssetExportSession>& s, const QVariantMap&) {
            nones += s ? 0 : 1;
            ++answered;
        });
    ASSERT_TRUE(waitUntil([&] { return answered.load() == 2; }));
    EXPECT_EQ(nones.load(), 2);
}

}  // namespace
}  // namespace vorla::test

namespace vorla::test {
namespace {

// The asset holds its own constant copy, so changing the PHAssetData afterwards does not reach an
// asset already made.
PHAsset makeAsset(PHAssetData data) {
    return PHAsset(std::make_shared<const PHAssetData>(data));
}

TEST_F(ImageManagerTest, AssetsAreReadThroughTheirFiles) {
    PHAssetData still;
    still.localIdentifier = "still";
    still.mediaType = PHAssetMediaType::image;
    still.filePath = turnedJpeg();
    still.pixelWidth = 1200;
    still.pixelHeight = 900;
    // Starting from a copy keeps the still's media type, path and size. Only the identifier, the
    // subtype and the paired video differ, so these must be what turns the kind from image to
    // livePhoto.
    PHAssetData live = still;
    live.localIdentifier = "live";
    live.mediaSubtypes = PHAssetMediaSubtype::photoLive;
    live.pairedVideoFilePath = file("live.mov");
    PHAssetData video;
    video.localIdentifier = "video";
    video.mediaType = PHAssetMediaType::video;
    video.filePath = file("clip.mp4");
    ASSERT_TRUE(writeVideo(file("clip.mp4"), {64, 48}, 0.3));

    EXPECT_EQ(ImageRequestSource::forAsset(makeAsset(still)).kind, ImageRequestSource::Kind::image);
    EXPECT_EQ(ImageRequestSource::forAsset(makeAsset(live)).kind,
              ImageRequestSource::Kind::livePhoto);
    EXPECT_EQ(ImageRequestSource::forAsset(makeAsset(video)).kind, ImageRequestSource::Kind::video);
    EXPECT_EQ(ImageRequestSource::forAsset(makeAsset(still)).pixelSize, QSize(1200, 900));

    PHImageManager manager(configuration());
    PHImageRequestOptions options;
    options.synchronous = true;
    options.resizeMode = PHImageRequestOptionsResizeMode::none;
    QImage image;
    manager.requestImage(makeAsset(still), {128, 128}, PHImageContentMode::aspectFit, options,
                         [&](const QImage& result, const QVariantMap&) { image = result; });
    // Fitting 1200 by 900 into 128 by 128 scales by 128 / 1200, and 900 * 128 / 1200 = 96.
    // Ignoring the photo's quarter turn would give 96 by 128 instead.
    EXPECT_EQ(image.size(), QSize(128, 96));
    EXPECT_TRUE(showsQuadrantsUpright(image));

    // A live photo's paired video is not the asset's video; a video's poster frame is its image.
    std::atomic<int> answered{0};
    manager.requestAVAsset(makeAsset(live), {},
                           [&](const std::shared_ptr<AVAsset>& asset,
                               const std::shared_ptr<AVAudioMix>&, const QVariantMap&) {
                               EXPECT_FALSE(asset);
                               ++answered;
                           });
    ASSERT_TRUE(waitUntil([&] { return answered.load() == 1; }));
    manager.requestImage(makeAsset(video), {32, 32}, PHImageContentMode::aspectFit, options,
                         [&](const QImage& result, const QVariantMap&) { image = result; });
    // The 64 by 48 frame is halved to fit. The variable still held the 128 by 96 still before this
    // request, so a callback that never came would fail here too.
    EXPECT_EQ(image.size(), QSize(32, 24));
}

TEST_F(ImageManagerTest, NamesThatAreNotUtf8AreReadByTheirBytes) {
    // Latin-1 names, as an older camera or system writes them.
    const FilePath still = FilePath(dir_.path()).child(QByteArray("caf\xe9.jpg"));
    // The hex escape ends at the m, which is no hex digit. Before a letter from a to f the literal
    // would have to be split.
    const FilePath movie = FilePath(dir_.path()).child(QByteArray("cl\xe9ment.mp4"));
    // The media are first made under ordinary names and then renamed by their raw bytes. The
    // assertion stops the test where the file system refuses such a name.
    ASSERT_EQ(std::rename(FilePath(turnedJpeg()).c_str(), still.c_str()), 0);
    ASSERT_TRUE(writeVideo(file("clip.mp4"), {64, 48}, 0.3));
    ASSERT_EQ(std::rename(FilePath(file("clip.mp4")).c_str(), movie.c_str()), 0);
    PHAssetData photoData;
    photoData.localIdentifier = "still";
    photoData.mediaType = PHAssetMediaType::image;
    photoData.filePath = still;
    PHAssetData videoData;
    videoData.localIdentifier = "video";
    videoData.mediaType = PHAssetMediaType::video;
    videoData.filePath = movie;

    PHImageManager manager(configuration());
    PHImageRequestOptions options;
    options.synchronous = true;
    options.resizeMode = PHImageRequestOptionsResizeMode::none;
    // Both rounds send the same request to the same manager. The image is declared inside the
    // loop, so the second round cannot pass on the first one's result.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "decoded" : "from the thumbnail cache");
        QImage image;
        manager.requestImage(makeAsset(photoData), {128, 128}, PHImageContentMode::aspectFit,
                             options,
                             [&](const QImage& result, const QVariantMap&) { image = result; });
        EXPECT_EQ(image.size(), QSize(128, 96));
        EXPECT_TRUE(showsQuadrantsUpright(image));
    }
    // Exif orientations start at 1, so 0 left in place shows that no answer came.
    int orientation = 0;
    QByteArray data;
    manager.requestImageDataAndOrientation(
        makeAsset(photoData), options,
        [&](const QByteArray& bytes, const QString&, int o, const QVariantMap&) {
            data = bytes;
            orientation = o;
        });
    EXPECT_FALSE(data.isEmpty());
    EXPECT_EQ(orientation, 6);
    QImage poster;
    manager.requestImage(makeAsset(videoData), {32, 32}, PHImageContentMode::aspectFit, options,
                         [&](const QImage& result, const QVariantMap&) { poster = result; });
    EXPECT_EQ(poster.size(), QSize(32, 24));
    // Three outcomes are kept apart: -1 means no answer yet, 0 an answer without an asset, and
    // anything else the duration. The wait ends on 0 as well, and the check after it then fails,
    // since it accepts only 0.15 to 0.45.
    std::atomic<double> duration{-1};
    manager.requestAVAsset(
        makeAsset(videoData), {},
        [&](const std::shared_ptr<AVAsset>& asset, const std::shared_ptr<AVAudioMix>&,
            const QVariantMap&) { duration = asset ? asset->duration() : 0; });
    ASSERT_TRUE(waitUntil([&] { return duration.load() >= 0; }));
    EXPECT_NEAR(duration.load(), 0.3, 0.15);
}

}  // namespace
}  // namespace vorla::test
