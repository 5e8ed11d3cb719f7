#pragma once
// The loading of the photo library into the shared records and the tracking
// of its changes, for the map screen that owns one LibraryProcessor for the
// whole run and forwards to it:
// - the library pass (processLibrary with fetchCollections and fetchPhotos):
//   album records, image records (keeping valid stored vectors), years,
//   search-collection pruning, missing feature vectors, the replay of the
//   changes queued meanwhile, and the map update;
// - the key photos of the albums (fetchKeyAsset, fetchKeyAssets);
// - the missing-feature passes (calculateMissingFeatureVectors) with their
//   progress and remaining-time messages and a save every minute, and once
//   more when the pass or analysis that computed vectors has ended;
// - the change intake (photoLibraryDidChange) and the change analysis
//   (processLibraryChange), which updates the records step by step or falls
//   back to a full pass, and tells the open screens what to refresh.
// Without an application delegate the fetch steps do nothing; without
// access to the library the fetches and the dictionaries are empty.
//
// Threading contract:
// - processLibrarySemaphore (value 1) is held by the start-up pass
//   (loadAndProcessLibrary), by the map screen's rebuild when it appears, by
//   the change intake while it analyses a change, by the full pass that the
//   analysis queues (scheduleFullLibraryPass), by the key-photo fetch and by
//   the delegate's resumed pass (resumeLibraryPass). No one waits on it on
//   the main thread. A holder may queue another holder but never waits for
//   one.
// - processLibrary, fetchCollections, fetchPhotos, createYearInfos,
//   pruneSmartCollectionInfos, calculateMissingFeatureVectors and
//   processLibraryChange run on a background thread that holds the
//   semaphore. They wait synchronously for the main queue (snapshot, message
//   box texts) and for opportunistic image requests, whose results arrive on
//   the main queue; the main thread never waits for them.
// - photoLibraryDidChange runs on the library's notification thread and
//   blocks it while the change is analysed.
// - changesQueue and enqueueChanges are guarded together by one lock,
//   taken for single steps only: the intake's test-and-append is one step,
//   the pass's last emptiness test with clearing enqueueChanges another. It
//   is never held across an analysis or while waiting on the semaphore.
// - fetchKeyAsset runs on any thread (the filter and the viewer call it on
//   the main queue, possibly while fetchKeyAssets runs); it writes a record's
//   three key-photo fields together under one lock.
// - takeDisplayedItemsSnapshot and notifyViewsOfLibraryChange run on the main
//   queue; isInGlobalMap on any thread; isInSelectedCollections on a
//   background thread.
// - The record dictionaries of the delegate and the store are replaced
//   whole: a removal makes a new version, so a reader keeps the value it took.
// - The message box's state is read on the main queue or through its atomics.
// - A feature pass computes up to featureWorkerCount() records at once, each
//   on one worker thread from start to end (FeatureWorkers.h); the first
//   computation of a call, the progress, the saves and the network message
//   stay on the pass's thread, and a save waits for the computations under
//   way. A computation of one's own (setFeatureComputation) runs one at a
//   time unless setFeatureWorkers asks for more. When the passes of a call
//   have ended, no computation runs, and the call releases the classifier's
//   networks that its computations made (MobileNetFeatures::releaseNetworks).
// - Queued work (full passes, the resumed pass, the key-photo fetch) refers
//   to the processor: destroy it only when isIdle() is true.

#include "library/LibraryProcessingSemaphore.h"
#include "library/LibraryScreen.h"
#include "library/LibraryViewChanges.h"
#include "model/Guarded.h"
#include "model/ImageInfoStorage.h"
#include "platform/photos/PHChange.h"
#include "platform/photos/PHPhotoLibraryChangeObserver.h"
#include "platform/photos/PHTypes.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vorla {

class AppDelegate;
class CollectionInfo;
class DispatchQueue;
class ImageInfo;
struct FeatureProgress;
struct LibraryChangeAnalysis;

