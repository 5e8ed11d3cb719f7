#pragma once
// A mount table that tests change instead of mounting: a folder is on the
// filesystem of the deepest mount point that holds it ("/", device 1, when no
// other does). mount() and unmount() change the table and tell every watch,
// on the watch's thread, as the system's table does; what a real unmount does
// to the folder (the mount point left empty) is the test's to do. Any thread.

#include "platform/dispatch/ThreadHandOver.h"
#include "platform/system/MountTable.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace vorla::test {

class FakeMountTable : public MountTable {
  public:
    FakeMountTable() { mounts_.push_back({1, "/"}); }

    void mount(const QString& point, quint64 device) {
        {
            std::lock_guard lock(mutex_);
            mounts_.push_back({device, canonical(point)});
        }
        announce();
    }
    void unmount(const QString& point) {
        {
            std::lock_guard lock(mutex_);
            const QByteArray at = canonical(point);
            for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) {
                if (it->mountPoint == at) {
                    mounts_.erase(std::next(it).base());
                    break;
                }
            }
        }
        announce();
    }
    // The drive mounted at `folder` is unmounted: its files go (to
    // `content`, where mountDrive finds them), its mount point stays as an
    // empty folder. The table changes first, as the kernel's changes with
    // the files at once: a scan in between must not take the empty folder,
    // or the folder without the drive, for the drive.
    bool unmountDrive(const QString& folder, const QString& content) {
        unmount(folder);
        return QDir().rename(folder, content) && QDir().mkdir(folder);
    }
    bool mountDrive(const QString& folder, const QString& content, quint64 device) {
        if (!QDir().rmdir(folder) || !QDir().rename(content, folder))
            return false;
        mount(folder, device);
        return true;
    }
    // Tells the watches that the mounts changed (as another drive's would).
    void announce() {
        std::lock_guard lock(mutex_);
        for (Watch* watch : watches_) {
            QMetaObject::invokeMethod(watch, handedOver([this, changed = watch->changed] {
                                          changed();
                                          ++delivered_;
                                      }),
                                      Qt::QueuedConnection);
        }
    }
    // How many announcements the watches have handled.
    int delivered() const { return delivered_.load(); }

    std::optional<MountedFileSystem> fileSystemOf(const FilePath& folder) const override {
        char resolved[PATH_MAX];
        if (!::realpath(folder.c_str(), resolved))
            return std::nullopt;
        std::lock_guard lock(mutex_);
        QVector<Entry> entries(mounts_.begin(), mounts_.end());
        // The device of the deepest mount, as stat would give it.
        quint64 device = 0;
        const QByteArray point = mountPointOf(entries, resolved, 0);
        for (const Entry& entry : entries)
            if (entry.mountPoint == point)
                device = entry.device;
        return MountedFileSystem{device, point};
    }
    bool isMounted(const QByteArray& mountPoint) const override {
        std::lock_guard lock(mutex_);
        for (const Entry& entry : mounts_)
            if (entry.mountPoint == mountPoint)
                return true;
        return false;
    }
    std::unique_ptr<QObject> watch(std::function<void()> changed) override {
        return std::make_unique<Watch>(*this, std::move(changed));
    }

  private:
    class Watch : public QObject {
      public:
        Watch(FakeMountTable& table, std::function<void()> changed)
            : table(table), changed(std::move(changed)) {
            std::lock_guard lock(table.mutex_);
            table.watches_.push_back(this);
        }
        ~Watch() override {
            std::lock_guard lock(table.mutex_);
            std::erase(table.watches_, this);
        }
        FakeMountTable& table;
        const std::function<void()> changed;
    };

    static QByteArray canonical(const QString& point) {
        const QString resolved = QFileInfo(point).canonicalFilePath();
        return QFile::encodeName(resolved.isEmpty() ? QDir::cleanPath(point) : resolved);
    }

    mutable std::mutex mutex_;
    std::vector<Entry> mounts_;
    std::vector<Watch*> watches_;
    std::atomic<int> delivered_{0};
};

}  // namespace vorla::test
