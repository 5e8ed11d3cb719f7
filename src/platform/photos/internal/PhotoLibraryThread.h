#pragma once
// The library's own thread: a Qt event loop that runs the library's tasks in
// the order posted, and watches the library's folders with inotify (one watch
// per folder, which also reports files written in place, so that no watch
// per file is needed). Changes are gathered for a short while before they
// are handed on, so that a copy of many files makes one scan.
//
// A folder that is moved or deleted is reported as its parent folder, except
// the library's root, which is reported as itself: nothing outside the
// library is ever handed on. While the root is missing, its nearest existing
// parent is watched for the root's name only, so that the library notices
// when a folder appears at the root's path again.
//
// Mounts: a filesystem that is unmounted under a watched folder (the
// library's drive, or one mounted inside it) is reported as the root, since
// every watch on it is gone; and every change of the system's mounts is
// handed on as it comes, so that the library notices its drive coming back,
// which no watch reports.

#include "platform/system/FilePath.h"
#include "platform/system/MountTable.h"

#include <QHash>
#include <QList>
#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>
#include <semaphore>

class QTimer;

namespace vorla {

class PhotoLibraryThread : public QThread {
  public:
    using ChangedFolders = std::function<void(const QList<FilePath>& folders)>;
    // Starts the thread; `changed` runs on it with the folders that changed,
    // and `mountsChanged` after the system's mounts changed (as `mounts`
    // tells). Without `watch`, nothing is ever watched.
    PhotoLibraryThread(FilePath root, bool watch, ChangedFolders changed, int settleMs,
                       std::shared_ptr<MountTable> mounts = {},
                       std::function<void()> mountsChanged = {});
    ~PhotoLibraryThread() override;

    // Any thread but this one: asks for an interruption (a scan that runs
    // stops early and drops its result), ends the thread's loop once the
    // task it runs returns, and waits until the thread has ended. The
    // destructor stops it too.
    void stop();
    // Runs `task` on the thread, after the tasks posted before it.
    void post(std::function<void()> task);
    // Any thread, while the thread itself waits for a scan's walk: watch this
    // folder from now on. Called before the folder is listed, so that what
    // changes in it after the listing is reported.
    void watchFolder(const FilePath& folder);
    // On the thread, once a scan has walked these folders: the root is there,
    // and after a scan of all of it (full) no other folder is watched.
    void keepWatching(const QList<FilePath>& folders, bool full);
    // On the thread: the root is missing; drop every watch and wait for a
    // folder to appear at the root's path. With `rootThere`, a folder is
    // there but could not be read as the library (it cannot be listed, or
    // it is the mount point of a drive that is not mounted): a change of its
    // own, or of the mounts, says when to look again, not its being there.
    void watchForRoot(bool rootThere);
    // On the thread: the root is reported as changed, after the settle time.
    void rootChanged() { folderChanged(root_); }
    // On the thread: how many unmounts under a watched folder have been
    // reported so far, those still waiting to be read included.
    int unmountsSeen();
    // True while changed folders wait for their settle time (any thread).
    bool hasPendingFolders() const { return pendingFolders_.load(); }

  protected:
    void run() override;

  private:
    void readEvents();
    void folderChanged(const FilePath& folder);
    void unwatch(int wd);

    FilePath root_;
    bool watching_;
    ChangedFolders changed_;
    int settleMs_;
    std::shared_ptr<MountTable> mounts_;
    std::function<void()> mountsChanged_;
    int unmounts_ = 0;  // the thread's only
    QObject* context_ = nullptr;

    int inotify_ = -1;
    // Guards the two maps: a scan's walk adds watches from its own threads.
    std::mutex watchesMutex_;
    QHash<FilePath, int> watchByFolder_;
    QHash<int, FilePath> folderByWatch_;
    // While the root is missing: the watch of its nearest existing parent and
    // the name, in that parent, that leads to the root.
    int rootParentWatch_ = -1;
    QByteArray awaitedName_;
    QTimer* timer_ = nullptr;
    QList<FilePath> changedFolders_;
    std::atomic<bool> pendingFolders_{false};
    std::binary_semaphore ready_{0};
};

}  // namespace vorla
