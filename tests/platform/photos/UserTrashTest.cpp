// The user's trash as the desktop's file manager reads it: folders made
// private when missing, info files that put each file back where it was,
// unique names, the trash of another file system, and all or nothing.

#include "platform/photos/internal/UserTrash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace vorla {
namespace {

// True only when the file opened and every byte was accepted. WriteOnly empties an existing file
// first, and the folder must already exist. The local QFile flushes and closes on return, so
// callers can move the file straight away.
bool write(const FilePath& path, const QByteArray& bytes) {
    QFile file;
    return path.open(file, QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, just like an empty file, so the tests compare with
// non-empty content.
QByteArray read(const FilePath& path) {
    QFile file;
    return path.open(file, QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Uses lstat, so a link counts as existing even when its target is gone.
bool exists(const FilePath& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Follows links, unlike exists(). The mask keeps the permission bits with setuid, setgid and
// sticky, and the -1 of a failed stat equals no mode.
int modeOf(const FilePath& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The value of a key in a trash info file.
QByteArray infoValue(const QByteArray& info, const QByteArray& key) {
    // The '=' is part of the match, so a longer key that begins with the same letters is not
    // taken. The first matching line wins: "Path=/a%20b" gives "/a%20b".
    for (const QByteArray& line : info.split('\n'))
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    // A missing key gives an empty value, the same as a key with nothing after the '='.
    return {};
}

// googletest builds a new fixture for each test, so each starts with an empty folder of its own,
// removed again with the fixture.
class UserTrashTest : public ::testing::Test {
  protected:
    FilePath folder() const { return FilePath(dir.path()); }
    FilePath file(const QByteArray& name) const { return folder().child(name); }
    QTemporaryDir dir;
};

TEST_F(UserTrashTest, MakesAMissingHomeTrashPrivateAndWritesTheInfoFirst) {
    // Neither "data" nor "Trash" exists yet, so one move has to make the whole chain down to
    // "files" and "info".
    const FilePath home = folder().child(QByteArray("data")).child(QByteArray("Trash"));
    const FilePath photo = file("photo.jpg");
    ASSERT_TRUE(write(photo, "still"));
    QString error;
    ASSERT_TRUE(UserTrash(home, {}).moveToTrash({photo}, &error)) << error.toStdString();
    EXPECT_FALSE(exists(photo));
    EXPECT_EQ(read(home.child(QByteArray("files")).child(QByteArray("photo.jpg"))), "still");
    // The modes are compared exactly: one bit for the group or others on any of the four folders,
    // the parent "data" included, fails the test.
    for (const FilePath& made : {folder().child(QByteArray("data")), home,
                                 home.child(QByteArray("files")), home.child(QByteArray("info"))})
        EXPECT_EQ(modeOf(made), 0700) << made.bytes().constData();
    // The info file has the full name of the trashed file, extension included, with ".trashinfo"
    // after it.
    const QByteArray info =
        read(home.child(QByteArray("info")).child(QByteArray("photo.jpg.trashinfo")));
    EXPECT_TRUE(info.startsWith("[Trash Info]\n"));
    // The stored path is percent-encoded, so it is decoded before the bytes are compared. In the
    // home trash it is the absolute path; the trash on another file system stores a relative one.
    EXPECT_EQ(QByteArray::fromPercentEncoding(infoValue(info, "Path")), photo.bytes());
    // Only the form of the date is checked, as its value depends on the clock.
    EXPECT_TRUE(
        QDateTime::fromString(QString::fromLatin1(infoValue(info, "DeletionDate")), Qt::ISODate)
            .isValid());
}

TEST_F(UserTrashTest, EncodesOddNamesAndGivesTakenNamesANumber) {
    const FilePath home = folder().child(QByteArray("Trash"));
    // Each odd part could spoil the info file if written raw: the line break would end the Path
    // line early, the percent sign would be taken for an escape, and \xe9 before a dot is not
    // valid UTF-8.
    const QByteArray odd("line\nbreak 100% caf\xe9.jpg");
    const UserTrash trash(home, {});
    // Each move frees the source path but leaves its name taken in the trash, so the same path can
    // be written again and collides from the second round on. The contents 0, 1 and 2 tell the
    // rounds apart.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(write(file(odd), QByteArray::number(round)));
        QString error;
        ASSERT_TRUE(trash.moveToTrash({file(odd)}, &error)) << error.toStdString();
    }
    const FilePath files = home.child(QByteArray("files"));
    const FilePath infos = home.child(QByteArray("info"));
    const QByteArray stem("line\nbreak 100% caf\xe9");
    // Indexed by round: the first file keeps its name, and later ones get the number between stem
    // and extension. The file holding "1" is therefore the one ending in ".2.jpg".
    const QByteArray names[] = {odd, stem + ".2.jpg", stem + ".3.jpg"};
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(read(files.child(names[round])), QByteArray::number(round));
        // The info file follows the numbered name, which is what pairs it with its file.
        const QByteArray info = read(infos.child(names[round] + ".trashinfo"));
        const QByteArray path = infoValue(info, "Path");
        EXPECT_FALSE(path.contains('\n') || path.contains(' ') || path.contains('\xe9'));
        // All three infos name the same original path; the number belongs to the trash alone and
        // must not show up on restoring.
        EXPECT_EQ(QByteArray::fromPercentEncoding(path), file(odd).bytes());
    }
}

TEST_F(UserTrashTest, MovesEveryFileOrNone) {
    const FilePath home = folder().child(QByteArray("Trash"));
    ASSERT_TRUE(write(file("IMG_1.HEIC"), "still"));
    QString error;
    // IMG_1.MOV was never written, so the call must fail although the first file in the list could
    // be moved by itself.
    EXPECT_FALSE(UserTrash(home, {}).moveToTrash({file("IMG_1.HEIC"), file("IMG_1.MOV")}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(read(file("IMG_1.HEIC")), "still") << "the still is back where it was";
    // No file and no orphaned info may remain. A folder that was never made lists as empty too, so
    // both checks hold whether or not the trash was created before the failure.
    EXPECT_TRUE(QDir(QString::fromUtf8(home.bytes() + "/files"))
                    .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                    .isEmpty());
    EXPECT_TRUE(QDir(QString::fromUtf8(home.bytes() + "/info"))
                    .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                    .isEmpty());
}

// The home trash, and the folders on its way, may be links to where the user
// keeps them; what they lead to must be a folder of the user's.
TEST_F(UserTrashTest, TheHomeTrashMayBeReachedThroughLinks) {
    struct Case {
        const char* name;
        const char* link;    // made as a link, relative to the test's folder
        const char* target;  // what it leads to, relative to the test's folder
        bool targetIsFile;
        bool othersFolder;  // the target belongs to another user
        bool moves;
        const char* cause;  // the system's message the error gives when not
    };
    // The trash is asked for at data/Trash in every row; the link stands in either for its last
    // folder or for the one above it.
    const Case cases[] = {
        {"the trash is a link to a folder", "data/Trash", "elsewhere/Trash", false, false, true,
         ""},
        {"the data folder is a link", "data", "elsewhere/data", false, false, true, ""},
        {"a link that leads nowhere", "data", "elsewhere/missing/data", false, false, false,
         "No such file or directory"},
        {"the trash is a link to a file", "data/Trash", "elsewhere/file", true, false, false,
         "Not a directory"},
        {"the trash is another user's folder", "data/Trash", "elsewhere/theirs", false, true, false,
         "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const FilePath base(root.path());
        const FilePath link = base.child(QByteArray(c.link));
        const FilePath target = base.child(QByteArray(c.target));
        // Makes only the folders above the link, since symlink() fails if the link's own name is
        // already there.
        ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(link.parent().bytes())));
        // The word "missing" in the target marks the row where nothing is created, so that its
        // link dangles.
        const bool missingParent = QByteArray(c.target).contains("missing");
        if (c.targetIsFile) {
            ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(target.parent().bytes())));
            ASSERT_TRUE(write(target, "not a folder"));
        } else if (!missingParent) {
            ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(target.bytes())));
        }
        // When this row does run, the process has root's rights and mode bits would not stop it,
        // so the refusal has to come from a check of the owner.
        if (c.othersFolder && ::chown(target.c_str(), 65534, 65534) != 0)
            continue;  // only root can give a folder away
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        const FilePath home = base.child(QByteArray("data")).child(QByteArray("Trash"));
        const FilePath photo = base.child(QByteArray("photo.jpg"));
        ASSERT_TRUE(write(photo, "still"));
        QString error;
        const bool moved = UserTrash(home, {}).moveToTrash({photo}, &error);
        EXPECT_EQ(moved, c.moves) << error.toStdString();
        if (c.moves) {
            EXPECT_FALSE(exists(photo));
            // Read through the link, so the file has landed in the folder the link leads to.
            EXPECT_EQ(read(home.child(QByteArray("files")).child(QByteArray("photo.jpg"))),
                      "still");
        } else {
            EXPECT_EQ(read(photo), "still");
            // The causes are the C library's English texts for ENOENT, ENOTDIR and EACCES, so a
            // translated system message would not match.
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.cause))) << error.toStdString();
        }
    }
}

