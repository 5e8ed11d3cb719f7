/*
 * Runs a thread whose loop serves tasks from post(), inotify events and mount changes. Events pass
 * from readEvents() to folderChanged(), which gathers folders until the settle timer fires and
 * hands them to the owner's callback. Scans keep the watches in step: watchFolder() adds them,
 * keepWatching() drops those no longer wanted, and watchForRoot() swaps them for one on the
 * nearest existing parent. The two maps between folders and watches are guarded by watchesMutex_,
 * while the timer and the gathered folders are used on the thread alone.
 */
#include "platform/photos/internal/PhotoLibraryThread.h"

#include "platform/dispatch/ThreadHandOver.h"

#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorla {

namespace {

// IN_CLOSE_WRITE reports a written file once its writer closes it, where IN_MODIFY would fire at
// each write.
constexpr uint32_t folderEvents = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t appearingEvents =
    IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

bool isFolder(const FilePath& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

PhotoLibraryThread::PhotoLibraryThread(FilePath root, bool watch, ChangedFolders changed,
                                       int settleMs, std::shared_ptr<MountTable> mounts,
                                       std::function<void()> mountsChanged)
    : root_(std::move(root)),
      watching_(watch),
      changed_(std::move(changed)),
      settleMs_(settleMs),
      mounts_(std::move(mounts)),
      mountsChanged_(std::move(mountsChanged)) {
    setObjectName(QStringLiteral("PhotoLibrary"));
    start();
    // Waits until run() has set context_ and timer_, so that post() has a target as soon as the
    // constructor returns.
    ready_.acquire();
}

PhotoLibraryThread::~PhotoLibraryThread() {
    stop();
}

void PhotoLibraryThread::stop() {
    // A scan that runs meanwhile sees it, stops and drops what it found.
    requestInterruption();
    quit();
    // run() uses the members up to its last line, so it must have ended before they are destroyed.
    wait();
    acquireHandOver(this);
}

void PhotoLibraryThread::run() {
    QObject context;
    QTimer timer;
    timer.setSingleShot(true);
    context_ = &context;
    timer_ = &timer;
    inotify_ = watching_ ? inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1;
    std::unique_ptr<QSocketNotifier> notifier;
    if (inotify_ >= 0) {
        notifier = std::make_unique<QSocketNotifier>(inotify_, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, &context,
                         [this] { readEvents(); });
    }
    std::unique_ptr<QObject> mountWatch;
    if (watching_ && mounts_ && mountsChanged_)
        mountWatch = mounts_->watch([this] { mountsChanged_(); });
    QObject::connect(&timer, &QTimer::timeout, &context, [this] {
        QList<FilePath> folders;
        // Swapped out before the callback, so that folders reported during it start a new list.
        // pendingFolders_ stays true until the callback returns, then follows that list.
        folders.swap(changedFolders_);
        if (changed_)
            changed_(folders);
        pendingFolders_ = !changedFolders_.isEmpty();
    });
    ready_.release();
    exec();
    // The notifier must be gone before its descriptor is closed. Closing it also ends the kernel's
    // watches.
    mountWatch.reset();
    notifier.reset();
    if (inotify_ >= 0)
        ::close(inotify_);
    inotify_ = -1;
    context_ = nullptr;
    releaseHandOver(this);
}

void PhotoLibraryThread::folderChanged(const FilePath& folder) {
    if (!changedFolders_.contains(folder))
        changedFolders_.push_back(folder);
    pendingFolders_ = true;
    // Each report restarts the timer: with 500 ms, changes at 0, 300 and 600 ms give one callback
    // at about 1100 ms.
    timer_->start(settleMs_);
}

void PhotoLibraryThread::readEvents() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
        // The descriptor does not block, so an emptied queue gives -1 and ends the loop.
        if (n <= 0)
            return;
        for (ssize_t offset = 0; offset < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += sizeof(inotify_event) + event->len;
            if (event->mask & IN_UNMOUNT) {
                // The filesystem under a watch went away, and with it every
                // watch on it: the whole library is looked at again.
                ++unmounts_;
                folderChanged(root_);
                continue;
            }
            if (event->wd == rootParentWatch_ && rootParentWatch_ >= 0) {
                // Only the name that leads to the root matters here; the
                // parent itself going away is a reason to look again too.
                const bool self = event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED);
                if (self || (event->len > 0 && QByteArray(event->name) == awaitedName_))
                    folderChanged(root_);
                if (event->mask & IN_IGNORED)
                    rootParentWatch_ = -1;
                continue;
            }
            FilePath folder;
            {
                std::lock_guard lock(watchesMutex_);
                auto found = folderByWatch_.constFind(event->wd);
                // Events that were queued before unwatch() removed their watch find no entry and
                // are dropped.
                if (found == folderByWatch_.constEnd())
                    continue;
                folder = *found;
                if (event->mask & IN_IGNORED) {
                    folderByWatch_.remove(event->wd);
                    if (watchByFolder_.value(folder, -1) == event->wd)
                        watchByFolder_.remove(folder);
                    continue;
                }
            }
            // Hidden files (editors' temporary files, trash folders) never
            // become assets.
            if (event->len > 0 && event->name[0] == '.')
                continue;
            if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) && folder != root_)
                folderChanged(folder.parent());
            else
                folderChanged(folder);
        }
    }
}

