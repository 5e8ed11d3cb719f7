#pragma once
// The photo library: a folder of media files (scanned recursively, hidden
// files and folders skipped) and a SQLite catalog of it in the program's data
// folder (never in the photo folder). The catalog keeps identifiers, dates,
// locations, favourites, albums and people.
//
// Start: the constructor returns at once. The library's own thread opens the
// catalog (from then on status() and requestAccess() answer, within
// milliseconds), reads it (a 100,000-photo catalog takes under a second) and
// then compares the folder with it. A fetch made before the catalog is read
// waits for it, on whichever thread it is made; nothing waits for the main
// thread. The catalog's library is the one fetches see until the comparison
// is done; what it finds reaches the observers as a change.
//
// A catalog whose check after the read finds it damaged (see
// releaseBackgroundWork): the records it gave may be wrong, so the rescan
// reads every file again, and its change, without incremental details, is
// the first change the observers get. No change with details comes before
// it, of a change request, a rescan or the folder's watch alike (they run
// after the check and the rescan), so that no observer is told details of
// records that the reset replaces.
//
// First start (no catalog for this folder yet, or one that had to be set
// aside): the catalog is empty, so fetches answer with an empty library until
// the first scan has read the whole folder (minutes for 100,000 photos); the
// assets then arrive as one change that inserts them all. A caller that must
// not take a library still being read for an empty one (the map screen, which
// would show "No Images") asks hasScanned(), or waits with waitUntilScanned()
// on a thread other than the main thread, before it trusts an empty fetch.
//
// Threads:
// - Fetches (PHAsset::fetch..., PHAssetCollection::fetch...) are synchronous
//   and may be made on any thread; they read the current snapshot (after the
//   catalog is read, see above).
// - performChanges runs the change block, applies it and calls the completion
//   on the library's own thread; then the observers are notified.
// - Observers are called one change at a time on the notification thread
//   (PHPhotoLibraryChangeObserver.h).
// - Changes made in the folder by other programs are found by watching the
//   folders and by a rescan at start, and reach the observers as changes.
//
// Deleting assets moves their files to the user's trash (the desktop's own,
// from which the file manager can put them back), after the deletion
// confirmation handler said yes; it is called on the library's thread. The
// files of one request go together or not at all: a live photo's still and
// video, and every asset of the request.
//
// The library folder: its root is never left (a moved or replaced root is
// scanned as the library, never its parent). A root that disappears (moved
// away, deleted, on a drive that is unmounted) makes the library empty and
// denied, in one change without incremental details, and forgets nothing:
// when a folder is at the root's path again, it is read as a whole, its
// files keep their identifiers (same path, else same inode, size and
// modification time), and the observers get one change without incremental
// details. The catalog remembers which filesystem the folder is on (its
// device and its mount): a folder on another one while that mount is gone
// is the empty mount point of a drive that is not mounted, and counts as
// missing too, until the drive is back (the library watches the system's
// mounts for that). A folder missing at the start that the catalog has read
// before is missing in the same way. A subfolder that cannot be listed
// keeps its assets as they are until it can be.

#include "platform/photos/PHAsset.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHFetchQuery.h"
#include "platform/photos/PHFetchResult.h"
#include "platform/photos/PHTypes.h"
#include "platform/system/FilePath.h"
#include "platform/system/MountTable.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vorla {

class PHPhotoLibraryChangeObserver;
class PhotoLibraryEngine;
class PhotoLibraryState;

struct PHPhotoLibraryConfiguration {
    QString libraryFolder;  // the photo folder
    QString catalogPath;    // the SQLite catalog file
    bool watchFolder = true;
    // The work that follows the catalog's read (its check, the rescan of the
    // folder, the full check) waits until releaseBackgroundWork(), so that a
    // program's first screen has the machine to itself; see there.
    bool holdBackgroundWork = false;
    // Which filesystem the folder is on (none: the system's mount table).
    std::shared_ptr<MountTable> mounts = nullptr;
};

class PHPhotoLibrary {
  public:
    using ChangeBlock = std::function<void()>;
    using Completion = std::function<void(bool success, const QString& error)>;
    // Answers whether the assets may be deleted (moved to the trash).
    using DeletionConfirmation = std::function<bool(const QVector<PHAsset>& assets)>;

    // Starts loading the catalog (a corrupt or foreign one is set aside and
    // rebuilt) and then the rescan of the folder, both on the library's
    // thread; returns at once.
    explicit PHPhotoLibrary(PHPhotoLibraryConfiguration configuration);
    ~PHPhotoLibrary();
    PHPhotoLibrary(const PHPhotoLibrary&) = delete;
    PHPhotoLibrary& operator=(const PHPhotoLibrary&) = delete;

    // The library the program uses. Made on first use from
    // defaultConfiguration() unless setShared gave one. The application
    // object's destruction lets go of it (as setShared(nullptr) does), so
    // that it closes before the process's static objects are destroyed.
    static std::shared_ptr<PHPhotoLibrary> shared();
    static void setShared(std::shared_ptr<PHPhotoLibrary> library);
    // Library folder: VORLA_LIBRARY, else the user's Pictures folder; the
    // catalog lives in the program's data folder, one per library folder.
    static PHPhotoLibraryConfiguration defaultConfiguration();

    // Of the shared library. Not determined until requested; then authorized
    // when the folder exists and can be read, denied otherwise. Answers as
    // soon as the catalog is open, before it is read.
    static PHAuthorizationStatus authorizationStatus();
    // Answers at once, on the calling thread.
    static void requestAuthorization(const std::function<void(PHAuthorizationStatus)>& handler);