class LibraryProcessor : public PHPhotoLibraryChangeObserver {
  public:
    // Photo-library values the passes use.
    static constexpr auto anySubtype = PHAssetCollectionSubtype::any;  // 9223372036854775807
    static constexpr auto myPhotoStreamSubtype = PHAssetCollectionSubtype::albumMyPhotoStream;
    static constexpr auto favoritesSubtype = PHAssetCollectionSubtype::smartAlbumFavorites;
    static constexpr auto hiddenSubtype = PHAssetCollectionSubtype::smartAlbumAllHidden;
    static constexpr auto userLibrarySubtype = PHAssetCollectionSubtype::smartAlbumUserLibrary;
    // User library, iTunes synced and cloud shared: the set 7.
    static constexpr quint32 fetchedSourceTypes = PHAssetSourceType::userLibrary |
                                                  PHAssetSourceType::iTunesSynced |
                                                  PHAssetSourceType::cloudShared;
    // The assets of My Photo Stream get records too.
    static constexpr bool includeMyPhotoStream = true;
    static constexpr int maximumFeaturePasses = 10;
    static constexpr double progressInterval = 1.0;  // seconds
    static constexpr double saveInterval = 60.0;     // seconds
    // Selection tests per change analysis; beyond them the map is rebuilt.
    static constexpr long long maximumSelectionTests = 200;
    // Photos decoded ahead of the feature computation.
    static constexpr std::size_t decodeAheadCount = 2;

    // Monotonic seconds.
    using Clock = std::function<double()>;
    // Computes one record's vector, blocking until it is done or has failed
    // (see ImageInfo::calculateFeatures); sets requestError when the image
    // request reported an error. By default ImageInfo's two computations
    // with the delegate's feature generator.
    using FeatureComputation =
        std::function<void(ImageInfo& record, const PHAsset& asset, bool opportunistic,
                           std::atomic<bool>& requestError)>;
    // Points between the pass's steps, for tests that order events.
    enum class PassStep {
        started,             // the queue emptied, enqueueChanges set
        collectionsFetched,  // after fetchCollections
        photosFetched,       // after fetchPhotos and its feature passes
        replayTest,          // before each test of the queue (the last clears enqueueChanges)
        finished,            // after the map update
    };
    using StepHook = std::function<void(PassStep)>;

    // `appDelegate` may be none (then the fetch steps do nothing); `screen`
    // outlives the processor. Registers nothing: the map screen registers the
    // processor as the library's change observer.
    LibraryProcessor(AppDelegate* appDelegate, LibraryScreen& screen);
    ~LibraryProcessor() override;
    LibraryProcessor(const LibraryProcessor&) = delete;
    LibraryProcessor& operator=(const LibraryProcessor&) = delete;

    // Tests and benchmarks replace the clock, the per-image computation and
    // the step hook before any work starts.
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // A computation of one's own turns the decoding ahead off and runs on
    // the pass's thread, one record at a time.
    void setFeatureComputation(FeatureComputation computation) {
        computation_ = std::move(computation);
        decodeAhead_ = false;
        featureWorkers_ = 1;
    }
    // How many records a feature pass computes at once, each on a thread of
    // its own; 0 (the default) is usableCores(), 1 the pass's thread alone.
    // With several the computation must be safe on several threads at once,
    // as the default one is.
    void setFeatureWorkers(std::size_t workers) { featureWorkers_ = workers; }
    std::size_t featureWorkerCount() const;
    // Whether a feature pass that computes one record at a time decodes the
    // next photos ahead on other threads (FeatureImagePrefetch.h); on with
    // the default computation.
    void setDecodeAhead(bool decodeAhead) { decodeAhead_ = decodeAhead; }
    void setStepHook(StepHook hook) { stepHook_ = std::move(hook); }

    // --- the start-up work and the other ways into a pass ---

