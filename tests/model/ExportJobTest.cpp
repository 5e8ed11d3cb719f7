// The export job both screens drive, on a scripted library: the names of a
// single and a numbered export, the files it writes and copies into a
// temporary export folder, its waits, and its stop. The copy into the export
// folder on its own, with earlier files and failures.
#include "model/ExportFolderWrites.h"
#include "model/ExportJob.h"
#include "model/UsedExportFileNames.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/media/AVURLAsset.h"

#include "FolderContents.h"
#include "MediaFixtures.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace vorla {
namespace {

PHAsset asset(const QString& id, quint32 subtypes = PHAssetMediaSubtype::none) {
    auto data = std::make_shared<PHAssetData>();
    data->localIdentifier = id;
    data->mediaSubtypes = subtypes;
    return PHAsset(std::move(data));
}

// Resource names by identifier; image requests answered on another thread
// when the case says so, or held until it does.
class ScriptedLibrary : public ExportLibrary {
  public:
    PHImageRequestID requestImageData(const PHAsset&, const PHImageRequestOptions& options,
                                      PHImageManager::ImageDataResultHandler handler) override {
        std::lock_guard lock(mutex);
        lastOptions = options;
        const PHImageRequestID id = ++requests;
        if (held) {
            heldHandler = std::move(handler);
            return id;
        }
        std::thread([handler = std::move(handler), bytes = bytes] {
            handler(bytes, QStringLiteral("public.jpeg"), 1, {});
        }).detach();
        return id;
    }
    void cancelImageRequest(PHImageRequestID requestId) override {
        std::lock_guard lock(mutex);
        cancelled.push_back(requestId);
    }
    std::optional<QString> firstResourceName(const PHAsset& asset) override {
        std::lock_guard lock(mutex);
        if (!names.contains(asset.localIdentifier()))
            return std::nullopt;
        return names.value(asset.localIdentifier());
    }

    std::mutex mutex;  // guards the fields below
    QHash<QString, QString> names;
    QByteArray bytes = "\xff\xd8 bytes";
    bool held = false;
    PHImageManager::ImageDataResultHandler heldHandler;
    PHImageRequestOptions lastOptions;
    PHImageRequestID requests = 0;
    std::vector<PHImageRequestID> cancelled;
};

class ExportJobTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        UsedExportFileNames::clear();
        library = std::make_shared<ScriptedLibrary>();
        library->names = {{"a", "IMG_0001.JPG"}, {"b", "IMG_0001.JPG"}, {"live", "IMG_0002.HEIC"}};
    }
    void TearDown() override { UsedExportFileNames::clear(); }

    std::shared_ptr<ExportJob> job(ExportNaming naming) {
        return std::make_shared<ExportJob>(library, naming, folder.path());
    }
    // The written file's name, or "" when there is none.
    static QString written(const std::shared_ptr<ActivityImageProvider>& provider) {
        return provider && provider->url() ? QFileInfo(*provider->url()).fileName() : QString();
    }
    QString video(const QString& name, const QByteArray& bytes = "video") {
        const QString path = sources.filePath(name);
        EXPECT_TRUE(test::MediaFixtures::writeBytes(path, bytes));
        return path;
    }

    QTemporaryDir folder;
    QTemporaryDir sources;
    std::shared_ptr<ScriptedLibrary> library;
};