    PHAuthorizationStatus status() const;
    PHAuthorizationStatus requestAccess();
    // True while the library folder that had been read is gone (moved away,
    // deleted, its drive not mounted), whether since the start or since it
    // went: the fetches then answer with an empty library, but nothing is
    // forgotten (see above). False for a folder that was never read, which is
    // only denied. Of the state the fetches read; any thread; never blocks.
    bool isRootMissing() const;

    // The observer is not called after unregister returns (unless it is the
    // notification thread itself that unregisters, from inside a call). On
    // the main thread, the wait runs the main queue's blocks, which a call
    // in progress may be waiting for.
    void registerChangeObserver(PHPhotoLibraryChangeObserver* observer);
    void unregisterChangeObserver(PHPhotoLibraryChangeObserver* observer);

    // Runs `changes` on the library's thread; inside it, the change requests
    // (PHAssetChangeRequest, PHAssetCollectionChangeRequest) record what to
    // do. Everything recorded is applied together; `completion` gets
    // success, or false and a message. A block that changes nothing succeeds
    // and notifies no one.
    void performChanges(ChangeBlock changes, Completion completion = {});

    void setDeletionConfirmationHandler(DeletionConfirmation handler);

    const QString& libraryFolder() const;
    // Compares the folder with the catalog again (asynchronous).
    void rescan();
    // Waits until the library's thread and the notification thread have no
    // work left (scan, changes, deliveries); false on time-out. On the main
    // thread it runs the main queue's blocks meanwhile, as unregister does.
    bool waitUntilIdle(int timeoutMs = 30000);
    // True once the folder has been compared with the catalog since the
    // start (on a first start: once the whole folder has been read), and the
    // library the fetches see is the folder's. Any thread; never blocks.
    bool hasScanned() const;
    // Waits for that, at most `timeoutMs` (negative: without limit); false on
    // time-out. Never on the main thread: the first scan of a large folder
    // takes minutes. The observers may not have seen the scan's change yet.
    bool waitUntilScanned(int timeoutMs = -1) const;
    // Forgets the catalog's knowledge of the folder and reads it afresh; the
    // observers get a change without incremental details.
    void resetLibrary();
    // Lets the work held since the start (holdBackgroundWork) run on the
    // library's thread: first the check of the catalog that was read without
    // it (a damaged one is set aside and rebuilt from what was read, and the
    // rescan then reads every file again and reaches the observers as a
    // change without incremental details), then the rescan, then the full
    // check. Until then the fetches answer from the catalog as read, and
    // nothing is written into it. Anything else that needs the library's
    // thread (a change, a rescan, a wait for the scan or for idleness)
    // releases the held work first and runs after it. Any thread; a second
    // call does nothing.
    void releaseBackgroundWork();

    // The image manager's report that a file of the shared library's asset
    // cannot be decoded (an original that could not be fetched is no such
    // file). The library keeps the file's size and modification time beside
    // the files its scan could not read, so that isUndecodable answers true
    // until the file changes. Never makes a shared library; any thread;
    // returns at once.
    static void reportUndecodableFile(const QString& localIdentifier, const FilePath& filePath);
    // True when the asset's file was reported undecodable and is unchanged
    // since. Any thread.
    bool isUndecodable(const PHAsset& asset) const;
    // The same for one file of the shared library's asset (its still or its
    // paired video), for the image manager before it decodes: true when the
    // file was reported undecodable (or could not be read by the scan) and
    // neither the library's record of it nor the file itself has changed
    // since. False when there is no shared library or its catalog is not
    // read yet. Never makes a shared library; any thread; never blocks.
    static bool isUndecodableFile(const QString& localIdentifier, const FilePath& filePath);

    // The shared library's asset identifiers as its catalog gave them, for
    // a reader that keeps many identifiers it read elsewhere (the image
    // records' archive): a copy of one found here shares the library's text
    // instead of holding a second one. Holds the library's state of the
    // moment it was taken; any thread.
    class AssetIdentifiers {
      public:
        // The library's identifier equal to `identifier`, or null; valid
        // while this object lives.
        const QString* find(const QString& identifier) const;

      private:
        friend class PHPhotoLibrary;
        std::shared_ptr<const PhotoLibraryState> state_;
    };
    // Of the shared library once its catalog is read, waiting for that at
    // most `timeoutMs`; finds nothing when there is no shared library (none
    // is made) or its catalog is not read by then.
    static AssetIdentifiers assetIdentifiers(int timeoutMs);

    // Tests only: makes (or replaces) the My Photo Stream album (subtype 100)
    // holding `members` in that order, as the shared-album folders make
    // albums of subtype 101. Assets in `outsideLibrary` are left out of the
    // all-assets fetch and of the smart albums, like photos that are only in
    // the stream. Observers get the change; the catalog keeps none of it.
    void setMyPhotoStreamForTesting(QStringList members, QSet<QString> outsideLibrary = {});

    // The fetches behind PHAsset's and PHAssetCollection's static fetches.
    PHFetchResult<PHAsset> fetchAssets(const PHFetchQuery& query) const;
    PHFetchResult<PHAssetCollection> fetchCollections(const PHFetchQuery& query) const;

  private:
    friend class PhotoLibraryEngine;
    explicit PHPhotoLibrary(std::unique_ptr<PhotoLibraryEngine> engine);
    std::unique_ptr<PhotoLibraryEngine> engine_;
};

}  // namespace vorla
