// The export job both screens drive, on a scripted library: the names of a
// single and a numbered export, the HEIC conversion, the files it writes and
// copies into a temporary export folder and what it says when that fails, its
// waits, and its stop. The copy into the export folder on its own, with
// earlier files and failures.
#include "model/ExportFolderWrites.h"
#include "model/ExportJob.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/media/AVURLAsset.h"

#include "ExportFailures.h"
#include "FolderContents.h"
#include "HeicGridWriter.h"
#include "MediaFixtures.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTransform>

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
        library = std::make_shared<ScriptedLibrary>();
        library->names = {{"a", "IMG_0001.JPG"}, {"b", "IMG_0001.JPG"}, {"live", "IMG_0002.HEIC"}};
    }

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
    const QByteArray jpeg = "\xff\xd8 a";
    EXPECT_EQ(written(grid->writeImage(asset("none"), jpeg, "public.jpeg")), "image1.jpeg");
    EXPECT_EQ(written(grid->writeImage(asset("a"), jpeg, "public.jpeg")), "IMG_0001.JPG");
    // A viewer's export meanwhile writes its own file and leaves the grid's
    // names alone.
    EXPECT_EQ(written(job(ExportNaming::single)->writeImage(asset("a"), jpeg, "public.jpeg")),
              "IMG_0001.JPG");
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
    const ExportCopy copy = grid->copyVideo(FilePath(video("clip.MOV")));
    ASSERT_TRUE(copy.path) << copy.error.toStdString();
    EXPECT_EQ(QFileInfo(*copy.path).fileName(), "video1 2.MOV");
    EXPECT_EQ(test::fileBytes(*copy.path), "video");
    auto session = AVAssetExportSession::make(
        AVURLAsset::make(FilePath(video("s.mov")).toFileUrl()), AVAssetExportPresetPassthrough);
    ASSERT_TRUE(session);
    const QString target = grid->prepareSession(*session);
    EXPECT_EQ(QFileInfo(target).fileName(), "video2.mp4");
    EXPECT_EQ(FilePath::fromFileUrl(session->outputURL()), FilePath(target));
    EXPECT_EQ(session->outputFileType(), AVFileTypeMPEG4);
    // A session's file given up frees its name: an image may take it.
    library->names.insert("mp4", "video2.mp4");
    grid->releaseFile(target);
    EXPECT_EQ(written(grid->writeImage(asset("mp4"), jpeg, "public.jpeg")), "video2.mp4");

    // The next export starts afresh.
    std::shared_ptr<ExportJob> next = job(ExportNaming::numbered);
    EXPECT_EQ(written(next->writeImage(asset("a"), jpeg, "public.jpeg")), "IMG_0001.JPG");
    EXPECT_EQ(written(next->writeImage(asset("none"), jpeg, "public.png")), "image2.png");
}

TEST_F(ExportJobTest, HeicBecomesAnUprightJpegNamedAfterTheConversion) {
    const QImage upright = test::quadrantImage(QSize(300, 200));
    test::HeicGridSpec spec;
    spec.tileSide = 256;
    spec.quarterTurns = 1;
    ASSERT_TRUE(test::writeGridHeic(sources.filePath("rotated.heic"),
                                    upright.transformed(QTransform().rotate(90)), spec));
    const QByteArray heic = test::fileBytes(sources.filePath("rotated.heic"));
    library->names.insert("mixed", "photo.HeIc");
    library->names.insert("heic", "IMG_0001.HEIC");
    library->names.insert("broken", "broken.heif");

    std::shared_ptr<ExportJob> grid = job(ExportNaming::numbered);
    const std::shared_ptr<ActivityImageProvider> converted =
        grid->writeImage(asset("mixed"), heic, "public.heic");
    EXPECT_EQ(written(converted), "photo.JPG");
    const QByteArray bytes = test::fileBytes(*converted->url());
    EXPECT_EQ(bytes, *converted->data());
    QBuffer buffer;
    buffer.setData(bytes);
    EXPECT_EQ(QImageReader(&buffer).format(), "jpeg");
    const QImage image = QImage::fromData(bytes);
    EXPECT_EQ(image.size(), QSize(300, 200));
    EXPECT_TRUE(test::showsQuadrantsUpright(image));

    // The name counted is the one after the conversion.
    EXPECT_EQ(written(grid->writeImage(asset("a"), "\xff\xd8", "public.jpeg")), "IMG_0001.JPG");
    EXPECT_EQ(written(grid->writeImage(asset("heic"), heic, "public.heic")), "IMG_0001 2.JPG");

    // Bytes that do not decode go out as they are, under their own name.
    const QByteArray broken = heic.left(heic.size() / 3);
    EXPECT_EQ(written(grid->writeImage(asset("broken"), broken, "public.heif")), "broken.heif");
    EXPECT_EQ(test::fileBytes(folder.filePath("broken.heif")), broken);
    // A name without extension keeps its lone dot.
    library->names.insert("bare", "photo");
    EXPECT_EQ(written(grid->writeImage(asset("bare"), "x", "public.jpeg")), "photo.");
}

