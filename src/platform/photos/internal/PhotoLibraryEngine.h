#pragma once
// The working part of PHPhotoLibrary: the library's thread (catalog load,
// scans, change blocks, catalog writes, folder watching), the notification
// thread, the current state and the observers.
//
// Start: the constructor only starts the threads and queues the start's
// tasks, all of them, in their order. The library's thread first
// opens the catalog (then status() answers), then reads its rows (then
// fetches answer), then checks the catalog (PhotoCatalog::checkLoaded; a
// damaged one is rebuilt and the first scan reads every file again and
// reaches the observers as a change without details), then compares the
// folder with it (the first scan), then checks the catalog in full
// (PhotoCatalog::verify). From the end of the read on, the library's thread
// runs at background priority: on a shared core the program's own work goes
// first, and the scans and writes take the rest. With holdBackgroundWork,
// what follows the read waits for releaseBackgroundWork(), or for the first
// task posted for any other reason, which it then precedes: the check comes
// before any write either way.
//
// Locks: stateMutex_ guards state_ (swapped whole, read by fetches on any
// thread); startMutex_ guards the start flags; holdMutex_ guards heldWork_
// and the clearing of held_; badFilesMutex_ guards badFiles_; observerMutex_
// guards observers_ and delivering_; queueMutex_ guards the notification
// queue. No lock is held while a change block, a completion, the deletion
// confirmation or an observer runs.

#include "platform/photos/PHChange.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/photos/internal/PhotoCatalog.h"
#include "platform/photos/internal/PhotoChangeSet.h"
#include "platform/photos/internal/PhotoLibraryState.h"

#include <QList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QObject;

namespace vorla {

struct PhotoChangeTransaction;
class PhotoLibraryThread;

// Hooks for tests.
struct PhotoLibraryEngineHooks {
    // Runs on the library's thread once the catalog is open, before its rows
    // are read.
    std::function<void()> beforeRead;
    // Runs on the library's thread when a scan has walked the folder, before
    // its result is taken up.
    std::function<void()> afterWalk;
    // A library without a folder (FakePhotoLibrary): it starts with this
    // content, keeps its catalog in memory, never scans or watches, answers
    // the authorization it is given, forgets deleted assets' files instead of
    // trashing them, and adds created assets at their own files.
    std::optional<PhotoLibraryContent> memoryContent;
    // A memory library's authorization from the start (none: as a folder's,
    // not determined until access is requested).
    std::optional<PHAuthorizationStatus> memoryStatus;
    // Runs on the scan's threads before a folder is listed or a file read:
    // the error with which the system refuses it (0: none). Stands in for
    // permissions, which do not hold for root, and for failing disks.
    std::function<int(const FilePath& path)> refusal;
};

class PhotoLibraryEngine {
  public:
    explicit PhotoLibraryEngine(PHPhotoLibraryConfiguration configuration,
                                PhotoLibraryEngineHooks hooks = {});
    ~PhotoLibraryEngine();

    // A library on an engine with test hooks; `engine` gets the engine.
    static std::shared_ptr<PHPhotoLibrary> makeLibrary(PHPhotoLibraryConfiguration configuration,
                                                       PhotoLibraryEngineHooks hooks,
                                                       PhotoLibraryEngine** engine = nullptr);

    const PHPhotoLibraryConfiguration& configuration() const { return configuration_; }
    // The state fetches read: waits until the catalog is loaded.
    std::shared_ptr<const PhotoLibraryState> state() const;
    // The same, waiting at most `timeoutMs`; none when the catalog is not
    // loaded by then.
    std::shared_ptr<const PhotoLibraryState> loadedState(int timeoutMs) const;
    // Whether the first scan since the start is done, and a wait for it
    // (which releases the work held since the start).
    bool hasScanned() const;
    bool waitUntilScanned(int timeoutMs);
    // PHPhotoLibrary::releaseBackgroundWork; any thread.
    void releaseBackgroundWork();

    PHAuthorizationStatus status() const;
    PHAuthorizationStatus requestAccess();
    // PHPhotoLibrary::isRootMissing: of the published state; never waits.
    bool isRootMissing() const;

    void registerObserver(PHPhotoLibraryChangeObserver* observer);
    void unregisterObserver(PHPhotoLibraryChangeObserver* observer);

    void performChanges(PHPhotoLibrary::ChangeBlock block, PHPhotoLibrary::Completion completion);
    void setDeletionConfirmation(PHPhotoLibrary::DeletionConfirmation handler);

    // PHPhotoLibrary::setMyPhotoStreamForTesting, on the library's thread.
    void setMyPhotoStream(QStringList members, QSet<QString> outsideLibrary);
    // Any thread.
    void reportUndecodable(const QString& assetIdentifier, const FilePath& filePath);
    bool isUndecodable(const QString& assetIdentifier) const;
    // Any thread; never waits for the start.
    bool isUndecodableFile(const QString& assetIdentifier, const FilePath& filePath) const;

    // Scans the folders (all when `scope` is empty) on the library's thread.
    void scheduleScan(QList<FilePath> scope, bool reset);
    bool waitUntilIdle(int timeoutMs);

