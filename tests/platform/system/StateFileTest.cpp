// The state-file writer: a file is replaced by all of its new bytes or keeps
// its old ones, whatever fails; its temporary has the private form that the
// left-over rule removes; permissions and links are kept.
#include "platform/system/StateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "FileSizeLimit.h"
#include "FolderContents.h"

namespace vorla {
namespace {

using test::fileBytes;
using test::folderEntries;

mode_t permissions(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

TEST(StateFile, AFailedWriteLeavesTheOldBytesAndNoTemporary) {
    // Small writes are the ones a buffered writer kept in memory until the
    // rename, where their failure went unseen: each size is tried on a disk
    // that is full at once and on one that fills in the middle.
    const QByteArray old = "the old content";
    struct Case {
        const char* name;
        qsizetype size;
        rlim_t limit;
    };
    const Case cases[] = {
        {"a few bytes, no room", 80, 0},
        {"a few bytes, room for part", 80, 20},
        {"a block, room for part", 200 * 1024, 64 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("state.archive");
        ASSERT_TRUE(StateFile::write(path, old));
        const QByteArray bytes(c.size, 'n');
        bool written = true;
        {
            test::FileSizeLimit full(c.limit);
            written = StateFile::write(path, bytes);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(fileBytes(path), old);
        EXPECT_EQ(folderEntries(dir.path()), QStringList{"state.archive"});
        // With room again the same write goes through.
        EXPECT_TRUE(StateFile::write(path, bytes));
        EXPECT_EQ(fileBytes(path), bytes);
    }
}

TEST(StateFile, NothingIsRenamedWhenTheProducerOrTheTargetFails) {
    QTemporaryDir dir;
    const QString path = dir.filePath("history.plist");
    ASSERT_TRUE(StateFile::write(path, QByteArray("old")));

    // A producer that gives up after writing part of its content.
    EXPECT_FALSE(StateFile::write(path, [](QIODevice& device) {
        device.write("half of it");
        return false;
    }));
    EXPECT_EQ(fileBytes(path), "old");

    // A folder in the target's place, and a folder that is not there.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken"));
    EXPECT_FALSE(StateFile::write(dir.filePath("taken"), QByteArray("x")));
    EXPECT_TRUE(QFileInfo(dir.filePath("taken")).isDir());
    EXPECT_FALSE(StateFile::write(dir.filePath("missing/history.plist"), QByteArray("x")));
    EXPECT_EQ(folderEntries(dir.path()), (QStringList{"history.plist", "taken"}));
}

TEST(StateFile, TheTemporaryHasThePrivateForm) {
    QTemporaryDir dir;
    const QString path = dir.filePath("images.archive");
    QStringList whileWriting;
    ASSERT_TRUE(StateFile::write(path, [&](QIODevice& device) {
        whileWriting = folderEntries(dir.path());
        return device.write("content") == 7;
    }));
    ASSERT_EQ(whileWriting.size(), 1);
    EXPECT_TRUE(whileWriting[0].startsWith(".images.archive.vorla-tmp-"))
        << qPrintable(whileWriting[0]);
    EXPECT_TRUE(StateFile::isTemporaryOf(whileWriting[0], "images.archive"));
    EXPECT_FALSE(StateFile::isTemporaryOf(whileWriting[0], "history.plist"));
    EXPECT_EQ(folderEntries(dir.path()), QStringList{"images.archive"});
}

TEST(StateFile, PermissionsAndLinksAreKept) {
    QTemporaryDir dir;
    const QString path = dir.filePath("selection.archive");
    ASSERT_TRUE(StateFile::write(path, QByteArray("first")));
    // The program's state is nobody else's to read.
    EXPECT_EQ(permissions(path), mode_t(0600));
    ASSERT_TRUE(QFile::setPermissions(
        path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(StateFile::write(path, QByteArray("second")));
    EXPECT_EQ(permissions(path), mode_t(0644));

    // A link is written through: it stays a link, its target gets the bytes.
    ASSERT_TRUE(QDir(dir.path()).mkdir("elsewhere"));
    const QString target = dir.filePath("elsewhere/real.archive");
    ASSERT_TRUE(StateFile::write(target, QByteArray("old")));
    const QString link = dir.filePath("linked.archive");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(StateFile::write(link, QByteArray("new")));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(fileBytes(target), "new");
}

}  // namespace
}  // namespace vorla