void PhotoLibraryThread::post(std::function<void()> task) {
    // Queued even when called on the thread itself, so that the order of posting holds.
    QMetaObject::invokeMethod(context_, handedOver(std::move(task)), Qt::QueuedConnection);
}

// The caller holds watchesMutex_ and updates watchByFolder_ itself, since keepWatching() is
// iterating over that map when it calls this.
void PhotoLibraryThread::unwatch(int wd) {
    inotify_rm_watch(inotify_, wd);
    folderByWatch_.remove(wd);
}

void PhotoLibraryThread::watchFolder(const FilePath& folder) {
    if (inotify_ < 0)
        return;
    // Added again even when known: a folder replaced by another of the same
    // name has a new inode, and the old watch follows the old one.
    const int wd = inotify_add_watch(inotify_, folder.c_str(), folderEvents | IN_ONLYDIR);
    std::lock_guard lock(watchesMutex_);
    const int old = watchByFolder_.value(folder, -1);
    // An unchanged folder gets its old number back and keeps its watch. A replaced one goes, say,
    // from 4 to 9, and 4 is removed.
    if (old >= 0 && old != wd)
        unwatch(old);
    if (wd < 0) {
        watchByFolder_.remove(folder);
        return;
    }
    watchByFolder_.insert(folder, wd);
    folderByWatch_.insert(wd, folder);
}

void PhotoLibraryThread::keepWatching(const QList<FilePath>& folders, bool full) {
    if (inotify_ < 0)
        return;
    if (rootParentWatch_ >= 0) {
        inotify_rm_watch(inotify_, rootParentWatch_);
        rootParentWatch_ = -1;
    }
    // A partial scan saw some of the folders, so the watches of the others must stay.
    if (!full)
        return;
    const QSet<FilePath> keep(folders.begin(), folders.end());
    std::lock_guard lock(watchesMutex_);
    for (auto it = watchByFolder_.begin(); it != watchByFolder_.end();) {
        if (keep.contains(it.key())) {
            ++it;
            continue;
        }
        unwatch(it.value());
        it = watchByFolder_.erase(it);
    }
}

int PhotoLibraryThread::unmountsSeen() {
    if (inotify_ >= 0)
        readEvents();
    return unmounts_;
}

void PhotoLibraryThread::watchForRoot(bool rootThere) {
    if (inotify_ < 0)
        return;
    keepWatching({}, true);
    FilePath parent = root_.parent();
    QByteArray name = root_.fileNameBytes();
    // Climbs to the first folder that exists. For a root /media/disk/Photos with just /media
    // there, parent ends as /media and name as disk.
    while (!parent.isEmpty() && !isFolder(parent)) {
        name = parent.fileNameBytes();
        parent = parent.parent();
    }
    if (parent.isEmpty())
        return;
    rootParentWatch_ = inotify_add_watch(inotify_, parent.c_str(), appearingEvents | IN_ONLYDIR);
    awaitedName_ = name;
    // The folder may have appeared between the scan and the watch (a root
    // that is there but cannot be read waits for a change of its own).
    const FilePath next = parent.child(name);
    // What appeared before the watch sends no event, so it is reported by hand. A root known to be
    // there is left out, as reporting it could repeat the scan after each settle time.
    if (rootParentWatch_ >= 0 && isFolder(next) &&
        (next != root_ || (!rootThere && ::access(root_.c_str(), R_OK | X_OK) == 0)))
        folderChanged(root_);
}

}  // namespace vorla
