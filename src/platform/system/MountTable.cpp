/*
 * Answers which mount a folder belongs to by combining two sources: stat gives the device, and the
 * mount table text gives the mount points. A lookup resolves the folder's links, reads the whole
 * table, parses it into entries and picks the deepest one that holds the path. Nothing is cached
 * between calls, so an answer reflects the table as it was read. Watching is separate: it holds a
 * descriptor open and only signals a change, after which the caller has to ask again.
 */
#include "platform/system/MountTable.h"

#include "platform/system/FileDescriptor.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace vorla {

namespace {

const char mountInfoPath[] = "/proc/self/mountinfo";

// The kernel writes a blank, a tab, a line break and a backslash in a mount
// point as a backslash and three octal digits.
QByteArray unescaped(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // The first digit stops at 3 because \377 is 255, the largest byte. "\040" gives 0 * 64 +
        // 4 * 8 + 0 = 32, a blank. A backslash without three such digits after it is copied as it
        // stands.
        if (c == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' &&
            field[i + 3] <= '7') {
            out +=
                char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += c;
    }
    return out;
}

// The byte after the prefix must be a slash or the end: "/mnt/a" holds "/mnt/a" and "/mnt/a/b" but
// not "/mnt/ab". The root needs its own case, since its slash is already part of the prefix.
bool holds(const QByteArray& mountPoint, const QByteArray& path) {
    if (mountPoint == "/")
        return path.startsWith('/');
    return path.startsWith(mountPoint) &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

QByteArray readMountInfo() {
    FileDescriptor fd(::open(mountInfoPath, O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return {};
    QByteArray text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, n);
    }
    return text;
}

// The watch of the system's table: POLLPRI on an open mountinfo file, which
// Qt's socket notifier of the exception kind waits for. The file reports it
// once for each poll that follows a change, so nothing needs to be read.
class MountInfoWatch : public QObject {
  public:
    MountInfoWatch(int fd, std::function<void()> changed) : fd_(fd) {
        auto* notifier = new QSocketNotifier(fd_.get(), QSocketNotifier::Exception, this);
        QObject::connect(notifier, &QSocketNotifier::activated, this,
                         [changed = std::move(changed)] { changed(); });
    }

  private:
    FileDescriptor fd_;
};

class SystemMountTable : public MountTable {
  public:
    std::optional<MountedFileSystem> fileSystemOf(const FilePath& folder) const override {
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0)
            return std::nullopt;
        char resolved[PATH_MAX];
        // stat follows links by itself, but the mount is found by comparing path prefixes, which
        // only works on the resolved path.
        if (!::realpath(folder.c_str(), resolved))
            return std::nullopt;
        const quint64 device = quint64(st.st_dev);
        return MountedFileSystem{device, mountPointOf(parse(readMountInfo()), resolved, device)};
    }
    bool isMounted(const QByteArray& mountPoint) const override {
        // Compared byte for byte with the unescaped point, so a trailing slash in the argument
        // finds nothing.
        for (const Entry& entry : parse(readMountInfo()))
            if (entry.mountPoint == mountPoint)
                return true;
        return false;
    }
    std::unique_ptr<QObject> watch(std::function<void()> changed) override {
        // Each watch opens the file for itself, because the kernel remembers per open file which
        // changes were already reported.
        const int fd = ::open(mountInfoPath, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        return std::make_unique<MountInfoWatch>(fd, std::move(changed));
    }
};

}  // namespace

std::shared_ptr<MountTable> MountTable::system() {
    static const std::shared_ptr<MountTable> table = std::make_shared<SystemMountTable>();
    return table;
}

QVector<MountTable::Entry> MountTable::parse(const QByteArray& mountinfo) {
    // "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw":
    // the third field is the device, the fifth the mount point.
    QVector<Entry> entries;
    for (const QByteArray& line : mountinfo.split('\n')) {
        QByteArray fields[5];
        int count = 0;
        for (const QByteArray& field : line.split(' ')) {
            if (field.isEmpty())
                continue;
            fields[count++] = field;
            // Stopping here also keeps the index within the array of five.
            if (count == 5)
                break;
        }
        if (count < 5)
            continue;
        const qsizetype colon = fields[2].indexOf(':');
        bool majorOk = false, minorOk = false;
        const uint major = fields[2].left(colon).toUInt(&majorOk);
        const uint minor = fields[2].mid(colon + 1).toUInt(&minorOk);
        if (colon < 0 || !majorOk || !minorOk)
            continue;
        // Unescaped only after the split, so that a blank inside a mount point cannot break the
        // field in two.
        entries.push_back({quint64(makedev(major, minor)), unescaped(fields[4])});
    }
    return entries;
}

QByteArray MountTable::mountPointOf(const QVector<Entry>& entries, const QByteArray& path,
                                    quint64 device) {
    const Entry* deepest = nullptr;
    const Entry* deepestOfDevice = nullptr;
    for (const Entry& entry : entries) {
        if (!holds(entry.mountPoint, path))
            continue;
        // With equal lengths the later entry wins: of two mounts at the same point, the one listed
        // last lies on top.
        if (!deepest || entry.mountPoint.size() >= deepest->mountPoint.size())
            deepest = &entry;
        if (entry.device == device &&
            (!deepestOfDevice || entry.mountPoint.size() >= deepestOfDevice->mountPoint.size()))
            deepestOfDevice = &entry;
    }
    // With "/" on 8:1 and "/mnt/a" on 8:17, the path "/mnt/a/b" gives "/mnt/a" for 8:17, "/" for
    // 8:1, and "/mnt/a" again for a device that neither has.
    const Entry* chosen = deepestOfDevice ? deepestOfDevice : deepest;
    return chosen ? chosen->mountPoint : QByteArray();
}

}  // namespace vorla
