#include "platform/photos/internal/PhotoLibraryEngine.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ThreadPriority.h"
#include "platform/photos/PHPhotoLibraryChangeObserver.h"
#include "platform/photos/internal/PhotoChangeTransaction.h"
#include "platform/photos/internal/PhotoFolderScanner.h"
#include "platform/photos/internal/PhotoLibraryThread.h"
#include "platform/system/DebugLog.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace vorla {

namespace {

constexpr int folderSettleMs = 300;

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 inodeOf(const FilePath& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? qint64(st.st_ino) : 0;
}

bool folderReadable(const FilePath& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(path.c_str(), R_OK | X_OK) == 0;
}

// The catalog keeps the root's filesystem as its device and its mount point,
// the point's bytes percent-encoded.
const QString rootDeviceKey = QStringLiteral("rootDevice");
const QString rootMountKey = QStringLiteral("rootMount");

std::optional<MountedFileSystem> storedFileSystem(const PhotoCatalog& catalog) {
    bool ok = false;
    const quint64 device = catalog.meta(rootDeviceKey).toULongLong(&ok);
    const QString mount = catalog.meta(rootMountKey);
    if (!ok || mount.isEmpty())
        return std::nullopt;
    return MountedFileSystem{device, QByteArray::fromPercentEncoding(mount.toLatin1())};
}

QString describe(const MountedFileSystem& fileSystem) {
    return QStringLiteral("%1 (device %2:%3)")
        .arg(FilePath::fromBytes(fileSystem.mountPoint).displayString())
        .arg(major(dev_t(fileSystem.device)))
        .arg(minor(dev_t(fileSystem.device)));
}

}  // namespace

PhotoLibraryEngine::PhotoLibraryEngine(PHPhotoLibraryConfiguration configuration,
                                       PhotoLibraryEngineHooks hooks)
    : configuration_(std::move(configuration)), hooks_(std::move(hooks)) {
    if (!isMemoryLibrary())
        configuration_.libraryFolder =
            QDir::cleanPath(QDir(configuration_.libraryFolder).absolutePath());
    root_ = FilePath(configuration_.libraryFolder);
    if (hooks_.memoryStatus)
        givenStatus_ = int(*hooks_.memoryStatus);
    held_ = configuration_.holdBackgroundWork && !isMemoryLibrary();
    PhotoLibraryContent nothing;
    nothing.authorized = false;
    state_ = std::make_shared<const PhotoLibraryState>(std::move(nothing));
    notifier_ = std::thread([this] { deliverLoop(); });
    mounts_ = configuration_.mounts ? configuration_.mounts : MountTable::system();
    thread_ = std::make_unique<PhotoLibraryThread>(
        root_, configuration_.watchFolder && !isMemoryLibrary(),
        [this](const QList<FilePath>& folders) { runScan(folders, false); }, folderSettleMs,
        mounts_, [this] { mountsChanged(); });
    // A 100,000-photo catalog takes about a second to read: never on the
    // caller's thread, which is the main thread on first use.
    enqueue([this] { load(); });
    // The rest of the start is queued here too, so that its order does not
    // hang on which thread runs first: a full check queued by the read could
    // come before the check of what was read, find the damage first and
    // write the damaged catalog's records into a new file as sound ones; the
    // rescan would then neither read every file again nor reach the
    // observers as a reset. The first check skips what makes the full one
    // slow (comparing every index with its table); that runs after the first
    // scan.
    postStartWork([this] { checkAndScan(); });
    if (!isMemoryLibrary())
        postStartWork([this] { catalog_.verify(*published(), badFilesNow()); });
}

PhotoLibraryEngine::~PhotoLibraryEngine() {
    // The task still running may use the thread (a scan asks whether it
    // should stop): the thread ends before the pointer to it goes.
    thread_->stop();
    thread_.reset();
    // The library's thread is gone: what a failed write left pending gets a
    // last try from here.
    if (catalog_.hasPendingWrites())
        catalog_.save(*published(), {}, {}, badFilesNow(), {});
    // Tasks that never ran (the load among them) leave nobody waiting.
    reachStage(StartStage::scanned);
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    queueReady_.notify_all();
    notifier_.join();
}

