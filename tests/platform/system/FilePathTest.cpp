// Paths that keep the file system's bytes: names that are not UTF-8 survive
// every conversion the program makes, and reach open(2) unchanged.

#include "platform/system/FilePath.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace vorla {
namespace {

// \xe9 is é in Latin-1. In UTF-8 it would open a three-byte sequence, but a dot follows, so the
// name is not valid UTF-8.
const QByteArray latin1Name("caf\xe9.jpg");

TEST(FilePath, KeepsBytesThatAreNotUtf8) {
    const FilePath path = FilePath::fromBytes("/photos/" + latin1Name);
    EXPECT_FALSE(path.isValidUtf8());
    EXPECT_EQ(path.bytes(), "/photos/" + latin1Name);
    EXPECT_EQ(path.fileNameBytes(), latin1Name);
    // The bytes ef bf bd are U+FFFD, the replacement character. The original byte cannot be
    // recovered from it.
    EXPECT_EQ(path.fileName(), QString::fromUtf8("caf\xef\xbf\xbd.jpg")) << "for display only";
    EXPECT_EQ(path.extension(), QStringLiteral("jpg"));
    EXPECT_EQ(path.parent(), FilePath(QStringLiteral("/photos")));
    // What QString would do to it: another file.
    EXPECT_NE(FilePath(QFile::decodeName(path.bytes())), path);
    // The URL carries the raw byte percent-encoded, so the way there and back loses nothing.
    EXPECT_EQ(FilePath::fromFileUrl(path.toFileUrl()), path);
    EXPECT_EQ(path.fileUri(), "file:///photos/caf%E9.jpg");

    const FilePath text(QStringLiteral("/photos/Ürlaub.jpg"));
    EXPECT_TRUE(text.isValidUtf8());
    EXPECT_EQ(text.displayString(), QStringLiteral("/photos/Ürlaub.jpg"));
    EXPECT_EQ(FilePath::fromFileUrl(QUrl::fromLocalFile(text.displayString())), text);
}

TEST(FilePath, TellsWhatLiesInsideAFolder) {
    const FilePath root(QStringLiteral("/a/Pictures"));
    // "/a/Pictures2" begins with the same text as the root, so a plain prefix test would wrongly
    // accept it; the match must end at a slash.
    const struct {
        const char* path;
        bool inside;
        bool insideOrEqual;
    } cases[] = {
        {"/a/Pictures/x.jpg", true, true}, {"/a/Pictures/sub/x.jpg", true, true},
        {"/a/Pictures", false, true},      {"/a/Pictures2/x.jpg", false, false},
        {"/a/Pictur", false, false},       {"/a", false, false},
    };
    for (const auto& c : cases) {
        const FilePath path = FilePath::fromBytes(c.path);
        EXPECT_EQ(path.isInside(root), c.inside) << c.path;
        EXPECT_EQ(path.isInsideOrEqual(root), c.insideOrEqual) << c.path;
    }
    // The root folder already ends in a slash. Adding another before comparing would look for "//"
    // and miss "/x".
    EXPECT_TRUE(FilePath::fromBytes("/x").isInside(FilePath::fromBytes("/")));
}

TEST(FilePath, OpensAFileByItsBytes) {
    QTemporaryDir dir;
    const FilePath path = FilePath(dir.path()).child(latin1Name);
    // Created with the system call, so the raw bytes reach the disk without passing through Qt.
    // O_EXCL makes sure that the file is new.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "bytes", 5), 5);
    ::close(fd);

    // Decoding replaces the bad byte, so encoding the name again gives a different one that does
    // not exist.
    QFile lossy(QFile::decodeName(path.bytes()));
    EXPECT_FALSE(lossy.open(QIODevice::ReadOnly)) << "Qt's own names cannot reach this file";
    QFile file;
    ASSERT_TRUE(path.open(file, QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "bytes");
    QFile missing;
    EXPECT_FALSE(path.child(QByteArray("none")).open(missing, QIODevice::ReadOnly));
}

}  // namespace
}  // namespace vorla