TEST_F(ExportJobTest, ANumberedExportCountsItsFilesAndNeverReplacesOne) {
    std::shared_ptr<ExportJob> grid = job(ExportNaming::numbered);
    grid->start();
    const QByteArray jpeg = "\xff\xd8 a";
    EXPECT_EQ(written(grid->writeImage(asset("none"), jpeg, "public.jpeg")), "image1.jpeg");
    EXPECT_EQ(written(grid->writeImage(asset("a"), jpeg, "public.jpeg")), "IMG_0001.JPG");
    EXPECT_EQ(written(grid->writeImage(asset("b"), jpeg, "public.jpeg")), "IMG_0001 2.JPG");
    // The counter counts every image, named after a resource or not.
    EXPECT_EQ(written(grid->writeImage(asset("none"), jpeg, QString())), "image4.jpg");
    EXPECT_EQ(written(grid->writeImage(asset("live", PHAssetMediaSubtype::photoLive), jpeg,
                                       "public.jpeg")),
              "IMG_0002.jpeg");

    // Videos count on their own; an image named like one keeps the name.
    EXPECT_EQ(written(grid->writeImage(asset("odd"), jpeg, QString("public.mov"))), "image6.mov");
    library->names.insert("odd2", "video1.MOV");
    EXPECT_EQ(written(grid->writeImage(asset("odd2"), jpeg, "public.jpeg")), "video1.MOV");
    const std::optional<QString> copy = grid->copyVideo(FilePath(video("clip.MOV")));
    ASSERT_TRUE(copy);
    EXPECT_EQ(QFileInfo(*copy).fileName(), "video1 2.MOV");
    EXPECT_EQ(test::fileBytes(*copy), "video");
    auto session = AVAssetExportSession::make(
        AVURLAsset::make(FilePath(video("s.mov")).toFileUrl()), AVAssetExportPresetPassthrough);
    ASSERT_TRUE(session);
    const QString target = grid->prepareSession(*session);
    EXPECT_EQ(QFileInfo(target).fileName(), "video2.mp4");
    EXPECT_EQ(FilePath::fromFileUrl(session->outputURL()), FilePath(target));
    EXPECT_EQ(session->outputFileType(), AVFileTypeMPEG4);
    // A session's file given up frees its name.
    EXPECT_TRUE(UsedExportFileNames::contains("video2.mp4"));
    grid->releaseFile(target);
    EXPECT_FALSE(UsedExportFileNames::contains("video2.mp4"));

    // The next export starts afresh.
    std::shared_ptr<ExportJob> next = job(ExportNaming::numbered);
    next->start();
    EXPECT_EQ(written(next->writeImage(asset("a"), jpeg, "public.jpeg")), "IMG_0001.JPG");
    EXPECT_EQ(written(next->writeImage(asset("none"), jpeg, "public.png")), "image2.png");
}