std::shared_ptr<PHPhotoLibrary> PhotoLibraryEngine::makeLibrary(
    PHPhotoLibraryConfiguration configuration, PhotoLibraryEngineHooks hooks,
    PhotoLibraryEngine** engine) {
    auto made = std::make_unique<PhotoLibraryEngine>(std::move(configuration), std::move(hooks));
    if (engine)
        *engine = made.get();
    return std::shared_ptr<PHPhotoLibrary>(new PHPhotoLibrary(std::move(made)));
}

void PhotoLibraryEngine::load() {
    QElapsedTimer timer;
    timer.start();
    const QString catalogPath =
        isMemoryLibrary() ? QStringLiteral(":memory:") : configuration_.catalogPath;
    if (!isMemoryLibrary())
        QDir().mkpath(QFileInfo(catalogPath).absolutePath());
    if (!catalog_.open(catalogPath, configuration_.libraryFolder))
        debugLog(QStringLiteral("PhotoLibrary: no catalog at %1").arg(catalogPath));
    accessRequested_ = catalog_.meta(QStringLiteral("accessRequested")) == QLatin1String("1");
    rootInode_ = catalog_.meta(QStringLiteral("rootInode")).toLongLong();
    RootPlace place = RootPlace::there;
    if (!isMemoryLibrary()) {
        rootFileSystem_ = storedFileSystem(catalog_);
        place = placeOfRoot(nullptr);
        rootUnavailable_ = place == RootPlace::withoutDrive;
    }
    reachStage(StartStage::opened);
    if (hooks_.beforeRead)
        hooks_.beforeRead();

    PhotoLibraryContent content;
    if (isMemoryLibrary()) {
        content = *hooks_.memoryContent;
        QSet<QString> all;
        for (const PhotoRecord& r : content.records)
            all.insert(r.asset.localIdentifier());
        QSet<QString> albums;
        for (const PhotoUserAlbum& a : content.albums)
            albums.insert(a.localIdentifier);
        catalog_.save(PhotoLibraryState(content), all, albums, {}, {});
    } else {
        PhotoBadFiles badFiles;
        catalog_.load(content, badFiles);
        {
            std::lock_guard lock(badFilesMutex_);
            badFiles_ = std::move(badFiles);
        }
        // What a damaged catalog still held keeps its identifiers; the files'
        // metadata is read again by the first scan.
        rereadPending_ = catalog_.wasRebuilt();
    }
    content.nowMs = nowMs();
    content.authorized = authorizedNow();
    // A folder read before that is gone now, or is the mount point its drive
    // left, is missing as if it had gone while the library was open: the
    // fetches answer with nothing and nothing is forgotten.
    content.rootMissing = place != RootPlace::there && accessRequested_ &&
                          (rootInode_ != 0 || !content.records.isEmpty());
    if (content.rootMissing)
        logAway(place);
    debugLog(QStringLiteral("PhotoLibrary: catalog of %1 assets loaded in %2 ms")
                 .arg(content.records.size())
                 .arg(timer.elapsed()));
    {
        auto loaded = std::make_shared<const PhotoLibraryState>(std::move(content));
        std::lock_guard lock(stateMutex_);
        state_ = std::move(loaded);
    }
    reachStage(StartStage::loaded);
    if (isMemoryLibrary()) {
        reachStage(StartStage::scanned);
        return;
    }
    // Fetches answer now; what follows (the scans, the full check, the
    // writes) is the library's background work. On a busy core it yields to
    // the program's start (the archives, the library pass, the first map),
    // which would otherwise get only half of the core for the first scan's
    // walk over every file and the check over every page.
    lowerToBackgroundPriority();
}

