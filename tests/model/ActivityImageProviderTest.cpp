// The export item provider on a temporary export folder: its names within one
// export, the HEIC conversion, and writes that fail without leaving a file or
// taking a name.
#include "model/ActivityImageProvider.h"

#include "model/AppDelegate.h"
#include "model/UsedExportFileNames.h"

#include "HeicGridWriter.h"
#include "MediaFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTransform>
#include <QUrl>

#include <gtest/gtest.h>

namespace vorla {
namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray formatOf(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    return QImageReader(&buffer).format();
}

class ActivityImageProviderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UsedExportFileNames::clear();
        ASSERT_TRUE(folder.isValid());
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(test::writeJpeg(dir.filePath("in.jpg"), image));
        jpeg = readAll(dir.filePath("in.jpg"));
    }
    void TearDown() override { UsedExportFileNames::clear(); }

    // Writes `bytes` proposed as `name`; the written file's name, or "" when
    // nothing was written.
    QString write(const QString& name, const QByteArray& bytes, const QString& into = {}) {
        ActivityImageProvider provider(bytes);
        provider.writeExportFile(name, into.isNull() ? folder.path() : into);
        return provider.url() ? QFileInfo(*provider.url()).fileName() : QString();
    }
    QStringList listing() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    QTemporaryDir folder;
    QTemporaryDir dir;
    QByteArray jpeg;
};

TEST_F(ActivityImageProviderTest, NamesAreUniqueWithinOneExportAndStartAgainAfterIt) {
    EXPECT_EQ(write("IMG_0001.JPG", jpeg), "IMG_0001.JPG");
    EXPECT_EQ(write("IMG_0001.JPG", "second"), "IMG_0001 2.JPG");
    EXPECT_EQ(write("IMG_0001.JPG", "third"), "IMG_0001 3.JPG");
    EXPECT_EQ(write("photo", "x"), "photo.");
    EXPECT_EQ(listing(),
              (QStringList{"IMG_0001 2.JPG", "IMG_0001 3.JPG", "IMG_0001.JPG", "photo."}));
    EXPECT_EQ(readAll(folder.filePath("IMG_0001 3.JPG")), "third");
    // A new export replaces the old file of that name.
    UsedExportFileNames::clear();
    EXPECT_EQ(write("IMG_0001.JPG", "new"), "IMG_0001.JPG");
    EXPECT_EQ(readAll(folder.filePath("IMG_0001.JPG")), "new");
    // The number goes before the counter.
    ActivityImageProvider numbered(QByteArray("n"));
    numbered.number = 3;
    numbered.writeExportFile(QString("image.png"), folder.path());
    ASSERT_TRUE(numbered.url());
    EXPECT_EQ(QFileInfo(*numbered.url()).fileName(), "image_3.png");
    // A name from a file name anyone chose: one line, and at most 255 bytes
    // with its counter, so the write succeeds.
    EXPECT_EQ(write("a\nb\tc.jpg", "x"), "a_b_c.jpg");
    const QString longName = QString(250, 'L') + ".jpg";
    EXPECT_EQ(write(longName, "1"), longName);
    EXPECT_EQ(write(longName, "2"), QString(249, 'L') + " 2.jpg");
    EXPECT_EQ(readAll(folder.filePath(QString(249, 'L') + " 2.jpg")), "2");
}

