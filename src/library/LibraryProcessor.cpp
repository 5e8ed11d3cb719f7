#include "library/LibraryProcessor.h"

#include "model/AppDelegate.h"
#include "model/ImageInfo.h"
#include "platform/dispatch/DispatchQueue.h"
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

void LibraryProcessor::loadAndProcessLibrary(const std::function<void()>& beforePass) {
    if (!appDelegate_)
        return;
    appDelegate_->loadData();
    setStore(appDelegate_->store.get());
    if (beforePass)
        beforePass();
    {
        LibraryProcessingHold hold(processLibrarySemaphore_);
        processLibrary();
    }
    // The library's check and rescan wait for the first map, so that they
    // do not share the core with the start: the map's presentation is queued
    // on the main queue already, and this comes after it.
    DispatchQueue::main().async([] {
        if (auto library = PHPhotoLibrary::shared())
            library->releaseBackgroundWork();
    });
    saveAfterPass();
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
