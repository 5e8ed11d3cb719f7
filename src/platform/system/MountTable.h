#pragma once
// Which filesystem a folder is on, and word when the system's mounts change:
// what tells a folder on a drive of its own from the empty folder that the
// drive's mount point is while the drive is not mounted. The system's table
// (system()) answers from stat's st_dev and /proc/self/mountinfo, and watches
// that file, which the kernel marks with POLLPRI at every mount and unmount;
// tests give a fake of their own instead of mounting.
//
// Threads: fileSystemOf and isMounted from any thread; watch on a thread with
// an event loop, which runs `changed`.

#include "platform/system/FilePath.h"

#include <QByteArray>
#include <QObject>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

namespace vorla {

struct MountedFileSystem {
    quint64 device = 0;     // the folder's st_dev
    QByteArray mountPoint;  // of the mount the folder belongs to
    bool operator==(const MountedFileSystem&) const = default;
};

class MountTable {
  public:
    virtual ~MountTable() = default;

    // The filesystem `folder` is on now; none when the folder cannot be
    // looked at (it is missing, or a folder above it cannot be searched).
    virtual std::optional<MountedFileSystem> fileSystemOf(const FilePath& folder) const = 0;
    // Whether a filesystem is mounted at `mountPoint` now.
    virtual bool isMounted(const QByteArray& mountPoint) const = 0;
    // Runs `changed` on the calling thread, from its event loop, after the
    // mounts changed, as long as the returned object lives; null when the
    // changes cannot be watched.
    virtual std::unique_ptr<QObject> watch(std::function<void()> changed) = 0;

    // The system's table.
    static std::shared_ptr<MountTable> system();

    // A line of /proc/self/mountinfo: the device (major:minor) and the mount
    // point, its escapes (\040 for a blank and the like) undone.
    struct Entry {
        quint64 device = 0;
        QByteArray mountPoint;
    };
    static QVector<Entry> parse(const QByteArray& mountinfo);
    // The mount that `path` (absolute, without symbolic links) belongs to:
    // of the mounts whose point holds it, the deepest one of `device`, or
    // the deepest one when none is of `device` (a btrfs subvolume has a
    // device of its own, and a mount hidden by a later one above it is not
    // the folder's). Empty when no mount holds it.
    static QByteArray mountPointOf(const QVector<Entry>& entries, const QByteArray& path,
                                   quint64 device);
};

}  // namespace vorla