void PhotoLibraryEngine::checkAndScan() {
    bool damaged = false;
    if (!isMemoryLibrary() && catalog_.checkLoaded(*published())) {
        // As a catalog found damaged when it is read: the files it could not
        // read are tried again, and every file is read again, since the
        // records it gave may be wrong. The observers built what they show
        // from those records: they take the scan's library afresh.
        std::lock_guard lock(badFilesMutex_);
        badFiles_.clear();
        damaged = true;
    }
    runScan({}, damaged);
}

void PhotoLibraryEngine::reachStage(StartStage stage) {
    {
        std::lock_guard lock(startMutex_);
        if (stage_ >= stage)
            return;
        stage_ = stage;
    }
    startChanged_.notify_all();
}

bool PhotoLibraryEngine::waitForStage(StartStage stage, int timeoutMs) const {
    std::unique_lock lock(startMutex_);
    auto reached = [&] { return stage_ >= stage; };
    if (timeoutMs < 0) {
        startChanged_.wait(lock, reached);
        return true;
    }
    return startChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), reached);
}

std::shared_ptr<const PhotoLibraryState> PhotoLibraryEngine::state() const {
    waitForStage(StartStage::loaded, -1);
    return published();
}

std::shared_ptr<const PhotoLibraryState> PhotoLibraryEngine::loadedState(int timeoutMs) const {
    return waitForStage(StartStage::loaded, timeoutMs) ? published() : nullptr;
}

std::shared_ptr<const PhotoLibraryState> PhotoLibraryEngine::published() const {
    std::lock_guard lock(stateMutex_);
    return state_;
}

bool PhotoLibraryEngine::hasScanned() const {
    std::lock_guard lock(startMutex_);
    return stage_ >= StartStage::scanned;
}

bool PhotoLibraryEngine::waitUntilScanned(int timeoutMs) {
    releaseBackgroundWork();
    return waitForStage(StartStage::scanned, timeoutMs);
}

bool PhotoLibraryEngine::authorizedNow() const {
    return status() == PHAuthorizationStatus::authorized;
}

PHAuthorizationStatus PhotoLibraryEngine::status() const {
    waitForStage(StartStage::opened, -1);
    const int given = givenStatus_.load();
    if (given >= 0)
        return PHAuthorizationStatus(given);
    if (!accessRequested_)
        return PHAuthorizationStatus::notDetermined;
    if (isMemoryLibrary())
        return PHAuthorizationStatus::authorized;
    return folderReadable(root_) && !rootUnavailable_.load() ? PHAuthorizationStatus::authorized
                                                             : PHAuthorizationStatus::denied;
}

PHAuthorizationStatus PhotoLibraryEngine::requestAccess() {
    waitForStage(StartStage::opened, -1);
    if (!accessRequested_ && givenStatus_.load() < 0) {
        accessRequested_ = true;
        // The catalog belongs to the library's thread; the answer does not
        // wait for it.
        post([this] {
            catalog_.setMeta(QStringLiteral("accessRequested"), QStringLiteral("1"));
            publishAuthorization();
        });
    }
    return status();
}

void PhotoLibraryEngine::setAuthorization(PHAuthorizationStatus status) {
    givenStatus_ = int(status);
    post([this] { publishAuthorization(); });
}

void PhotoLibraryEngine::publishAuthorization() {
    PhotoLibraryContent content = published()->content();
    const bool authorized = authorizedNow();
    if (content.authorized == authorized)
        return;
    content.authorized = authorized;
    auto changes = std::make_shared<PhotoChangeSet>();
    changes->reset = true;
    commit(std::move(content), changes, {}, {}, {});
}

void PhotoLibraryEngine::postEdit(Edit edit) {
    post([this, edit = std::move(edit)] {
        PhotoLibraryContent content = published()->content();
        content.nowMs = nowMs();
        auto changes = std::make_shared<PhotoChangeSet>();
        edit(content, *changes);
        if (changes->isEmpty())
            return;
        const QSet<QString> dirty =
            changes->insertedAssets + changes->removedAssets + changes->changedAssets;
        const QSet<QString> albums = changes->touchedAlbums;
        commit(std::move(content), changes, dirty, albums, {});
    });
}

void PhotoLibraryEngine::post(std::function<void()> task) {
    releaseBackgroundWork();
    enqueue(std::move(task));
}