    // Memory libraries: runs `edit` on the library's thread on the current
    // content (its nowMs already the edit's time) and publishes the result as one change, with
    // `changes` as the edit filled it in (nothing when it stays empty).
    using Edit = std::function<void(PhotoLibraryContent& content, PhotoChangeSet& changes)>;
    void postEdit(Edit edit);
    void setAuthorization(PHAuthorizationStatus status);

  private:
    friend class PhotoLibraryThread;
    enum class StartStage { starting, opened, loaded, scanned };
    // Runs `task` on the library's thread after everything posted before,
    // the work held since the start included.
    void post(std::function<void()> task);
    // The same for the start's background work, which waits while held.
    void postStartWork(std::function<void()> task);
    void enqueue(std::function<void()> task);
    // The start, on the library's thread: open, read the rows, publish.
    void load();
    // The first scan, preceded by the check the load left (library thread).
    void checkAndScan();
    void reachStage(StartStage stage);
    bool waitForStage(StartStage stage, int timeoutMs) const;
    // The state as published, without waiting (library thread).
    std::shared_ptr<const PhotoLibraryState> published() const;
    void runScan(const QList<FilePath>& scope, bool reset);
    // Where the root is now (library thread): a folder to read as the
    // library, one that is gone or cannot be read, or the mount point its
    // drive left (the folder belongs to another mount than the catalog
    // remembers, and nothing is mounted where that one was). `fileSystem`
    // gets the folder's filesystem when it is there.
    enum class RootPlace { there, gone, withoutDrive };
    RootPlace placeOfRoot(std::optional<MountedFileSystem>* fileSystem) const;
    // The root is not there: the library is missing, forgetting nothing.
    void logAway(RootPlace place) const;
    void libraryAway(const std::shared_ptr<const PhotoLibraryState>& before, RootPlace place);
    // Logs each folder that a scan of `scope` (empty: all) could not list
    // and the scan before it could, once.
    void noteUnlistedFolders(const QHash<FilePath, int>& unlisted, const QList<FilePath>& scope);
    // Library thread: the system's mounts changed.
    void mountsChanged();
    void rememberFileSystem(const MountedFileSystem& fileSystem);
    void applyChanges(PhotoChangeTransaction& t, const PHPhotoLibrary::Completion& completion);
    // Saves (a failed write is logged and retried with the next one),
    // publishes and notifies.
    void commit(PhotoLibraryContent content, std::shared_ptr<PhotoChangeSet> changes,
                const QSet<QString>& dirtyAssets, const QSet<QString>& dirtyAlbums,
                const QSet<FilePath>& badFilesChanged);
    bool isMemoryLibrary() const { return hooks_.memoryContent.has_value(); }
    bool authorizedNow() const;
    void deliverLoop();

    PHPhotoLibraryConfiguration configuration_;
    PhotoLibraryEngineHooks hooks_;
    FilePath root_;
    PhotoCatalog catalog_;  // library thread only (and the constructor)
    // Files the scan could not read and files the image manager could not
    // decode, by path: written by the scan (library thread) and by decode
    // reports (any thread); a scan and a catalog write work on a copy.
    mutable std::mutex badFilesMutex_;
    PhotoBadFiles badFiles_;
    PhotoBadFiles badFilesNow() const;
    // Library thread: a change of the access answer reaches the observers as
    // a reset.
    void publishAuthorization();
    std::atomic<bool> accessRequested_{false};
    // Memory libraries: the status a test gave (-1: none).
    std::atomic<int> givenStatus_{-1};
    qint64 rootInode_ = 0;        // library thread only
    bool rereadPending_ = false;  // library thread only
    std::shared_ptr<MountTable> mounts_;
    // The filesystem the catalog remembers for the root (library thread
    // only), and whether the root is the mount point its drive left (read
    // by status() on any thread).
    std::optional<MountedFileSystem> rootFileSystem_;
    std::atomic<bool> rootUnavailable_{false};
    // Folders the last scans could not list, each logged once (library
    // thread only).
    QSet<FilePath> unlistedFolders_;

    mutable std::mutex stateMutex_;
    std::shared_ptr<const PhotoLibraryState> state_;

    mutable std::mutex startMutex_;
    mutable std::condition_variable startChanged_;
    StartStage stage_ = StartStage::starting;

    // The start's background work while it is held (holdBackgroundWork).
    std::mutex holdMutex_;
    std::atomic<bool> held_{false};
    std::vector<std::function<void()>> heldWork_;  // guarded by holdMutex_

    std::mutex observerMutex_;
    std::condition_variable observerDone_;
    std::vector<PHPhotoLibraryChangeObserver*> observers_;
    PHPhotoLibraryChangeObserver* delivering_ = nullptr;

    std::mutex confirmationMutex_;
    PHPhotoLibrary::DeletionConfirmation confirmation_;

    std::mutex queueMutex_;
    std::condition_variable queueReady_;
    std::deque<std::shared_ptr<PHChange>> queue_;
    bool stopping_ = false;
    std::thread notifier_;

    std::atomic<int> pending_{0};
    std::unique_ptr<PhotoLibraryThread> thread_;
};

}  // namespace vorla
