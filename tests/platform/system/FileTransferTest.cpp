// Copies and moves into a chosen folder never replace, never follow a link,
// keep every source on failure and cancel cleanly; across file systems a
// move is a synced copy linked into place before the source goes.
#include "platform/system/FileTransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "FolderContents.h"

namespace vorla {
namespace {

using Mode = FileTransfer::Mode;
using Status = FileTransferResult::Status;

// Replaces the content of an existing file; false if it cannot be opened or not every byte was
// accepted.
bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

using test::fileBytes;
using test::folderEntries;

class FileTransferTest : public ::testing::Test {
  protected:
    // Tests also call this themselves after deleting the folders. mkpath succeeds for a folder
    // that is already there, so calling it again does no harm.
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(sources()));
        ASSERT_TRUE(QDir().mkpath(destination()));
    }
    QString sources() const { return dir.filePath("export"); }
    QString destination() const { return dir.filePath("chosen"); }
    QString source(const QString& name) const { return sources() + "/" + name; }
    QString target(const QString& name) const { return destination() + "/" + name; }

    QTemporaryDir dir;
};

TEST(FileTransferNames, TakenNamesGetANumberBeforeTheExtension) {
    // The first try is the name itself, so numbers start at 2. Only the last dot starts an
    // extension, and a dot at the very beginning does not.
    const struct {
        const char* name;
        int n;
        const char* expected;
    } cases[] = {
        {"IMG_0001.JPG", 1, "IMG_0001.JPG"},   {"IMG_0001.JPG", 2, "IMG_0001 2.JPG"},
        {"IMG_0001.JPG", 3, "IMG_0001 3.JPG"}, {"video", 2, "video 2"},
        {".profile", 2, ".profile 2"},         {"a.tar.gz", 2, "a.tar 2.gz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileTransfer::candidateName(c.name, c.n), QByteArray(c.expected)) << c.name;

    // Names at the limit: the stem gives way, whole characters at a time.
    const QByteArray umlaut = "\xc3\xa4";  // two bytes of UTF-8
    struct Long {
        const char* what;
        QByteArray name;
        int n;
    };
    // With 251 letters and ".jpg" the name has 255 bytes. " 2" needs two more, so the stem shrinks
    // to 249: 249 + 2 + 4 = 255. " 10" needs three and leaves 248. In the two-byte row, the two
    // bytes to give up are exactly one character.
    const Long longNames[] = {
        {"254 bytes", QByteArray(250, 'a') + ".jpg", 2},
        {"255 bytes", QByteArray(251, 'a') + ".jpg", 2},
        {"255 bytes, tenth try", QByteArray(251, 'a') + ".jpg", 10},
        {"two-byte characters", QByteArray("b") + umlaut.repeated(125) + ".jpg", 2},
        {"no extension", QByteArray(255, 'c'), 3},
        {"an extension of 252 bytes", "d." + QByteArray(253, 'e'), 2},
    };
    for (const Long& c : longNames) {
        SCOPED_TRACE(c.what);
        // Guards the table: each input must itself be a legal name, or the limit on the result
        // would say little.
        ASSERT_LE(c.name.size(), FileTransfer::maxNameBytes);
        const QByteArray candidate = FileTransfer::candidateName(c.name, c.n);
        EXPECT_LE(candidate.size(), FileTransfer::maxNameBytes);
        EXPECT_TRUE(candidate.contains(" " + QByteArray::number(c.n)));
        // Half a character would turn into a replacement character in the QString, so the bytes
        // would not come back the same.
        EXPECT_TRUE(QString::fromUtf8(candidate).toUtf8() == candidate) << "cut inside a character";
        if (c.name.endsWith(".jpg"))
            EXPECT_TRUE(candidate.endsWith(" " + QByteArray::number(c.n) + ".jpg"));
    }
}

// An export of a file whose name is as long as a name can be, into a folder
// where that name is taken.
TEST_F(FileTransferTest, ANameAtTheLimitThatIsTakenGetsAShorterOne) {
    const QString name = QString(251, QLatin1Char('a')) + QStringLiteral(".jpg");
    for (const Mode mode : {Mode::copy, Mode::move}) {
        QDir(destination()).removeRecursively();
        // Puts both folders back after the removal, which also clears the files placed in the
        // round before.
        SetUp();
        ASSERT_TRUE(write(source(name), "new photo"));
        ASSERT_TRUE(write(target(name), "old photo"));
        const FileTransferResult result = FileTransfer(mode, destination()).run({source(name)});
        ASSERT_EQ(result.status, Status::done) << result.error.toStdString();
        ASSERT_EQ(result.placed.size(), 1);
        // Two letters make room for " 2", so the new name again has 255 bytes.
        EXPECT_EQ(result.placed[0].displayString(),
                  target(QString(249, QLatin1Char('a')) + QStringLiteral(" 2.jpg")));
        EXPECT_EQ(fileBytes(result.placed[0].displayString()), "new photo");
        EXPECT_EQ(fileBytes(target(name)), "old photo");
    }
}

// The same collisions for every way a file gets there.
TEST_F(FileTransferTest, NeverReplacesAFileAndFollowsNoLink) {
    // The first flag of the seam makes a move act as if it crossed file systems, the second does
    // without unnamed files. This way every route is taken inside one temporary folder.
    const struct {
        const char* name;
        Mode mode;
        FileTransfer::Seam seam;
    } ways[] = {
        {"copy", Mode::copy, {}},
        {"copy without unnamed files", Mode::copy, {false, true}},
        {"move by rename", Mode::move, {}},
        {"move across file systems", Mode::move, {true, false}},
        {"move across file systems without unnamed files", Mode::move, {true, true}},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        QDir(destination()).removeRecursively();
        // A copy leaves its sources behind and a move does not, so both folders start afresh for
        // each way.
        QDir(sources()).removeRecursively();
        SetUp();
        ASSERT_TRUE(write(source("IMG_0001.JPG"), "new photo"));
        ASSERT_TRUE(write(source("clip.mov"), "new video"));
        ASSERT_TRUE(write(source("note"), "no extension"));
        ASSERT_TRUE(write(target("IMG_0001.JPG"), "old photo"));
        // With the second name taken as well, the search has to go on to 3.
        ASSERT_TRUE(write(target("IMG_0001 2.JPG"), "older photo"));
        // A folder takes a name just as a file does, so "note" must become "note 2".
        ASSERT_TRUE(QDir().mkpath(target("note")));
        // A link at the destination, to a file outside and to nowhere.
        ASSERT_TRUE(write(dir.filePath("outside.mov"), "outside"));
        // Writing through this link would change outside.mov, whose content is checked below.
        ASSERT_EQ(::symlink(dir.filePath("outside.mov").toUtf8().constData(),
                            target("clip.mov").toUtf8().constData()),
                  0);
        // A check that follows links would find nothing here and take the name for free, though
        // the link itself occupies it.
        ASSERT_EQ(::symlink("/nonexistent/clip.mov", target("clip 2.mov").toUtf8().constData()), 0);

        FileTransfer transfer(way.mode, destination());
        transfer.setSeam(way.seam);
        std::int64_t lastDone = 0;
        std::int64_t lastTotal = 0;
        const FileTransferResult result =
            transfer.run({source("IMG_0001.JPG"), source("clip.mov"), source("note")},
                         [&](std::int64_t done, std::int64_t total) {
                             // Progress may stand still but never go back, over all files
                             // together. Returning true lets the transfer go on.
                             EXPECT_GE(done, lastDone);
                             lastDone = done;
                             lastTotal = total;
                             return true;
                         });
        ASSERT_EQ(result.status, Status::done) << result.error.toStdString();
        ASSERT_EQ(result.placed.size(), 3);
        // The placed paths come in the order of the sources, whatever number each one got.
        EXPECT_EQ(result.placed[0].displayString(), target("IMG_0001 3.JPG"));
        EXPECT_EQ(result.placed[1].displayString(), target("clip 3.mov"));
        EXPECT_EQ(result.placed[2].displayString(), target("note 2"));
        EXPECT_EQ(fileBytes(target("IMG_0001 3.JPG")), "new photo");
        EXPECT_EQ(fileBytes(target("clip 3.mov")), "new video");
        EXPECT_EQ(fileBytes(target("note 2")), "no extension");
        EXPECT_EQ(fileBytes(target("IMG_0001.JPG")), "old photo");
        EXPECT_EQ(fileBytes(target("IMG_0001 2.JPG")), "older photo");
        EXPECT_EQ(fileBytes(dir.filePath("outside.mov")), "outside");
        EXPECT_TRUE(QFileInfo(target("clip.mov")).isSymLink());
        EXPECT_TRUE(QFileInfo(target("clip 2.mov")).isSymLink());
        EXPECT_EQ(lastDone, lastTotal);
        // The totals are bytes and not files: "new photo" and "new video" have 9 each, "no
        // extension" has 12, which makes 30.
        EXPECT_EQ(lastTotal, 9 + 9 + 12);
        // Nothing hidden is left behind; a move takes its sources away.
        EXPECT_EQ(folderEntries(destination()),
                  QStringList({"IMG_0001 2.JPG", "IMG_0001 3.JPG", "IMG_0001.JPG", "clip 2.mov",
                               "clip 3.mov", "clip.mov", "note", "note 2"}));
        EXPECT_EQ(folderEntries(sources()).size(), way.mode == Mode::copy ? 3 : 0);
        // The copy is the user's file, readable like the others.
        struct stat st {};
        ASSERT_EQ(::stat(target("IMG_0001 3.JPG").toUtf8().constData(), &st), 0);
        EXPECT_TRUE(st.st_mode & S_IRUSR);
    }
}

TEST_F(FileTransferTest, AFailureKeepsEverySourceAndLeavesNothingHalfWritten) {
    ASSERT_TRUE(write(source("a.jpg"), "a"));
    ASSERT_TRUE(write(source("b.jpg"), "b"));
    // Unwritable even for root: sysfs refuses new files.
    const QString unwritable = ::geteuid() == 0 ? QStringLiteral("/sys/kernel") : destination();
    // Mode bits stop an ordinary user but not root, hence the two kinds of unwritable folder.
    if (::geteuid() != 0)
        ASSERT_EQ(::chmod(destination().toUtf8().constData(), 0555), 0);
    // Each row starts with a.jpg, a source that is fine by itself, so the last two rows fail only
    // at the second one and show that the first does not stay behind.
    const struct {
        const char* name;
        Mode mode;
        FileTransfer::Seam seam;
        QString folder;
        QVector<FilePath> sources;
    } cases[] = {
        {"copy into an unwritable folder",
         Mode::copy,
         {},
         unwritable,
         {source("a.jpg"), source("b.jpg")}},
        {"move across file systems into an unwritable folder",
         Mode::move,
         {true, false},
         unwritable,
         {source("a.jpg"), source("b.jpg")}},
        {"move into a vanished folder",
         Mode::move,
         {},
         dir.filePath("gone"),
         {source("a.jpg"), source("b.jpg")}},
        {"a vanished source",
         Mode::move,
         {},
         dir.filePath("elsewhere"),
         {source("a.jpg"), source("missing.jpg")}},
        {"a folder as source",
         Mode::copy,
         {},
         dir.filePath("elsewhere"),
         {source("a.jpg"), sources()}},
    };
    // The table holds only paths, so the folder can be made after it. "gone" is left out on
    // purpose.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("elsewhere")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileTransfer transfer(c.mode, c.folder);
        transfer.setSeam(c.seam);
        const FileTransferResult result = transfer.run(c.sources);
        EXPECT_EQ(result.status, Status::failed);
        // Unlike a cancelled transfer, which keeps what is finished, a failed one reports nothing
        // as placed.
        EXPECT_TRUE(result.placed.isEmpty());
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_EQ(fileBytes(source("a.jpg")), "a");
        EXPECT_EQ(fileBytes(source("b.jpg")), "b");
    }
    // In the rows that use this folder a.jpg could have been placed, so nothing of it may be left.
    EXPECT_TRUE(folderEntries(dir.filePath("elsewhere")).isEmpty());
    ::chmod(destination().toUtf8().constData(), 0755);
    EXPECT_TRUE(folderEntries(destination()).isEmpty());
}

TEST_F(FileTransferTest, CancellingStopsAtTheNextReportAndKeepsTheRest) {
    // 20 MiB, large enough for several reports before the end, so that cancelling can hit the
    // middle of the file.
    const QByteArray big(20 << 20, 'x');
    ASSERT_TRUE(write(source("first.jpg"), "first"));
    ASSERT_TRUE(write(source("big.mov"), big));
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named hidden file");
        QDir(destination()).removeRecursively();
        QDir().mkpath(destination());
        FileTransfer transfer(Mode::move, destination());
        // The first flag is set in both rounds, because a plain rename copies no bytes and could
        // not be stopped halfway.
        transfer.setSeam({true, !unnamed});
        int reports = 0;
        // "first" has 5 bytes, so the limit of 5 + 8 MiB lies 8 MiB into the big file. The first
        // report at or beyond it returns false and cancels.
        const FileTransferResult result = transfer.run({source("first.jpg"), source("big.mov")},
                                                       [&](std::int64_t done, std::int64_t) {
                                                           ++reports;
                                                           // Cancel in the middle of the big file.
                                                           return done < 5 + (8 << 20);
                                                       });
        EXPECT_EQ(result.status, Status::cancelled);
        // The file finished before the cancel stays where it was moved; only the big one remains
        // at its source, complete.
        ASSERT_EQ(result.placed.size(), 1);
        EXPECT_EQ(folderEntries(destination()), QStringList({"first.jpg"}));
        EXPECT_EQ(fileBytes(source("big.mov")), big);
        // The move took first.jpg away, so it is written again for the second round.
        ASSERT_TRUE(write(source("first.jpg"), "first"));
    }
}