void PhotoLibraryEngine::postStartWork(std::function<void()> task) {
    std::lock_guard lock(holdMutex_);
    if (held_.load()) {
        heldWork_.push_back(std::move(task));
        return;
    }
    enqueue(std::move(task));
}

void PhotoLibraryEngine::releaseBackgroundWork() {
    if (!held_.load())
        return;
    std::lock_guard lock(holdMutex_);
    if (!held_.load())
        return;
    // Cleared only once the held work is queued: a task posted meanwhile on
    // another thread waits for the lock, and so comes after it.
    for (std::function<void()>& task : heldWork_)
        enqueue(std::move(task));
    heldWork_.clear();
    held_ = false;
}

void PhotoLibraryEngine::enqueue(std::function<void()> task) {
    ++pending_;
    thread_->post([this, task = std::move(task)] {
        task();
        --pending_;
    });
}

void PhotoLibraryEngine::scheduleScan(QList<FilePath> scope, bool reset) {
    post([this, scope = std::move(scope), reset] { runScan(scope, reset); });
}

bool PhotoLibraryEngine::waitUntilIdle(int timeoutMs) {
    releaseBackgroundWork();
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        bool idle = pending_.load() == 0 && !thread_->hasPendingFolders();
        if (idle) {
            std::lock_guard lock(queueMutex_);
            idle = queue_.empty();
        }
        if (idle) {
            std::lock_guard lock(observerMutex_);
            idle = delivering_ == nullptr;
        }
        if (idle)
            return true;
        if (timer.elapsed() > timeoutMs)
            return false;
        DispatchQueue::runQueuedMainBlocks();
        QThread::msleep(2);
    }
}

PhotoLibraryEngine::RootPlace PhotoLibraryEngine::placeOfRoot(
    std::optional<MountedFileSystem>* fileSystem) const {
    if (!folderReadable(root_))
        return RootPlace::gone;
    const std::optional<MountedFileSystem> now = mounts_->fileSystemOf(root_);
    if (fileSystem)
        *fileSystem = now;
    // The same mount is the same place, under another device number too (a
    // drive plugged in again, a share mounted again).
    if (!now || now->mountPoint.isEmpty() || !rootFileSystem_ ||
        now->mountPoint == rootFileSystem_->mountPoint)
        return RootPlace::there;
    // Another mount: while the remembered one is still there, the library
    // was moved onto a drive of its own; without it, this is the empty
    // folder that the drive's mount point is when it is not mounted, whose
    // device is the device of the drive's too when that was a bind mount of
    // a folder of the filesystem below.
    return mounts_->isMounted(rootFileSystem_->mountPoint) ? RootPlace::there
                                                           : RootPlace::withoutDrive;
}

void PhotoLibraryEngine::mountsChanged() {
    // Most changes are other drives'. The library looks again only when it
    // is away (its drive may be back) or its folder's filesystem changed
    // (its drive went, or came back under another device number). Before
    // the start's scan there is nothing to compare (the catalog may not be
    // read yet), and that scan looks at the mounts itself.
    if (!hasScanned())
        return;
    const std::shared_ptr<const PhotoLibraryState> state = published();
    std::optional<MountedFileSystem> now;
    const RootPlace place = placeOfRoot(&now);
    const bool away = !state->content().authorized && accessRequested_;
    if (away ? place == RootPlace::there : place != RootPlace::there || now != rootFileSystem_)
        thread_->rootChanged();
}

void PhotoLibraryEngine::rememberFileSystem(const MountedFileSystem& fileSystem) {
    if (rootFileSystem_ == fileSystem)
        return;
    if (rootFileSystem_)
        debugLog(QStringLiteral("PhotoLibrary: %1 is on %2 now, was on %3")
                     .arg(root_.displayString(), describe(fileSystem), describe(*rootFileSystem_)));
    rootFileSystem_ = fileSystem;
    catalog_.setMeta(rootDeviceKey, QString::number(fileSystem.device));
    catalog_.setMeta(rootMountKey, QString::fromLatin1(fileSystem.mountPoint.toPercentEncoding()));
}