TEST_F(ActivityImageProviderTest, HeicBecomesAnUprightJpegUnlessItDoesNotDecode) {
    const QImage upright = test::quadrantImage(QSize(300, 200));
    test::HeicGridSpec spec;
    spec.tileSide = 256;
    spec.quarterTurns = 1;
    ASSERT_TRUE(test::writeGridHeic(dir.filePath("rotated.heic"),
                                    upright.transformed(QTransform().rotate(90)), spec));
    const QByteArray heic = readAll(dir.filePath("rotated.heic"));

    ActivityImageProvider provider(heic);
    provider.writeExportFile(QString("photo.HeIc"), folder.path());
    ASSERT_TRUE(provider.url());
    EXPECT_EQ(QFileInfo(*provider.url()).fileName(), "photo.JPG");
    const QByteArray written = readAll(*provider.url());
    EXPECT_EQ(written, *provider.data());
    EXPECT_EQ(formatOf(written), "jpeg");
    QImage image = QImage::fromData(written);
    EXPECT_EQ(image.size(), QSize(300, 200));
    EXPECT_TRUE(test::showsQuadrantsUpright(image));

    // The name after the conversion is the one counted.
    EXPECT_EQ(write("IMG_0001.JPG", jpeg), "IMG_0001.JPG");
    EXPECT_EQ(write("IMG_0001.HEIC", heic), "IMG_0001 2.JPG");

    // Bytes that do not decode go out as they are, under their own name.
    const QByteArray broken = heic.left(heic.size() / 3);
    EXPECT_EQ(write("broken.heif", broken), "broken.heif");
    EXPECT_EQ(readAll(folder.filePath("broken.heif")), broken);
}

TEST_F(ActivityImageProviderTest, AFailedWriteLeavesNoFileAndKeepsTheNameFree) {
    // No export folder.
    EXPECT_EQ(write("gone.jpg", jpeg, folder.filePath("missing")), "");
    EXPECT_FALSE(UsedExportFileNames::contains("gone.jpg"));
    EXPECT_EQ(write("gone.jpg", jpeg), "gone.jpg");
    // The name taken by a folder: the rename fails, the temporary goes.
    ASSERT_TRUE(QDir(folder.path()).mkdir("taken.jpg"));
    EXPECT_EQ(write("taken.jpg", jpeg), "");
    EXPECT_FALSE(UsedExportFileNames::contains("taken.jpg"));
    EXPECT_EQ(listing(), (QStringList{"gone.jpg", "taken.jpg"}));
    EXPECT_TRUE(QFileInfo(folder.filePath("taken.jpg")).isDir());
}

TEST_F(ActivityImageProviderTest, ALinkInTheFolderIsReplacedNotFollowed) {
    const QString outside = dir.filePath("precious.jpg");
    ASSERT_TRUE(test::writeBytes(outside, "keep me"));
    ASSERT_TRUE(QFile::link(outside, folder.filePath("photo.jpg")));
    EXPECT_EQ(write("photo.jpg", "exported"), "photo.jpg");
    EXPECT_FALSE(QFileInfo(folder.filePath("photo.jpg")).isSymLink());
    EXPECT_EQ(readAll(folder.filePath("photo.jpg")), "exported");
    EXPECT_EQ(readAll(outside), "keep me");
}

TEST_F(ActivityImageProviderTest, ItemAndWhatWritesNothing) {
    ActivityImageProvider empty{QVariant()};
    EXPECT_EQ(empty.item(), QVariant(QString("")));
    empty.writeExportFile(QString("a.jpg"), folder.path());
    EXPECT_FALSE(empty.url());

    ActivityImageProvider text{QVariant(QString("not bytes"))};
    EXPECT_FALSE(text.data());
    text.writeExportFile(QString("a.jpg"), folder.path());
    EXPECT_FALSE(text.url());

    ActivityImageProvider bytes(jpeg);
    EXPECT_EQ(bytes.item(), QVariant(jpeg));
    bytes.writeExportFile(std::nullopt, folder.path());
    EXPECT_FALSE(bytes.url());
    EXPECT_TRUE(listing().isEmpty());

    // Through the application delegate's export folder.
    AppDelegate delegate;
    delegate.exportDirURL.set(folder.path());
    bytes.writeExportFile(QString("a.jpg"));
    ASSERT_TRUE(bytes.url());
    EXPECT_EQ(bytes.item(), QVariant(QUrl::fromLocalFile(folder.filePath("a.jpg"))));
    EXPECT_EQ(listing(), QStringList{"a.jpg"});
}

}  // namespace
}  // namespace vorla