TEST_F(FileTransferTest, MovesBetweenRealFileSystems) {
    struct statfs here {};
    struct statfs shm {};
    // Compares the kinds of file system, so the test is also skipped when the temporary folder is
    // on the same kind as /dev/shm.
    if (::statfs("/dev/shm", &shm) != 0 || ::statfs(sources().toUtf8().constData(), &here) != 0 ||
        shm.f_type == here.f_type) {
        GTEST_SKIP() << "/dev/shm is not a file system of its own here";
    }
    QTemporaryDir memory(QStringLiteral("/dev/shm/vorla-test-XXXXXX"));
    ASSERT_TRUE(memory.isValid());
    const QByteArray bytes(3 << 20, 'v');
    ASSERT_TRUE(write(memory.filePath("video.MOV"), bytes));
    // The name is taken, so the real copy between file systems must also find a free one.
    ASSERT_TRUE(write(target("video.MOV"), "kept"));
    const FileTransferResult result =
        FileTransfer(Mode::move, destination()).run({memory.filePath("video.MOV")});
    ASSERT_EQ(result.status, Status::done) << result.error.toStdString();
    EXPECT_EQ(fileBytes(target("video 2.MOV")), bytes);
    EXPECT_EQ(fileBytes(target("video.MOV")), "kept");
    EXPECT_FALSE(QFile::exists(memory.filePath("video.MOV")));
}

}  // namespace
}  // namespace vorla