void PhotoLibraryEngine::logAway(RootPlace place) const {
    if (place == RootPlace::withoutDrive)
        debugLog(QStringLiteral("PhotoLibrary: %1 is not on its drive, %2, which is not "
                                "mounted; its photos are kept until it is back")
                     .arg(root_.displayString(), describe(*rootFileSystem_)));
    else
        debugLog(QStringLiteral("PhotoLibrary: %1 cannot be read; its photos are kept until it is "
                                "back")
                     .arg(root_.displayString()));
}

void PhotoLibraryEngine::libraryAway(const std::shared_ptr<const PhotoLibraryState>& before,
                                     RootPlace place) {
    // Moved away, deleted or on a drive that is not mounted: the library is
    // empty and denied until the folder is back, but nothing is forgotten,
    // so that favourites, albums and identifiers are there when it returns.
    const bool withoutDrive = place == RootPlace::withoutDrive;
    if (before->content().authorized)
        logAway(place);
    rootUnavailable_ = withoutDrive;
    thread_->watchForRoot(withoutDrive || folderReadable(root_));
    if (!before->content().authorized)
        return;
    PhotoLibraryContent content = before->content();
    content.authorized = false;
    content.rootMissing = true;
    auto changes = std::make_shared<PhotoChangeSet>();
    changes->reset = true;
    commit(std::move(content), changes, {}, {}, {});
}

void PhotoLibraryEngine::noteUnlistedFolders(const QHash<FilePath, int>& unlisted,
                                             const QList<FilePath>& scope) {
    for (auto it = unlisted.cbegin(); it != unlisted.cend(); ++it) {
        if (!unlistedFolders_.contains(it.key()))
            debugLog(QStringLiteral("PhotoLibrary: %1 cannot be listed (%2); its photos are kept "
                                    "as they are until it can be")
                         .arg(it.key().displayString(), QString::fromLocal8Bit(strerror(*it))));
    }
    // What the scan looked at is known anew; the rest as before.
    unlistedFolders_.removeIf([&](const FilePath& folder) {
        return scope.isEmpty() || std::any_of(scope.begin(), scope.end(), [&](const FilePath& f) {
                   return folder.isInsideOrEqual(f);
               });
    });
    for (auto it = unlisted.cbegin(); it != unlisted.cend(); ++it)
        unlistedFolders_.insert(it.key());
}

bool PhotoLibraryEngine::isRootMissing() const {
    return published()->content().rootMissing;
}

