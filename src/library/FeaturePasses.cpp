// The passes that compute the missing feature vectors, with their progress
// message, remaining-time estimate and the save every minute.

#include "features/FeatureVector.h"
#include "features/MobileNetFeatures.h"
#include "library/FeatureImagePrefetch.h"
#include "library/FeatureWorkers.h"
#include "library/LibraryProcessor.h"
#include "library/RemainingTime.h"
#include "model/AppDelegate.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/UsableCores.h"
#include "platform/system/DebugLog.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <optional>

namespace vorla {

struct FeatureProgress {
    long long toCompute = 0;
    // Counted by the computations, on whichever thread they run.
    std::atomic<long long> done{0};
    double rateBaseTime = 0;
    long long rateBaseCount = 0;
};

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("LibraryProcessor", text);
}

}  // namespace

std::size_t LibraryProcessor::featureWorkerCount() const {
    return featureWorkers_ > 0 ? featureWorkers_ : std::size_t(usableCores());
}

bool LibraryProcessor::needsFeatures(ImageInfo& record) const {
    if (record.isFeatureVectorValid() &&
        record.features().size() == std::size_t(featureVectorLength))
        return false;
    return record.asset().has_value() && !isUndecodable(record);
}

void LibraryProcessor::updateProgress(FeatureProgress& progress, double time) {
    LibraryMessageBox& box = screen_.messageBox();
    if (box.buttonMode() != LibraryMessageBox::ButtonMode::waitingInfo &&
        !box.isShowingWaitingInfo()) {
        LibraryScreen* screen = &screen_;
        DispatchQueue::main().async([screen] {
            screen->messageBox().setButtonMode(LibraryMessageBox::ButtonMode::waitingInfo);
        });
    }
    QString line = QStringLiteral("\n");
    // One count for the whole update: workers may add to it meanwhile.
    const long long done = progress.done;
    const long long counted = done - progress.rateBaseCount;
    if (counted >= 2) {
        if (appDelegate_->skipNextRemainingTimeCalculation.exchange(false)) {
            // Back from the background, or just saved: the time since the
            // last restart says nothing about the rate.
            progress.rateBaseTime = time;
            progress.rateBaseCount = done;
        } else {
            const double seconds = double(progress.toCompute - done) *
                                   (time - progress.rateBaseTime) / double(counted);
            line = remainingTimeLine(seconds);
        }
    }
    infoTextRemainingMessage.set(line);
    // Records whose stored vector had the wrong length are computed without
    // being counted in toCompute; the text never shows more than the total.
    const QString message = formatCounts(tr("Processing %d/%d images..."),
                                         {std::min(done, progress.toCompute), progress.toCompute}) +
                            line + infoTextExtraSpace.get();
    box.setMessage(message, false);
}