TEST_F(ExportJobTest, ASingleExportWritesItsOneFileUnderTheSameNameEachTime) {
    const QByteArray jpeg = "\xff\xd8 a";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::shared_ptr<ExportJob> viewer = job(ExportNaming::single);
        EXPECT_EQ(written(viewer->writeImage(asset("a"), jpeg, "public.jpeg")), "IMG_0001.JPG");
        EXPECT_EQ(written(job(ExportNaming::single)->writeImage(asset("none"), jpeg, QString())),
                  "image.jpg");
    }
    EXPECT_EQ(test::folderEntries(folder.path()), QStringList({"IMG_0001.JPG", "image.jpg"}));

    // A video replaces an earlier export's; control characters in its
    // extension become "_", and an extension too long for a file name is cut.
    ASSERT_TRUE(test::MediaFixtures::writeBytes(folder.filePath("video.MOV"), "an earlier one"));
    const std::optional<QString> copy =
        job(ExportNaming::single)->copyVideo(FilePath(video("IMG_0003.MOV")));
    ASSERT_TRUE(copy);
    EXPECT_EQ(QFileInfo(*copy).fileName(), "video.MOV");
    EXPECT_EQ(test::fileBytes(*copy), "video");
    EXPECT_EQ(
        QFileInfo(*job(ExportNaming::single)->copyVideo(FilePath(video("a.m\nov")))).fileName(),
        "video.m_ov");
    const std::optional<QString> longOne =
        job(ExportNaming::single)->copyVideo(FilePath(video("a." + QString(250, 'x'))));
    ASSERT_TRUE(longOne);
    EXPECT_LE(QFileInfo(*longOne).fileName().toUtf8().size(), 255);
    EXPECT_TRUE(QFileInfo(*longOne).fileName().startsWith("video."));

    // What an export session writes replaces nothing: the old file goes first.
    ASSERT_TRUE(test::MediaFixtures::writeBytes(folder.filePath("video.mp4"), "old"));
    auto session = AVAssetExportSession::make(
        AVURLAsset::make(FilePath(video("s.mov")).toFileUrl()), AVAssetExportPresetPassthrough);
    const QString target = job(ExportNaming::single)->prepareSession(*session);
    EXPECT_EQ(QFileInfo(target).fileName(), "video.mp4");
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(ExportJobTest, AStoppedJobWritesAndCopiesNothing) {
    std::shared_ptr<ExportJob> grid = job(ExportNaming::numbered);
    grid->start();
    grid->abort();
    EXPECT_TRUE(grid->isAborted());
    EXPECT_EQ(grid->writeImage(asset("a"), "\xff\xd8", "public.jpeg"), nullptr);
    QString error;
    EXPECT_FALSE(grid->copyVideo(FilePath(video("clip.mov")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(test::folderEntries(folder.path()).isEmpty());
    EXPECT_TRUE(UsedExportFileNames::snapshot().isEmpty());
    // Its requests' progress handler stops them at their next report.
    const PHImageRequestOptions options = grid->imageOptions();
    bool stop = false;
    options.progressHandler(0.5, std::nullopt, &stop, {});
    EXPECT_TRUE(stop);
}

TEST_F(ExportJobTest, AWaitEndsWithTheResultOrWithTheStop) {
    std::shared_ptr<ExportJob> grid = job(ExportNaming::numbered);
    // Delivered on another thread: the wait returns it.
    const std::optional<ExportImageData> image = grid->awaitImageData(asset("a"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->data, library->bytes);
    EXPECT_EQ(image->dataUTI, "public.jpeg");
    EXPECT_FALSE(image->failed);
    EXPECT_EQ(grid->requestInFlight(), 0);
    // The progress of a running job reaches the screen's handler.
    double reported = -1;
    const PHImageRequestOptions options =
        grid->imageOptions([&](double value, const std::optional<QString>&) { reported = value; });
    bool stop = false;
    options.progressHandler(0.25, std::nullopt, &stop, {});
    EXPECT_FALSE(stop);
    EXPECT_EQ(reported, 0.25);

    // Held: a stop cancels the request in flight and ends the wait with none.
    {
        std::lock_guard lock(library->mutex);
        library->held = true;
    }
    std::atomic<bool> returned{false};
    std::optional<ExportImageData> late;
    DispatchSemaphore done(0);
    DispatchQueue::global(DispatchQoS::userInitiated).async([&] {
        late = grid->awaitImageData(asset("b"));
        returned = true;
        done.signal();
    });
    EXPECT_TRUE(test::waitUntil([&] { return grid->requestInFlight() != 0; }));
    const PHImageRequestID inFlight = grid->requestInFlight();
    EXPECT_FALSE(returned);
    // Without the stop flag nothing is cancelled.
    grid->cancelRequestInFlight();
    EXPECT_TRUE(library->cancelled.empty());
    grid->abort();
    grid->cancelRequestInFlight();
    done.wait();
    EXPECT_FALSE(late);
    EXPECT_EQ(library->cancelled, std::vector<PHImageRequestID>{inFlight});
    // The held result comes after all and changes nothing.
    if (library->heldHandler)
        library->heldHandler(library->bytes, "public.jpeg", 1, {});
    EXPECT_TRUE(test::folderEntries(folder.path()).isEmpty());
}

TEST(ExportFolderWrites, ACopyReplacesAnEarlierOneAndLeavesNothingWhenItFails) {
    QTemporaryDir source;
    QTemporaryDir folder;
    // More than one piece of the copy.
    QByteArray bytes(70 << 20, 'v');
    for (int i = 0; i < bytes.size(); i += 4096)
        bytes[i] = char(i / 4096);
    const QString video = source.filePath("IMG_0003.MOV");
    ASSERT_TRUE(test::MediaFixtures::writeBytes(video, bytes));
    ASSERT_TRUE(test::MediaFixtures::writeBytes(folder.filePath("video.MOV"), "an earlier export"));
    QString error;
    ASSERT_TRUE(copyIntoExportFolder(FilePath(video), folder.path(), "video.MOV", {}, &error))
        << error.toStdString();
    EXPECT_EQ(test::fileBytes(folder.filePath("video.MOV")), bytes);
    EXPECT_EQ(test::folderEntries(folder.path()), QStringList{"video.MOV"});

    // Stopped after the first piece: the earlier file stays, no part is left.
    int asked = 0;
    EXPECT_FALSE(copyIntoExportFolder(
        FilePath(video), folder.path(), "video.MOV", [&] { return ++asked < 2; }, &error));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(test::folderEntries(folder.path()), QStringList{"video.MOV"});
    EXPECT_EQ(test::fileBytes(folder.filePath("video.MOV")), bytes);

    // A vanished video, a missing folder, a folder in place of a file.
    EXPECT_FALSE(copyIntoExportFolder(FilePath(source.filePath("gone.MOV")), folder.path(),
                                      "video.MOV", {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(
        copyIntoExportFolder(FilePath(video), folder.filePath("missing"), "video.MOV", {}, &error));
    EXPECT_FALSE(
        copyIntoExportFolder(FilePath(source.path()), folder.path(), "video.MOV", {}, &error));
    EXPECT_EQ(test::folderEntries(folder.path()), QStringList{"video.MOV"});
}

}  // namespace
}  // namespace vorla