// What a file step says when it fails: the folder could not be written, or
// what was to be exported could not be read. A name whose write failed stays
// free.
TEST_F(ExportJobTest, AFolderThatCannotBeWrittenIsToldApartFromASourceThatCannotBeRead) {
    const QString clip = video("clip.MOV", QByteArray(4096, 'v'));
    const QByteArray jpeg(4096, 'j');
    for (const test::UnwritableFolder& row : test::unwritableExportFolders(folder.path())) {
        SCOPED_TRACE(row.what);
        auto grid = std::make_shared<ExportJob>(library, ExportNaming::numbered, row.folder);
        std::shared_ptr<ActivityImageProvider> image;
        ExportCopy copy;
        {
            std::optional<test::FileSizeLimit> full;
            row.fill(full);
            image = grid->writeImage(asset("a"), jpeg, "public.jpeg");
            copy = grid->copyVideo(FilePath(clip));
        }
        ASSERT_TRUE(image);
        EXPECT_FALSE(image->url());
        EXPECT_FALSE(copy.path);
        EXPECT_EQ(copy.failure, ExportFailure::unwritable) << copy.error.toStdString();
        EXPECT_TRUE(test::folderEntries(folder.filePath("full")).isEmpty());
        // Room again: the names whose writes failed are free.
        if (row.room != 0) {
            EXPECT_EQ(written(grid->writeImage(asset("a"), jpeg, "public.jpeg")), "IMG_0001.JPG");
            EXPECT_EQ(QFileInfo(*grid->copyVideo(FilePath(clip)).path).fileName(), "video2.MOV");
        }
    }
    // A video that is gone, or no file: what cannot be read.
    std::shared_ptr<ExportJob> grid = job(ExportNaming::numbered);
    for (const QString& source : {sources.filePath("gone.MOV"), sources.path()}) {
        const ExportCopy copy = grid->copyVideo(FilePath(source));
        EXPECT_FALSE(copy.path);
        EXPECT_EQ(copy.failure, ExportFailure::unreadable) << source.toStdString();
    }
    // A name taken by a folder: the rename fails, and the name is free once
    // the folder has gone.
    ASSERT_TRUE(QDir(folder.path()).mkdir("IMG_0001.JPG"));
    EXPECT_EQ(written(grid->writeImage(asset("a"), jpeg, "public.jpeg")), "");
    ASSERT_TRUE(QDir(folder.path()).rmdir("IMG_0001.JPG"));
    EXPECT_EQ(written(grid->writeImage(asset("b"), jpeg, "public.jpeg")), "IMG_0001.JPG");
    EXPECT_EQ(test::folderEntries(folder.path()), QStringList({"IMG_0001.JPG", "file", "full"}));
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
        job(ExportNaming::single)->copyVideo(FilePath(video("IMG_0003.MOV"))).path;
    ASSERT_TRUE(copy);
    EXPECT_EQ(QFileInfo(*copy).fileName(), "video.MOV");
    EXPECT_EQ(test::fileBytes(*copy), "video");
    EXPECT_EQ(QFileInfo(*job(ExportNaming::single)->copyVideo(FilePath(video("a.m\nov"))).path)
                  .fileName(),
              "video.m_ov");
    const std::optional<QString> longOne =
        job(ExportNaming::single)->copyVideo(FilePath(video("a." + QString(250, 'x')))).path;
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
    grid->abort();
    EXPECT_TRUE(grid->isAborted());
    EXPECT_EQ(grid->writeImage(asset("a"), "\xff\xd8", "public.jpeg"), nullptr);
    const ExportCopy copy = grid->copyVideo(FilePath(video("clip.mov")));
    EXPECT_FALSE(copy.path);
    EXPECT_EQ(copy.failure, ExportFailure::stopped);
    EXPECT_TRUE(test::folderEntries(folder.path()).isEmpty());
    // Its requests' progress handler stops them at their next report.
    const PHImageRequestOptions options = grid->imageOptions();
    bool stop = false;
    options.progressHandler(0.5, std::nullopt, &stop, {});
    EXPECT_TRUE(stop);
}