void PhotoLibraryEngine::runScan(const QList<FilePath>& scope, bool reset) {
    if (isMemoryLibrary())
        return;
    QElapsedTimer timer;
    timer.start();
    auto before = published();
    std::optional<MountedFileSystem> fileSystem;
    const RootPlace place = placeOfRoot(&fileSystem);
    if (place != RootPlace::there) {
        libraryAway(before, place);
        reachStage(StartStage::scanned);
        return;
    }
    rootUnavailable_ = false;
    const int unmounts = thread_->unmountsSeen();
    PhotoFolderScanner::Input input;
    input.root = root_;
    input.scope = scope;
    input.previous = &before->content().records;
    // A copy: decode reports may add entries while the scan runs.
    const PhotoBadFiles badFiles = badFilesNow();
    input.badFiles = &badFiles;
    input.rereadAll = reset || rereadPending_;
    input.nowMs = nowMs();
    PhotoLibraryThread* thread = thread_.get();
    input.cancelled = [thread] { return thread->isInterruptionRequested(); };
    input.entering = [thread](const FilePath& folder) { thread->watchFolder(folder); };
    input.refusal = hooks_.refusal;
    PhotoScanResult result = PhotoFolderScanner::scan(input);
    if (hooks_.afterWalk)
        hooks_.afterWalk();
    // The library is closing: the scan may have stopped early, and at the
    // end of the process the tables it reads (the kinds of file among them)
    // may already be gone, so that every file looks removed. What it saw is
    // not the folder; the next start scans again.
    if (thread->isInterruptionRequested()) {
        debugLog("PhotoLibrary: the library is closing; the scan's result is dropped");
        reachStage(StartStage::scanned);
        return;
    }
    // The drive may have gone while the folder was walked: what the walk saw
    // of the mount point it left is not the library, nor is a walk that an
    // unmount cut short (the drive may be back already).
    std::optional<MountedFileSystem> fileSystemAfter;
    const RootPlace placeAfter =
        result.rootReadable ? placeOfRoot(&fileSystemAfter) : RootPlace::gone;
    if (placeAfter != RootPlace::there) {
        libraryAway(before, placeAfter);
        reachStage(StartStage::scanned);
        return;
    }
    if (fileSystemAfter != fileSystem || thread->unmountsSeen() != unmounts) {
        debugLog(QStringLiteral("PhotoLibrary: a drive went while %1 was scanned; it is scanned "
                                "again")
                     .arg(root_.displayString()));
        thread->rootChanged();
        return;
    }
    rereadPending_ = false;
    const bool full = result.directories.contains(root_);
    noteUnlistedFolders(result.unlisted, full ? QList<FilePath>{} : scope);
    if (full && fileSystemAfter)
        rememberFileSystem(*fileSystemAfter);
    thread_->keepWatching(result.directories, full);
    // A folder that was replaced as a whole is a new library to the
    // observers, even where files look the same.
    const qint64 inode = inodeOf(root_);
    if (full && rootInode_ != 0 && inode != 0 && inode != rootInode_)
        reset = true;
    if (inode != rootInode_ && inode != 0) {
        rootInode_ = inode;
        catalog_.setMeta(QStringLiteral("rootInode"), QString::number(inode));
    }
    QSet<FilePath> badFilesChanged;
    {
        std::lock_guard lock(badFilesMutex_);
        for (auto it = result.badFilesAdded.begin(); it != result.badFilesAdded.end(); ++it) {
            badFiles_.insert(it.key(), *it);
            badFilesChanged.insert(it.key());
        }
        for (const FilePath& path : result.badFilesRemoved) {
            badFiles_.remove(path);
            badFilesChanged.insert(path);
        }
    }

    // Built field by field: copying the old records only to replace them
    // would cost as much as the whole scan of an unchanged library.
    PhotoLibraryContent content;
    content.records = std::move(result.records);
    content.albums = before->content().albums;
    content.myPhotoStream = before->content().myPhotoStream;
    content.outsideLibrary = before->content().outsideLibrary;
    content.nowMs = input.nowMs;
    content.authorized = authorizedNow();
    auto changes = std::make_shared<PhotoChangeSet>();
    changes->insertedAssets = result.inserted;
    changes->removedAssets = result.removed;
    changes->changedAssets = result.changed;
    changes->reset = reset || content.authorized != before->content().authorized;
    QSet<QString> dirtyAlbums;
    if (!result.removed.isEmpty()) {
        for (PhotoUserAlbum& album : content.albums) {
            const qsizetype n = album.members.size();
            album.members.removeIf([&](const QString& id) { return result.removed.contains(id); });
            if (album.members.size() != n) {
                dirtyAlbums.insert(album.localIdentifier);
                changes->touchedAlbums.insert(album.localIdentifier);
            }
        }
        if (content.myPhotoStream && content.myPhotoStream->removeIf([&](const QString& id) {
                return result.removed.contains(id);
            }) > 0)
            changes->touchedAlbums.insert(PhotoLibraryState::myPhotoStreamIdentifier());
        content.outsideLibrary -= result.removed;
    }
    const QSet<QString> dirty =
        result.inserted + result.removed + result.changed + result.rewritten;
    if (!badFilesChanged.isEmpty() || !changes->isEmpty() || !dirty.isEmpty())
        commit(std::move(content), changes, dirty, dirtyAlbums, badFilesChanged);
    debugLog(
        QStringLiteral("PhotoLibrary: scan of %1 (%2 inserted, %3 removed, %4 changed) in %5 ms")
            .arg(full ? root_.displayString() : QString::number(scope.size()) + " folders")
            .arg(result.inserted.size())
            .arg(result.removed.size())
            .arg(result.changed.size())
            .arg(timer.elapsed()));
    reachStage(StartStage::scanned);
}

