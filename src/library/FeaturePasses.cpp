// The passes that compute the missing feature vectors, with their progress
// message, remaining-time estimate and the save every minute.

#include "features/FeatureVector.h"
#include "library/FeatureImagePrefetch.h"
#include "library/LibraryProcessor.h"
#include "library/RemainingTime.h"
#include "model/AppDelegate.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/system/DebugLog.h"

#include <QCoreApplication>

#include <algorithm>
#include <optional>

namespace vorla {

struct FeatureProgress {
    long long toCompute = 0;
    long long done = 0;
    double rateBaseTime = 0;
    long long rateBaseCount = 0;
};

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("LibraryProcessor", text);
}

}  // namespace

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
    const long long counted = progress.done - progress.rateBaseCount;
    if (counted >= 2) {
        if (appDelegate_->skipNextRemainingTimeCalculation.exchange(false)) {
            // Back from the background, or just saved: the time since the
            // last restart says nothing about the rate.
            progress.rateBaseTime = time;
            progress.rateBaseCount = progress.done;
        } else {
            const double seconds = double(progress.toCompute - progress.done) *
                                   (time - progress.rateBaseTime) / double(counted);
            line = remainingTimeLine(seconds);
        }
    }
    infoTextRemainingMessage.set(line);
    // Records whose stored vector had the wrong length are computed without
    // being counted in toCompute; the text never shows more than the total.
    const QString message =
        formatCounts(tr("Processing %d/%d images..."),
                     {std::min(progress.done, progress.toCompute), progress.toCompute}) +
        line + infoTextExtraSpace.get();
    box.setMessage(message, false);
}

void LibraryProcessor::calculateMissingFeatureVectors(long long missing) {
    const double start = now();
    const ImageInfoDictionary initial = store()->imageInfos();
    FeatureProgress progress;
    for (const std::shared_ptr<ImageInfo>& record : initial)
        if (!record->isFeatureVectorValid() && !isUndecodable(*record))
            ++progress.toCompute;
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
        // Whether something failed that another pass may compute; a file that
        // cannot be decoded fails for good on this machine and does not count.
        bool retry = false;
        const ImageInfoDictionary records = store()->imageInfos();
        std::optional<FeatureImagePrefetch> prefetch;
        if (decodeAhead_ && FeatureImagePrefetch::usable()) {
            std::vector<PHAsset> ahead;
            for (const std::shared_ptr<ImageInfo>& record : records)
                if (needsFeatures(*record))
                    ahead.push_back(*record->asset());
            prefetch.emplace(std::move(ahead), decodeAheadCount);
        }
        std::size_t computing = 0;
        for (const std::shared_ptr<ImageInfo>& record : records) {
            if (needsFeatures(*record)) {
                if (prefetch)
                    prefetch->reached(computing);
                ++computing;
                // One image at a time, in a scope of its own: its decoded
                // image and the classifier's buffers are gone before the next.
                std::atomic<bool> requestError{false};
                computation_(*record, *record->asset(), first, requestError);
                if (requestError && first) {
                    box.show(networkMessage, LibraryMessageBox::ButtonMode::ok,
                             LibraryMessageBox::BackgroundMode::automatic,
                             tr("Network not reachable"), true, true);
                }
                if (requestError)
                    networkFailure = true;
                first = false;
                if (record->isFeatureVectorValid())
                    ++progress.done;
                else if (!isUndecodable(*record))
                    retry = true;
            }
            const double time = now();
            if (time >= nextUpdate) {
                updateProgress(progress, time);
                nextUpdate = time + progressInterval;
            }
            if (time >= nextSave) {
                debugLog("calculateMissingFeatureVectors: saving");
                d.saveData(true);
                d.skipNextRemainingTimeCalculation = true;
                nextSave = time + saveInterval;
            }
        }
        d.hasMissingFeatureVectors = retry;
    } while (pass < maximumFeaturePasses && d.hasMissingFeatureVectors && !networkFailure);

    if (progress.done > 0)
        vectorsComputed_ = true;
    if (!infoTextRemainingMessage.get().isEmpty())
        infoTextRemainingMessage.set(QStringLiteral("\n"));
    const double elapsed = now() - start;
    debugLog(QStringLiteral("calculateMissingFeatureVectors: %1 computed in %2 passes, %3 s, "
                            "%4 ms per image")
                 .arg(progress.done)
                 .arg(pass)
                 .arg(elapsed, 0, 'f', 1)
                 .arg(progress.done > 0 ? elapsed * 1000 / double(progress.done) : 0.0, 0, 'f', 1));
    enableIdleTimer();
}

}  // namespace vorla