TEST_F(UserTrashTest, AFileOnAnotherFileSystemGoesToTheTrashAtItsTop) {
    // A pretend mount: everything below "mount" is on a file system of its
    // own, whose top folder is "mount".
    const FilePath home = folder().child(QByteArray("home")).child(QByteArray("Trash"));
    const FilePath mount = file("mount");
    ASSERT_EQ(::mkdir(mount.c_str(), 0755), 0);
    UserTrash::FileSystems pretend;
    // Home is on device 1, the photo on device 2. That difference alone makes it a move between
    // file systems, as all of it really lies in one temporary folder. The path is captured by
    // value, so the functions own their copy.
    pretend.deviceOf = [mount](const FilePath& p) { return p.isInsideOrEqual(mount) ? 2 : 1; };
    pretend.topDirectoryOf = [mount](const FilePath&) { return mount; };
    const UserTrash trash(home, pretend);
    const QByteArray uid = QByteArray::number(::getuid());
    // One folder below the top, so that the relative path in the info file has a folder part to
    // check.
    const FilePath photo = mount.child(QByteArray("photos")).child(QByteArray("a.jpg"));
    ASSERT_EQ(::mkdir(photo.parent().c_str(), 0755), 0);

    struct Case {
        const char* name;
        std::function<void()> prepare;
        FilePath expectedTrash;  // empty: the move fails
    };
    const FilePath shared = mount.child(QByteArray(".Trash"));
    // The order of the rows matters, as each prepare() builds on what is there: the second makes
    // the shared folder, the third takes its sticky bit away, and the fourth blocks the per-user
    // folder while the shared one is still unusable. chmod follows mkdir because the umask may
    // clear bits of mkdir's mode.
    const Case cases[] = {
        {"a per-user folder of its own", [] {}, mount.child(".Trash-" + uid)},
        {"the shared trash, sticky",
         [&] {
             ::mkdir(shared.c_str(), 0777);
             ::chmod(shared.c_str(), 01777);
         },
         shared.child(uid)},
        {"a shared trash without the sticky bit is not used",
         [&] { ::chmod(shared.c_str(), 0777); }, mount.child(".Trash-" + uid)},
        {"no trash can be made",
         [&] {
             QDir(QString::fromUtf8(mount.child(".Trash-" + uid).bytes())).removeRecursively();
             write(mount.child(".Trash-" + uid), "a file in the way");
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // Written anew for each row, because a successful move took the photo away.
        ASSERT_TRUE(write(photo, "still"));
        QString error;
        const bool moved = trash.moveToTrash({photo}, &error);
        EXPECT_EQ(moved, !c.expectedTrash.isEmpty()) << error.toStdString();
        // The home trash must not even be created, also when no trash on the mount can be used.
        EXPECT_FALSE(exists(home)) << "nothing crosses into the home trash";
        if (!moved) {
            EXPECT_TRUE(exists(photo));
            continue;
        }
        EXPECT_EQ(read(c.expectedTrash.child(QByteArray("files")).child(QByteArray("a.jpg"))),
                  "still");
        const QByteArray info =
            read(c.expectedTrash.child(QByteArray("info")).child(QByteArray("a.jpg.trashinfo")));
        EXPECT_EQ(infoValue(info, "Path"), "photos/a.jpg") << "relative to the top folder";
        // Rows one and three use the same trash. Without this, a leftover a.jpg would give the
        // next one a number. Only the user's own folder goes; the shared one stays for the next
        // row.
        QDir(QString::fromUtf8(c.expectedTrash.bytes())).removeRecursively();
    }
}

}  // namespace
}  // namespace vorla