void PhotoLibraryEngine::commit(PhotoLibraryContent content,
                                std::shared_ptr<PhotoChangeSet> changes,
                                const QSet<QString>& dirtyAssets, const QSet<QString>& dirtyAlbums,
                                const QSet<FilePath>& badFilesChanged) {
    auto after = std::make_shared<const PhotoLibraryState>(std::move(content));
    // Observers look at a change through fetches of the new state: what they
    // fetched before is worked out here, on the library's thread, and not on
    // the thread that delivers the change and waits for its observers.
    after->derive(state().get());
    // A failed write is logged and kept for the next one by the catalog; the
    // library goes on with the new state, which is the truth.
    catalog_.save(*after, dirtyAssets, dirtyAlbums, badFilesNow(), badFilesChanged);
    std::shared_ptr<const PhotoLibraryState> before;
    {
        std::lock_guard lock(stateMutex_);
        before = state_;
        state_ = after;
    }
    if (changes->isEmpty())
        return;
    auto change = std::make_shared<PHChange>(before, after, changes);
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(std::move(change));
    }
    queueReady_.notify_one();
}

void PhotoLibraryEngine::deliverLoop() {
    for (;;) {
        std::shared_ptr<PHChange> change;
        {
            std::unique_lock lock(queueMutex_);
            queueReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            change = queue_.front();
        }
        std::vector<PHPhotoLibraryChangeObserver*> observers;
        {
            std::lock_guard lock(observerMutex_);
            observers = observers_;
        }
        for (PHPhotoLibraryChangeObserver* observer : observers) {
            {
                std::lock_guard lock(observerMutex_);
                if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
                    continue;
                delivering_ = observer;
            }
            observer->photoLibraryDidChange(*change);
            {
                std::lock_guard lock(observerMutex_);
                delivering_ = nullptr;
            }
            observerDone_.notify_all();
        }
        // The change leaves the queue only once delivered, so that an idle
        // queue means every observer has seen every change.
        std::lock_guard lock(queueMutex_);
        queue_.pop_front();
    }
}

