// Which mount a folder belongs to, from the lines of /proc/self/mountinfo,
// and the system's table on this machine's own folders.

#include "platform/system/MountTable.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace vorla {
namespace {

const QByteArray mountinfo =
    "22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
    "30 22 0:25 / /proc rw,nosuid - proc proc rw\n"
    "41 22 8:17 / /media/u/Photo\\040Disk rw,relatime shared:30 - ext4 /dev/sdb1 rw\n"
    "42 22 0:40 / /home rw - btrfs /dev/vda2 rw,subvol=/home\n"
    "43 22 0:41 / /mnt/a/b rw - tmpfs none rw\n"
    "44 22 0:42 / /mnt/a rw - tmpfs none rw\n"
    "malformed line\n"
    "47 22 x:y / /broken rw - tmpfs none rw\n";

quint64 dev(unsigned major, unsigned minor) {
    return quint64(makedev(major, minor));
}

TEST(MountTable, ParsesTheDeviceAndTheUnescapedMountPointOfEachLine) {
    const QVector<MountTable::Entry> entries = MountTable::parse(mountinfo);
    ASSERT_EQ(entries.size(), 6);  // the malformed lines are left out
    EXPECT_EQ(entries[0].device, dev(254, 1));
    EXPECT_EQ(entries[0].mountPoint, QByteArray("/"));
    EXPECT_EQ(entries[2].device, dev(8, 17));
    EXPECT_EQ(entries[2].mountPoint, QByteArray("/media/u/Photo Disk"));
}

TEST(MountTable, AFolderBelongsToTheDeepestMountThatHoldsIt) {
    const QVector<MountTable::Entry> entries = MountTable::parse(mountinfo);
    const struct {
        const char* path;
        quint64 device;
        const char* mountPoint;
    } cases[] = {
        {"/home/u/Pictures", dev(0, 40), "/home"},
        // A btrfs subvolume has a device of its own, which no line names.
        {"/home/u/Pictures", dev(0, 99), "/home"},
        {"/media/u/Photo Disk", dev(8, 17), "/media/u/Photo Disk"},
        {"/media/u/Photo Disk/2024", dev(8, 17), "/media/u/Photo Disk"},
        // The mount point's folder while its drive is not mounted.
        {"/media/u/Photo Disk", dev(254, 1), "/"},
        {"/media/u/Photo Diskette", dev(254, 1), "/"},  // a name that only begins alike
        // /mnt/a/b is hidden by the later /mnt/a: its folder is on /mnt/a now.
        {"/mnt/a/b/lib", dev(0, 42), "/mnt/a"},
        {"/", dev(254, 1), "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " on " + std::to_string(c.device));
        EXPECT_EQ(MountTable::mountPointOf(entries, c.path, c.device), QByteArray(c.mountPoint));
    }
    EXPECT_TRUE(MountTable::mountPointOf({}, "/home", dev(254, 1)).isEmpty());
}

TEST(MountTable, TheSystemsTableKnowsThisMachinesFolders) {
    const std::shared_ptr<MountTable> table = MountTable::system();
    struct stat root;
    ASSERT_EQ(::stat("/", &root), 0);
    const std::optional<MountedFileSystem> top = table->fileSystemOf(FilePath(QStringLiteral("/")));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->device, quint64(root.st_dev));
    EXPECT_EQ(top->mountPoint, QByteArray("/"));
    EXPECT_TRUE(table->isMounted("/"));
    EXPECT_TRUE(table->isMounted("/proc"));
    EXPECT_FALSE(table->isMounted("/no/such/mount"));

    QTemporaryDir dir;
    const std::optional<MountedFileSystem> temporary = table->fileSystemOf(FilePath(dir.path()));
    ASSERT_TRUE(temporary);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &st), 0);
    EXPECT_EQ(temporary->device, quint64(st.st_dev));
    EXPECT_TRUE(table->isMounted(temporary->mountPoint));
    EXPECT_FALSE(table->fileSystemOf(FilePath(dir.path() + QStringLiteral("/missing"))));
    EXPECT_TRUE(table->watch([] {}));
}

}  // namespace
}  // namespace vorla