// A stop while a video's file is being copied: the copy ends at the next
// piece and leaves nothing in the folder, neither the file nor a part of it,
// and an earlier export's file of that name as it was.
TEST_F(ExportJobTest, AStopDuringAVideoCopyEndsItAndLeavesNoPartialFile) {
    // Three pieces of the copy.
    QByteArray bytes(20 << 20, 'v');
    for (qsizetype i = 0; i < bytes.size(); i += 4096)
        bytes[i] = char(i / 4096);
    const QString clip = video("IMG_0003.MOV", bytes);
    for (const ExportNaming naming : {ExportNaming::single, ExportNaming::numbered}) {
        SCOPED_TRACE(naming == ExportNaming::single ? "single" : "numbered");
        ASSERT_TRUE(test::MediaFixtures::writeBytes(folder.filePath("video.MOV"), "earlier"));
        std::shared_ptr<ExportJob> exporting = job(naming);
        // The copy waits after its first piece until the stop has been made
        // on another thread.
        DispatchSemaphore firstPiece(0);
        DispatchSemaphore stopped(0);
        std::atomic<int> pieces{0};
        exporting->setCopyPieceHook([&] {
            if (++pieces == 1) {
                firstPiece.signal();
                stopped.wait();
            }
        });
        ExportCopy copy;
        DispatchSemaphore done(0);
        DispatchQueue::global(DispatchQoS::userInitiated).async([&] {
            copy = exporting->copyVideo(FilePath(clip));
            done.signal();
        });
        firstPiece.wait();
        // The part written so far is in the folder.
        EXPECT_EQ(test::folderEntries(folder.path()).size(), 2);
        exporting->abort();
        stopped.signal();
        done.wait();
        EXPECT_EQ(pieces.load(), 1);
        EXPECT_FALSE(copy.path);
        EXPECT_EQ(copy.failure, ExportFailure::stopped);
        EXPECT_EQ(test::folderEntries(folder.path()), QStringList{"video.MOV"});
        // (Not EXPECT_EQ: a failure would print the whole copy.)
        EXPECT_TRUE(test::fileBytes(folder.filePath("video.MOV")) == "earlier");
    }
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
    ASSERT_EQ(copyIntoExportFolder(FilePath(video), folder.path(), "video.MOV", {}, &error),
              ExportFailure::none)
        << error.toStdString();
    EXPECT_EQ(test::fileBytes(folder.filePath("video.MOV")), bytes);
    EXPECT_EQ(test::folderEntries(folder.path()), QStringList{"video.MOV"});

    // Stopped after the first piece: the earlier file stays, no part is left.
    int asked = 0;
    EXPECT_EQ(copyIntoExportFolder(
                  FilePath(video), folder.path(), "video.MOV", [&] { return ++asked < 2; }, &error),
              ExportFailure::stopped);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(test::folderEntries(folder.path()), QStringList{"video.MOV"});
    EXPECT_EQ(test::fileBytes(folder.filePath("video.MOV")), bytes);

    // A vanished video, a missing folder, a folder in place of a file.
    EXPECT_EQ(copyIntoExportFolder(FilePath(source.filePath("gone.MOV")), folder.path(),
                                   "video.MOV", {}, &error),
              ExportFailure::unreadable);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(
        copyIntoExportFolder(FilePath(video), folder.filePath("missing"), "video.MOV", {}, &error),
        ExportFailure::unwritable);
    EXPECT_EQ(copyIntoExportFolder(FilePath(source.path()), folder.path(), "video.MOV", {}, &error),
              ExportFailure::unreadable);
    EXPECT_EQ(test::folderEntries(folder.path()), QStringList{"video.MOV"});
}

}  // namespace
}  // namespace vorla
