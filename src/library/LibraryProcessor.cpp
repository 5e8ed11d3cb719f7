#include "library/LibraryProcessor.h"

#include "model/AppDelegate.h"
#include "model/ImageInfo.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHFetchOptions.h"
#include "platform/photos/PHPhotoLibrary.h"

#include <QCoreApplication>

#include <chrono>

namespace vorla {

LibraryProcessor::LibraryProcessor(AppDelegate* appDelegate, LibraryScreen& screen)
    : networkMessage(QCoreApplication::translate(
          "LibraryProcessor",
          "Vorla arranges all your images in a visually sorted map. To do so, it analyzes each "
          "image once. This is done locally without any data transfer to any server.\n\nSome "
          "images could not be read: their files are missing, unreadable or damaged. Vorla tries "
          "them again the next time it starts.")),
      appDelegate_(appDelegate),
      screen_(screen),
      clock_([] {
          using namespace std::chrono;
          return duration<double>(steady_clock::now().time_since_epoch()).count();
      }) {
    computation_ = [this](ImageInfo& record, const PHAsset& asset, bool opportunistic,
                          std::atomic<bool>& requestError) {
        if (!appDelegate_)
            return;
        if (opportunistic) {
            record.calculateFeaturesOpportunistic(asset, requestError,
                                                  appDelegate_->featureGenerator, *appDelegate_);
        } else {
            record.calculateFeatures(asset, requestError, appDelegate_->featureGenerator,
                                     *appDelegate_);
        }
    };
}

LibraryProcessor::~LibraryProcessor() {
    // Queued work refers to this object; the owner waits for isIdle first,
    // this only makes a late block impossible to miss.
    std::unique_lock lock(queuedMutex_);
    queuedDone_.wait(lock, [this] { return queued_ == 0; });
}

void LibraryProcessor::step(PassStep point) const {
    if (stepHook_)
        stepHook_(point);
}

double LibraryProcessor::now() const {
    return clock_();
}

void LibraryProcessor::runQueued(std::function<void()> work) {
    runQueued(DispatchQueue::global(DispatchQoS::userInitiated), std::move(work));
}

void LibraryProcessor::runQueued(DispatchQueue& queue, std::function<void()> work) {
    {
        std::lock_guard lock(queuedMutex_);
        ++queued_;
    }
    queue.async([this, work = std::move(work)] {
        work();
        std::lock_guard lock(queuedMutex_);
        --queued_;
        queuedDone_.notify_all();
    });
}

bool LibraryProcessor::isIdle() const {
    std::lock_guard lock(queuedMutex_);
    return queued_ == 0;
}

std::size_t LibraryProcessor::queuedChangeCount() const {
    std::lock_guard lock(changesMutex_);
    return changesQueue_.size();
}

bool LibraryProcessor::enqueueChanges() const {
    std::lock_guard lock(changesMutex_);
    return enqueueChanges_;
}

void LibraryProcessor::loadAndProcessLibrary() {
    if (!appDelegate_)
        return;
    // The archives load while the library reads its catalog (a fetch waits
    // for that); only the pass needs the catalog.
    appDelegate_->loadData();
    setStore(appDelegate_->store.get());
    waitForAFirstScan();
    {
        LibraryProcessingHold hold(processLibrarySemaphore_);
        processLibrary();
    }
    saveAfterPass();
}

void LibraryProcessor::waitForAFirstScan() {
    // On a first start the catalog is empty until the first scan has read
    // the folder: an empty library then only means "not read yet", and the
    // pass must not show "No Images" for it. Whether there is any photo: a
    // fetch of at most one, as a fetch of all would list (and keep) every
    // photo for it.
    const std::shared_ptr<PHPhotoLibrary> library = PHPhotoLibrary::shared();
    if (!library || library->hasScanned())
        return;
    PHFetchOptions anyPhoto;
    anyPhoto.fetchLimit = 1;
    if (PHAsset::fetchAssets(&anyPhoto).count() == 0)
        library->waitUntilScanned();
}

void LibraryProcessor::resumeLibraryPass() {
    if (resumedPassPending_.exchange(true))
        return;
    runQueued([this] {
        {
            LibraryProcessingHold hold(processLibrarySemaphore_);
            processLibrary();
            resumedPassPending_ = false;
        }
        saveAfterPass();
    });
}

void LibraryProcessor::scheduleFullLibraryPass() {
    runQueued([this] {
        {
            LibraryProcessingHold hold(processLibrarySemaphore_);
            processLibrary();
        }
        saveAfterPass();
    });
}

void LibraryProcessor::saveAfterPass() {
    // The minute's save inside a pass leaves its tail (and the whole of a
    // short pass) to the save at quitting or minimising; a crash before
    // that would cost every vector computed since. The pass has ended, so
    // the sorted map written with them is the one they are placed on.
    if (appDelegate_ && vectorsComputed_.exchange(false))
        appDelegate_->saveData(true);
}

void LibraryProcessor::queueFetchKeyAssets() {
    runQueued([this] { fetchKeyAssets(); });
}

}  // namespace vorla