void PhotoLibraryEngine::registerObserver(PHPhotoLibraryChangeObserver* observer) {
    if (!observer)
        return;
    std::lock_guard lock(observerMutex_);
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void PhotoLibraryEngine::unregisterObserver(PHPhotoLibraryChangeObserver* observer) {
    std::unique_lock lock(observerMutex_);
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
    if (std::this_thread::get_id() == notifier_.get_id())
        return;
    if (!DispatchQueue::isMainThread()) {
        observerDone_.wait(lock, [&] { return delivering_ != observer; });
        return;
    }
    // Observers hop to the main queue from their delivery, so the main thread
    // runs the main queue's blocks while it waits, or neither would go on.
    while (delivering_ == observer) {
        lock.unlock();
        DispatchQueue::runQueuedMainBlocks();
        lock.lock();
        observerDone_.wait_for(lock, std::chrono::milliseconds(1),
                               [&] { return delivering_ != observer; });
    }
}

void PhotoLibraryEngine::setMyPhotoStream(QStringList members, QSet<QString> outsideLibrary) {
    post([this, members = std::move(members), outsideLibrary = std::move(outsideLibrary)] {
        PhotoLibraryContent content = state()->content();
        auto changes = std::make_shared<PhotoChangeSet>();
        changes->touchedAlbums.insert(PhotoLibraryState::myPhotoStreamIdentifier());
        changes->sourceChangedAssets =
            (content.outsideLibrary - outsideLibrary) + (outsideLibrary - content.outsideLibrary);
        content.myPhotoStream = members;
        content.outsideLibrary = outsideLibrary;
        commit(std::move(content), changes, {}, {}, {});
    });
}

void PhotoLibraryEngine::reportUndecodable(const QString& assetIdentifier,
                                           const FilePath& filePath) {
    const std::shared_ptr<const PhotoLibraryState> current = state();
    const PhotoRecord* record = current->record(assetIdentifier);
    if (!record)
        return;
    // The identity the scan saw, not the file's present one: a file that
    // changed since is read again by the next scan, which then drops the entry.
    const PhotoFileIdentity* file = nullptr;
    if (record->primary.file.path == filePath)
        file = &record->primary.file;
    else if (record->paired && record->paired->file.path == filePath)
        file = &record->paired->file;
    if (!file)
        return;
    // A file that is gone, unreadable or different from the scanned one did
    // not fail for its content; the next attempt or scan tells more.
    struct stat st;
    if (::stat(filePath.c_str(), &st) != 0 || ::access(filePath.c_str(), R_OK) != 0 ||
        qint64(st.st_size) != file->size ||
        qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec != file->mtimeNs)
        return;
    const PhotoBadFile bad{file->size, file->mtimeNs};
    {
        std::lock_guard lock(badFilesMutex_);
        auto known = badFiles_.constFind(filePath);
        if (known != badFiles_.constEnd() && known->size == bad.size &&
            known->mtimeNs == bad.mtimeNs)
            return;
        badFiles_.insert(filePath, bad);
    }
    debugLog(QStringLiteral("PhotoLibrary: %1 cannot be decoded").arg(filePath.displayString()));
    post([this, filePath] { catalog_.save(*state(), {}, {}, badFilesNow(), {filePath}); });
}

PhotoBadFiles PhotoLibraryEngine::badFilesNow() const {
    std::lock_guard lock(badFilesMutex_);
    return badFiles_;
}

bool PhotoLibraryEngine::isUndecodable(const QString& assetIdentifier) const {
    const std::shared_ptr<const PhotoLibraryState> current = state();
    const PhotoRecord* record = current->record(assetIdentifier);
    if (!record)
        return false;
    const PhotoFileIdentity& file = record->primary.file;
    std::lock_guard lock(badFilesMutex_);
    auto bad = badFiles_.constFind(file.path);
    return bad != badFiles_.constEnd() && bad->size == file.size && bad->mtimeNs == file.mtimeNs;
}

bool PhotoLibraryEngine::isUndecodableFile(const QString& assetIdentifier,
                                           const FilePath& filePath) const {
    // What is published now, without waiting for the start: before the
    // catalog is read no asset is known, and no file is refused.
    const std::shared_ptr<const PhotoLibraryState> current = published();
    const PhotoRecord* record = current->record(assetIdentifier);
    if (!record)
        return false;
    const PhotoFileIdentity* file = nullptr;
    if (record->primary.file.path == filePath)
        file = &record->primary.file;
    else if (record->paired && record->paired->file.path == filePath)
        file = &record->paired->file;
    if (!file)
        return false;
    {
        std::lock_guard lock(badFilesMutex_);
        auto bad = badFiles_.constFind(filePath);
        if (bad == badFiles_.constEnd() || bad->size != file->size || bad->mtimeNs != file->mtimeNs)
            return false;
    }
    // A file that changed since is tried again at once, before the scan
    // that will drop its entry.
    struct stat st;
    return ::stat(filePath.c_str(), &st) == 0 && qint64(st.st_size) == file->size &&
           qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec == file->mtimeNs;
}

void PhotoLibraryEngine::setDeletionConfirmation(PHPhotoLibrary::DeletionConfirmation handler) {
    std::lock_guard lock(confirmationMutex_);
    confirmation_ = std::move(handler);
}

void PhotoLibraryEngine::performChanges(PHPhotoLibrary::ChangeBlock block,
                                        PHPhotoLibrary::Completion completion) {
    post([this, block = std::move(block), completion = std::move(completion)] {
        PhotoChangeTransaction transaction;
        PhotoChangeTransaction::current() = &transaction;
        if (block)
            block();
        PhotoChangeTransaction::current() = nullptr;
        applyChanges(transaction, completion);
    });
}

}  // namespace vorla
