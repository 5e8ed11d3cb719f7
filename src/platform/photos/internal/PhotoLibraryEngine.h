#pragma once
// The working part of PHPhotoLibrary: the library's thread (catalog load,
// scans, change blocks, catalog writes, folder watching), the notification
// thread, the current state and the observers.
//
// Start: the constructor only starts the threads. The library's thread first
// opens the catalog (then status() answers), then reads its rows (then
// fetches answer), then compares the folder with it (the first scan).
//
// Locks: stateMutex_ guards state_ (swapped whole, read by fetches on any
// thread); startMutex_ guards the start flags; badFilesMutex_ guards
// badFiles_; observerMutex_ guards observers_ and delivering_; queueMutex_
// guards the notification queue. No lock is held while a change block, a
// completion, the deletion confirmation or an observer runs.

#include "platform/photos/PHChange.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/photos/internal/PhotoCatalog.h"
#include "platform/photos/internal/PhotoChangeSet.h"
#include "platform/photos/internal/PhotoLibraryState.h"

#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;

namespace vorla {

struct PhotoChangeTransaction;
class PhotoLibraryThread;

// Hooks for the library's own tests.
struct PhotoLibraryEngineHooks {
    // Runs on the library's thread once the catalog is open, before its rows
    // are read.
    std::function<void()> beforeRead;
};

class PhotoLibraryEngine {
  public:
    explicit PhotoLibraryEngine(PHPhotoLibraryConfiguration configuration,
                                PhotoLibraryEngineHooks hooks = {});
    ~PhotoLibraryEngine();

    // A library on an engine with test hooks.
    static std::shared_ptr<PHPhotoLibrary> makeLibrary(PHPhotoLibraryConfiguration configuration,
                                                       PhotoLibraryEngineHooks hooks);

    const PHPhotoLibraryConfiguration& configuration() const { return configuration_; }
    // The state fetches read: waits until the catalog is loaded.
    std::shared_ptr<const PhotoLibraryState> state() const;
    // Whether the first scan since the start is done, and a wait for it.
    bool hasScanned() const;
    bool waitUntilScanned(int timeoutMs) const;

    PHAuthorizationStatus status() const;
    PHAuthorizationStatus requestAccess();

    void registerObserver(PHPhotoLibraryChangeObserver* observer);
    void unregisterObserver(PHPhotoLibraryChangeObserver* observer);

    void performChanges(PHPhotoLibrary::ChangeBlock block, PHPhotoLibrary::Completion completion);
    void setDeletionConfirmation(PHPhotoLibrary::DeletionConfirmation handler);

    // PHPhotoLibrary::setMyPhotoStreamForTesting, on the library's thread.
    void setMyPhotoStream(QStringList members, QSet<QString> outsideLibrary);
    // Any thread.
    void reportUndecodable(const QString& assetIdentifier, const QString& filePath);
    bool isUndecodable(const QString& assetIdentifier) const;

    // Scans the folders (all when `scope` is empty) on the library's thread.
    void scheduleScan(QStringList scope, bool reset);
    bool waitUntilIdle(int timeoutMs);

  private:
    friend class PhotoLibraryThread;
    enum class StartStage { starting, opened, loaded, scanned };
    void post(std::function<void()> task);
    // The start, on the library's thread: open, read the rows, publish.
    void load();
    void reachStage(StartStage stage);
    bool waitForStage(StartStage stage, int timeoutMs) const;
    // The state as published, without waiting (library thread).
    std::shared_ptr<const PhotoLibraryState> published() const;
    void runScan(const QStringList& scope, bool reset);
    void applyChanges(PhotoChangeTransaction& t, const PHPhotoLibrary::Completion& completion);
    // Saves, publishes and notifies; false when the catalog could not be written.
    bool commit(PhotoLibraryContent content, std::shared_ptr<PhotoChangeSet> changes,
                const QSet<QString>& dirtyAssets, const QSet<QString>& dirtyAlbums,
                const QHash<QString, PhotoBadFile>& badAdded, const QSet<QString>& badRemoved);
    void deliverLoop();
    void watchDirectories(const QStringList& directories, bool full);
    void directoryChanged(const QString& path);

    PHPhotoLibraryConfiguration configuration_;
    PhotoLibraryEngineHooks hooks_;
    PhotoCatalog catalog_;  // library thread only (and the constructor)
    // Files the scan could not read and files the image manager could not
    // decode, by path: written by the scan (library thread) and by decode
    // reports (any thread); a scan works on a copy.
    mutable std::mutex badFilesMutex_;
    QHash<QString, PhotoBadFile> badFiles_;
    std::atomic<bool> accessRequested_{false};
    qint64 rootInode_ = 0;

    mutable std::mutex stateMutex_;
    std::shared_ptr<const PhotoLibraryState> state_;

    mutable std::mutex startMutex_;
    mutable std::condition_variable startChanged_;
    StartStage stage_ = StartStage::starting;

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
    QSet<QString> pendingScope_;  // library thread only
    bool pendingFullScan_ = false;
};

}  // namespace vorla