void LibraryProcessor::calculateMissingFeatureVectors(long long missing) {
    const double start = now();
    const ImageInfoDictionary initial = store()->imageInfos();
    FeatureProgress progress;
    // What a pass over these records would compute, found on the same visit:
    // on a start with every vector stored it is nothing, and the pass over
    // 100,000 records is not made only to find that again.
    long long needing = 0;
    for (const std::shared_ptr<ImageInfo>& record : initial) {
        if (!record->isFeatureVectorValid() && !isUndecodable(*record))
            ++progress.toCompute;
        if (needsFeatures(*record))
            ++needing;
    }
    LibraryScreen* screen = &screen_;
    DispatchQueue::main().async([screen] { screen->setIdleTimerDisabled(true); });
    auto enableIdleTimer = [screen] {
        DispatchQueue::main().async([screen] { screen->setIdleTimerDisabled(false); });
    };
    if (!appDelegate_) {
        enableIdleTimer();
        return;
    }
    AppDelegate& d = *appDelegate_;
    debugLog(QStringLiteral("calculateMissingFeatureVectors: %1 missing, %2 to compute, counted "
                            "in %3 ms")
                 .arg(missing)
                 .arg(progress.toCompute)
                 .arg((now() - start) * 1000, 0, 'f', 1));
    if (progress.toCompute > 0)
        d.imageInfosAndSortedMapNeedSave = true;
    infoTextRemainingMessage.set(QString());
    LibraryMessageBox& box = screen_.messageBox();
    if (!initial.isEmpty()) {
        box.show(
            tr("Processing images...") + infoTextRemainingMessage.get() + infoTextExtraSpace.get(),
            LibraryMessageBox::ButtonMode::none, LibraryMessageBox::BackgroundMode::automatic,
            tr("Map Update"), true, true);
    }
    d.skipNextRemainingTimeCalculation = true;
    progress.rateBaseTime = start;
    double nextUpdate = start + progressInterval;
    double nextSave = start + saveInterval;
    int pass = 0;
    bool first = true;
    bool networkFailure = false;
    do {
        ++pass;
        debugLog(QStringLiteral("calculateMissingFeatureVectors: pass %1").arg(pass));
        d.hasMissingFeatureVectors = false;
        networkFailure = false;
        const ImageInfoDictionary records = store()->imageInfos();
        // The records counted above, none of them needing a vector: the
        // caller holds the semaphore, so none has changed since, and the pass
        // would end as it began, with nothing missing.
        if (needing == 0 && records.isSharedWith(initial))
            break;
        const std::size_t workerCount = featureWorkerCount();
        std::optional<FeatureImagePrefetch> prefetch;
        // Several workers decode their own photos at once; the decoding
        // ahead is for the pass that computes one photo after another.
        if (workerCount == 1 && decodeAhead_ && FeatureImagePrefetch::usable()) {
            std::vector<PHAsset> ahead;
            for (const std::shared_ptr<ImageInfo>& record : records)
                if (needsFeatures(*record))
                    ahead.push_back(*record->asset());
            prefetch.emplace(std::move(ahead), decodeAheadCount);
        }
        // Whether something failed that another pass may compute; a file that
        // cannot be decoded fails for good on this machine and does not count.
        std::atomic<bool> retry{false};
        std::atomic<bool> requestFailed{false};
        // One record's computation and its count; true when its image
        // request reported an error.
        auto compute = [this, &progress, &retry, &requestFailed](
                           ImageInfo& record, const PHAsset& asset, bool opportunistic) {
            std::atomic<bool> requestError{false};
            computation_(record, asset, opportunistic, requestError);
            if (requestError)
                requestFailed = true;
            if (record.isFeatureVectorValid())
                ++progress.done;
            else if (!isUndecodable(record))
                retry = true;
            return requestError.load();
        };
        {
            FeatureWorkers workers(workerCount);
            std::size_t computing = 0;
            for (const std::shared_ptr<ImageInfo>& record : records) {
                if (needsFeatures(*record)) {
                    if (prefetch)
                        prefetch->reached(computing);
                    ++computing;
                    const PHAsset asset = *record->asset();
                    if (first) {
                        // On the pass's own thread, alone: only the first
                        // computation of the call may show the network
                        // message, and it waits for the main queue.
                        if (compute(*record, asset, true)) {
                            box.show(networkMessage, LibraryMessageBox::ButtonMode::ok,
                                     LibraryMessageBox::BackgroundMode::automatic,
                                     tr("Some images could not be read"), true, true);
                        }
                        first = false;
                    } else {
                        // Each record in a scope of its own: its decoded
                        // image and the classifier's buffers are gone once
                        // it is done, whichever worker computed it.
                        workers.run([&compute, record, asset] { compute(*record, asset, false); });
                    }
                }
                const double time = now();
                if (time >= nextUpdate) {
                    updateProgress(progress, time);
                    nextUpdate = time + progressInterval;
                }
                if (time >= nextSave) {
                    // The save writes whole records, none half computed.
                    workers.finish();
                    debugLog("calculateMissingFeatureVectors: saving");
                    d.saveData(true);
                    d.skipNextRemainingTimeCalculation = true;
                    nextSave = time + saveInterval;
                }
            }
        }
        networkFailure = requestFailed;
        d.hasMissingFeatureVectors = retry.load();
    } while (pass < maximumFeaturePasses && d.hasMissingFeatureVectors && !networkFailure);

    // Every computation has ended with the passes: the classifier's networks
    // they made, one for each worker that ran at once, go back to the system
    // now instead of staying for the rest of the run; a later pass makes
    // what it needs again.
    MobileNetFeatures::releaseNetworks();

    const long long done = progress.done;
    if (done > 0)
        vectorsComputed_ = true;
    if (!infoTextRemainingMessage.get().isEmpty())
        infoTextRemainingMessage.set(QStringLiteral("\n"));
    const double elapsed = now() - start;
    debugLog(QStringLiteral("calculateMissingFeatureVectors: %1 computed in %2 passes, %3 s, "
                            "%4 ms per image")
                 .arg(done)
                 .arg(pass)
                 .arg(elapsed, 0, 'f', 1)
                 .arg(done > 0 ? elapsed * 1000 / double(done) : 0.0, 0, 'f', 1));
    enableIdleTimer();
}

}  // namespace vorla
