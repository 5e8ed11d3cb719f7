// The export item provider on a temporary export folder: the bytes under the
// name it is given, and writes that fail without leaving a file.
#include "model/ActivityImageProvider.h"

#include "FolderContents.h"
#include "MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace vorla {
namespace {

// Checks how ActivityImageProvider writes its data to a real export folder and what it reports
// afterwards. Each test gets a fresh export folder and a second temporary directory that lies
// outside it. The write helper builds a provider, lets it write and reads back only url(), so a
// set url() is the sign of success throughout. The tests then compare the bytes on disk, the
// folder's listing and item(), which is a file URL after a successful write and the plain data
// otherwise.
class ActivityImageProviderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(dir.isValid());
    }

    // Writes `bytes` as `name`; the written file's name, or "" when nothing
    // was written.
    QString write(const QString& name, const QByteArray& bytes, const QString& into = {}) {
        ActivityImageProvider provider(bytes);
        // Only a null `into`, the default, selects the fixture's folder. An empty string that is
        // not null goes to the provider as it stands, which is how a test asks for no folder at
        // all.
        provider.writeExportFile(name, into.isNull() ? folder.path() : into);
        return provider.url() ? QFileInfo(*provider.url()).fileName() : QString();
    }

    QTemporaryDir folder;
    QTemporaryDir dir;
};

TEST_F(ActivityImageProviderTest, WritesItsBytesUnderTheNameReplacingAnEarlierFile) {
    ActivityImageProvider provider(QByteArray("first"));
    EXPECT_EQ(provider.writeExportFile("IMG_0001.JPG", folder.path()), ExportFailure::none);
    ASSERT_TRUE(provider.url());
    EXPECT_EQ(*provider.url(), folder.filePath("IMG_0001.JPG"));
    EXPECT_EQ(provider.item(), QVariant(QUrl::fromLocalFile(folder.filePath("IMG_0001.JPG"))));
    EXPECT_EQ(test::fileBytes(folder.filePath("IMG_0001.JPG")), "first");
    // The same name again: the earlier file is replaced.
    EXPECT_EQ(write("IMG_0001.JPG", "second"), "IMG_0001.JPG");
    EXPECT_EQ(test::fileBytes(folder.filePath("IMG_0001.JPG")), "second");
    // Comparing the listing, not just the one file, also catches a second copy left under another
    // name.
    EXPECT_EQ(test::folderEntries(folder.path()), QStringList{"IMG_0001.JPG"});
}

TEST_F(ActivityImageProviderTest, AFailedWriteLeavesNoFileAndNoAddress) {
    // No export folder, none given, a folder where the file would go.
    EXPECT_EQ(write("gone.jpg", "x", folder.filePath("missing")), "");
    EXPECT_EQ(write("gone.jpg", "x", QStringLiteral("")), "");
    ASSERT_TRUE(QDir(folder.path()).mkdir("taken.jpg"));
    // Built directly because the write helper drops the failure code and the provider that the
    // next checks need.
    ActivityImageProvider provider(QByteArray("x"));
    EXPECT_EQ(provider.writeExportFile("taken.jpg", folder.path()), ExportFailure::unwritable);
    EXPECT_FALSE(provider.url());
    EXPECT_EQ(provider.item(), QVariant(QByteArray("x")));
    EXPECT_EQ(test::folderEntries(folder.path()), QStringList{"taken.jpg"});
    EXPECT_TRUE(QFileInfo(folder.filePath("taken.jpg")).isDir());
}

TEST_F(ActivityImageProviderTest, ALinkInTheFolderIsReplacedNotFollowed) {
    // The link's target lies outside the export folder. A write that opened the link would put
    // "exported" into precious.jpg and leave the link in place.
    const QString outside = dir.filePath("precious.jpg");
    ASSERT_TRUE(test::writeBytes(outside, "keep me"));
    ASSERT_TRUE(QFile::link(outside, folder.filePath("photo.jpg")));
    EXPECT_EQ(write("photo.jpg", "exported"), "photo.jpg");
    EXPECT_FALSE(QFileInfo(folder.filePath("photo.jpg")).isSymLink());
    EXPECT_EQ(test::fileBytes(folder.filePath("photo.jpg")), "exported");
    EXPECT_EQ(test::fileBytes(outside), "keep me");
}

TEST_F(ActivityImageProviderTest, ItemAndWhatWritesNothing) {
    // The braces matter: with parentheses around QVariant() this line would declare a function.
    ActivityImageProvider empty{QVariant()};
    EXPECT_EQ(empty.item(), QVariant(QString("")));
    EXPECT_EQ(empty.writeExportFile("a.jpg", folder.path()), ExportFailure::unreadable);
    EXPECT_FALSE(empty.url());

    // QVariant could convert this string to a byte array, so the check shows that only a variant
    // holding bytes counts as data.
    ActivityImageProvider text{QVariant(QString("not bytes"))};
    EXPECT_FALSE(text.data());
    text.writeExportFile("a.jpg", folder.path());
    EXPECT_FALSE(text.url());
    EXPECT_TRUE(test::folderEntries(folder.path()).isEmpty());

    ActivityImageProvider bytes(QByteArray("bytes"));
    EXPECT_EQ(bytes.item(), QVariant(QByteArray("bytes")));
}

}  // namespace
}  // namespace vorla