    // Background queue: the delegate's loadData, store = the delegate's
    // store; while the shared library has not scanned its folder yet and
    // answers with no photo (a first start), a wait for its first scan;
    // then a pass under the semaphore.
    void loadAndProcessLibrary();
    // Any thread: queues a pass under the semaphore on the global queue of
    // user-initiated quality, unless one queued this way is still waiting or
    // running (the application becomes active often on a desktop).
    void resumeLibraryPass();
    // Any thread: queues the full pass (reloadLibraryClosure) that the
    // analysis asks for when a change cannot be applied step by step.
    void scheduleFullLibraryPass();
    // Any thread: queues fetchKeyAssets on the global user-initiated queue
    // (the map update does this while the key photos are missing).
    void queueFetchKeyAssets();
    // No queued work is waiting or running.
    bool isIdle() const;

    // --- the library pass ---
    void processLibrary();
    void fetchCollections();
    void fetchPhotos();
    void createYearInfos();
    void pruneSmartCollectionInfos();
    // Stable: records with a creation date first, oldest first; the others
    // keep their order.
    static void sortImageInfosByCreationDate(std::vector<std::shared_ptr<ImageInfo>>& infos);

    // --- key photos ---
    // Nothing without a record.
    void fetchKeyAsset(const std::shared_ptr<CollectionInfo>& record);
    // Takes the semaphore itself, so it waits until the pass or rebuild that
    // queued it has ended.
    void fetchKeyAssets();

    // --- feature passes ---
    // `missing` is only logged; the call counts what it computes.
    void calculateMissingFeatureVectors(long long missing);

    // --- change intake and analysis ---
    void photoLibraryDidChange(const PHChange& change) override;
    void processLibraryChange(const PHChange& change, bool processNow);

    // --- displayed items, selection tests, refresh ---
    // Main queue.
    void takeDisplayedItemsSnapshot(QStringList& viewedImageIds, QStringList& shownCollectionIds,
                                    double requestTime);
    // True when no map has been built yet, else when the map shows the asset.
    bool isInGlobalMap(const PHAsset& asset) const;
    bool isInSelectedCollections(const ImageInfo& record, const QSet<QString>& selectedIds,
                                 bool selectedAll);
    // Main queue; reads the two shared cells when it runs.
    void notifyViewsOfLibraryChange(const LibraryViewChanges& changes);

    // --- the map screen's fields that the processing uses ---
    LibraryProcessingSemaphore& processLibrarySemaphore() { return processLibrarySemaphore_; }
    AppDelegate* appDelegate() const { return appDelegate_; }
    // The image records and the stored sorted map: the screen's own empty
    // storage until the start-up work takes the delegate's.
    std::shared_ptr<ImageInfoStorage> store() const { return store_.get(); }
    void setStore(std::shared_ptr<ImageInfoStorage> store) { store_.set(std::move(store)); }
    // The next map update sorts anew instead of reusing the stored map.
    std::atomic<bool> forceResortingOfMap{false};
    // The identifiers the current map shows; empty before the first map.
    // Written by the map update.
    Guarded<QSet<QString>> globalMapLocalIdentifiers;
    // The access-denied message is shown; the next change notification
    // dismisses it (unless the library is still missing).
    std::atomic<bool> accessIsDenied{false};
    // The library's folder that had been read is gone, during the run or
    // since the start (PHPhotoLibrary::isRootMissing: moved away, or its
    // drive not mounted): its fetches answer with nothing, so a pass keeps
    // the album, image, year and search records as they are, to match again
    // when the folder is back, builds no map and asks the screen to show the
    // access-denied box (showLibraryMissing). A library that was never read
    // and is denied is not missing. Any thread.
    bool libraryIsMissing() const;
    // The remaining-time line of the progress message and the text after it.
    Guarded<QString> infoTextRemainingMessage;
    Guarded<QString> infoTextExtraSpace;
    // The hint shown when images could not be analysed.
    const QString networkMessage;

    // The change queue, for tests: copies taken under its lock.
    std::size_t queuedChangeCount() const;
    bool enqueueChanges() const;
    // Selection tests made so far (a diagnostic count).
    long long selectionTestCount() const { return selectionTestCount_.load(); }

