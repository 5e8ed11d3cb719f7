// The export's proposed names for photos and videos, and the copy of a video
// into the export folder.
#include "viewer/ViewerExportFiles.h"

#include "imageviews/CircularProgressView.h"
#include "viewer/ViewerExport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vorla {
namespace {

struct PhotoNameRow {
    std::optional<QString> resource;
    bool live;
    std::optional<QString> type;
    QString expected;
};

TEST(ViewerExportNames, PhotosAreProposedUnderTheirLibraryName) {
    const PhotoNameRow rows[] = {
        // A live photo takes the data's extension (the provider then writes
        // "IMG_0001.JPG").
        {QString("IMG_0001.HEIC"), true, QString("public.heic"), "IMG_0001.heic"},
        // Only live photos do.
        {QString("IMG_0002.PNG"), false, QString("public.jpeg"), "IMG_0002.PNG"},
        {std::nullopt, false, QString("public.png"), "image.png"},
        {std::nullopt, false, std::nullopt, "image.jpg"},
        {QString(), false, QString(""), "image.jpg"},
        {QString("IMG_0004.HEIC"), true, std::nullopt, "IMG_0004.jpg"},
        {QString("IMG_0005"), true, QString("public.heic"), "IMG_0005.heic"},
        {QString("IMG_0006."), true, QString("public.heic"), "IMG_0006.heic"},
        {QString("Trip.2019.jpg"), false, QString("public.jpeg"), "Trip.2019.jpg"},
    };
    for (const PhotoNameRow& row : rows) {
        SCOPED_TRACE(row.resource.value_or("(none)").toStdString());
        EXPECT_EQ(proposedPhotoExportName(row.resource, row.live, row.type), row.expected);
    }
    EXPECT_EQ(exportTypeExtension(QString("public.jpeg")), "jpeg");
    EXPECT_EQ(exportTypeExtension(QString("com.example.raw-image")), "raw-image");
    EXPECT_EQ(exportTypeExtension(QString("nodot")), "");
}

TEST(ViewerExportNames, VideosAreNamedVideoWithTheirFilesExtension) {
    EXPECT_EQ(videoExportFileName("/library/IMG_0003.MOV"), "video.MOV");
    EXPECT_EQ(videoExportFileName("/library/clip.mp4"), "video.mp4");
    EXPECT_EQ(videoExportFileName("/library/no-extension"), "video.");
    // Control characters in an extension anyone chose become "_", and an
    // extension too long for a file name is cut.
    EXPECT_EQ(videoExportFileName("/library/a.m\nov"), "video.m_ov");
    const QString name = videoExportFileName("/library/a." + QString(400, 'x'));
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_TRUE(name.startsWith("video."));
}

TEST(ViewerExportNames, ProgressShowsWhileRunningAndHidesAtTheEnd) {
    CircularProgressView view;
    view.setAlpha(0);
    showDownloadProgress(view, 0.25);
    EXPECT_FALSE(view.isHidden());
    EXPECT_EQ(view.alpha(), 1);
    EXPECT_EQ(view.current, 0.25);
    showDownloadProgress(view, 1);
    EXPECT_TRUE(view.isHidden());
    EXPECT_EQ(view.alpha(), 0);
    EXPECT_EQ(view.current, 1);
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList listing(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

TEST(ViewerExportCopy, ReplacesAnEarlierCopyAndLeavesNothingWhenItFails) {
    QTemporaryDir source;
    QTemporaryDir folder;
    // More than one piece of the copy.
    QByteArray bytes(70 << 20, 'v');
    for (int i = 0; i < bytes.size(); i += 4096)
        bytes[i] = char(i / 4096);
    const QString video = source.filePath("IMG_0003.MOV");
    {
        QFile file(video);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    {
        QFile old(folder.filePath("video.MOV"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier export");
    }
    QString error;
    ASSERT_TRUE(copyFileReplacing(FilePath(video), folder.path(), "video.MOV", {}, &error))
        << error.toStdString();
    EXPECT_EQ(readAll(folder.filePath("video.MOV")), bytes);
    EXPECT_EQ(listing(folder.path()), QStringList{"video.MOV"});

    // Stopped after the first piece: the earlier file stays, no part is left.
    int asked = 0;
    EXPECT_FALSE(copyFileReplacing(
        FilePath(video), folder.path(), "video.MOV", [&] { return ++asked < 2; }, &error));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(listing(folder.path()), QStringList{"video.MOV"});
    EXPECT_EQ(readAll(folder.filePath("video.MOV")), bytes);

    // A vanished video, a missing folder, a folder in place of a file.
    EXPECT_FALSE(copyFileReplacing(FilePath(source.filePath("gone.MOV")), folder.path(),
                                   "video.MOV", {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(
        copyFileReplacing(FilePath(video), folder.filePath("missing"), "video.MOV", {}, &error));
    EXPECT_FALSE(
        copyFileReplacing(FilePath(source.path()), folder.path(), "video.MOV", {}, &error));
    EXPECT_EQ(listing(folder.path()), QStringList{"video.MOV"});
}

}  // namespace
}  // namespace vorla