  private:
    void step(PassStep point) const;
    double now() const;
    // Queued work that refers to this object, counted so that isIdle knows;
    // on the global user-initiated queue unless another is given.
    void runQueued(std::function<void()> work);
    void runQueued(DispatchQueue& queue, std::function<void()> work);
    // Logs, queues a full pass and answers false, for the analysis' give-ups.
    bool giveUp(const QString& reason);

    // The pass's record rule for one asset: the record it gets, and whether
    // that is its stored one (`kept`).
    std::shared_ptr<ImageInfo> applyRecordRule(const PHAsset& asset,
                                               const ImageInfoDictionary& stored,
                                               long long& missing, bool fromPhotoStream,
                                               bool& kept);

    // A record that needs a vector and may get one: an asset, and not a file
    // known not to decode.
    bool needsFeatures(ImageInfo& record) const;
    bool isUndecodable(const ImageInfo& record) const;
    void updateProgress(FeatureProgress& progress, double time);

    // The analysis' sections; false means give up (a full pass is queued).
    void takeSelection(LibraryChangeAnalysis& a);
    bool analyseAlbums(const PHChange& change, LibraryChangeAnalysis& a);
    bool analyseSmartAlbums(const PHChange& change, LibraryChangeAnalysis& a);
    // Replaces `result` by its state after the change and applies its
    // details; false when they are not incremental.
    bool applyCollectionChanges(const PHFetchResultChangeDetails<PHAssetCollection>& details,
                                Guarded<PHFetchResult<PHAssetCollection>>& result, bool smartAlbums,
                                LibraryChangeAnalysis& a);
    bool analyseAlbumContents(const PHChange& change, LibraryChangeAnalysis& a);
    bool analyseKeyPhotos(const PHChange& change, LibraryChangeAnalysis& a);
    bool analyseImages(const PHChange& change, LibraryChangeAnalysis& a);
    bool analysePhotoStream(const PHChange& change, LibraryChangeAnalysis& a);
    // A new record for the asset, with its year, stored and counted for the
    // feature computation.
    std::shared_ptr<ImageInfo> addRecord(const PHAsset& asset, LibraryChangeAnalysis& a);
    // Removes the records of the assets that are in neither result after the
    // change: `otherResult` is the one the removal did not come from.
    void removeImages(const QVector<PHAsset>& removed, const PHFetchResult<PHAsset>& otherResult,
                      LibraryChangeAnalysis& a);
    void applyChangedImageRule(const PHAsset& asset, LibraryChangeAnalysis& a);
    // The selection step: true when its test runs (and counts).
    bool selectionTestRuns(LibraryChangeAnalysis& a);
    void applyConsequences(LibraryChangeAnalysis& a, bool processNow);

    AppDelegate* const appDelegate_;
    LibraryScreen& screen_;
    Clock clock_;
    FeatureComputation computation_;
    bool decodeAhead_ = true;
    std::size_t featureWorkers_ = 0;
    StepHook stepHook_;

    LibraryProcessingSemaphore processLibrarySemaphore_;
    Guarded<std::shared_ptr<ImageInfoStorage>> store_{std::make_shared<ImageInfoStorage>()};

    mutable std::mutex changesMutex_;
    std::deque<PHChange> changesQueue_;  // guarded by changesMutex_
    bool enqueueChanges_ = true;         // guarded by changesMutex_

    // Serialises the writes of one record's key-photo fields.
    std::mutex keyAssetMutex_;

    std::atomic<long long> selectionTestCount_{0};
    std::atomic<bool> resumedPassPending_{false};
    // Set by a feature pass that computed vectors; the end of the pass or
    // analysis around it saves them (saveAfterPass) and clears it.
    std::atomic<bool> vectorsComputed_{false};
    // After the semaphore's holder has let it go: the archive is written
    // while the next holder may already work.
    void saveAfterPass();
    // The start's wait for the library's first scan (loadAndProcessLibrary).
    void waitForAFirstScan();
    mutable std::mutex queuedMutex_;
    std::condition_variable queuedDone_;
    int queued_ = 0;  // guarded by queuedMutex_
};

}  // namespace vorla
