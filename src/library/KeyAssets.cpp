// The key photos of the album records.

#include "library/LibraryProcessor.h"

#include "model/AppDelegate.h"
#include "model/LocalFavorites.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/photos/PHFetchOptions.h"
#include "platform/system/DebugLog.h"

namespace vorla {

namespace {

// The local favourite with the earliest creation date; its asset, or none
// when that record has no asset.
std::optional<PHAsset> earliestLocalFavorite(const QSet<QString>& favourites,
                                             const ImageInfoDictionary& infos) {
    std::optional<PHAsset> candidate;
    std::optional<QDateTime> reference;
    // The set must not be empty, as its first element is read here; the caller tests that. A QSet
    // has no order, so this seed is an arbitrary favourite.
    if (const std::shared_ptr<ImageInfo> first = infos.value(*favourites.constBegin())) {
        if (const std::optional<PHAsset> asset = first->asset()) {
            candidate = asset;
            reference = first->creationDate();
        }
    }
    // Reached when the seed has no record, asset or creation date. With the present as reference,
    // a photo dated in the future cannot be chosen below.
    if (!reference)
        reference = QDateTime::currentDateTimeUtc();
    for (const QString& id : favourites) {
        const std::shared_ptr<ImageInfo> record = infos.value(id);
        if (record && record->creationDate() && *record->creationDate() < *reference) {
            // Taken even when this record has no asset: with a 2019 favourite that has one and a
            // 2015 favourite that has none, the result is none.
            candidate = record->asset();
            reference = record->creationDate();
        }
    }
    return candidate;
}

}  // namespace

// Does not take the processing semaphore itself: fetchKeyAssets calls it while holding that
// semaphore, whose value is 1, so a second wait would never end.
void LibraryProcessor::fetchKeyAsset(const std::shared_ptr<CollectionInfo>& record) {
    if (!record)
        return;
    const PHAssetCollection collection = record->asset();
    PHFetchOptions options;
    options.fetchLimit = 1;
    const PHFetchResult<PHAsset> result = PHAsset::fetchKeyAssets(collection, &options);
    std::optional<PHAsset> key = result.firstObject();
    // Only the favourites album falls back on the local favourites, and only when the fetch found
    // no photo.
    if (!key && collection.assetCollectionSubtype() == favoritesSubtype && appDelegate_) {
        const QSet<QString> favourites = LocalFavorites::snapshot();
        if (!favourites.isEmpty())
            key = earliestLocalFavorite(favourites, store()->imageInfos());
    }
    // The filter may fetch the same record on the main queue while
    // fetchKeyAssets runs: whichever writes last leaves a consistent set.
    std::lock_guard lock(keyAssetMutex_);
    record->setKeyAsset(key);
    // After the fallback this result is still empty although a key photo is set.
    record->setKeyAssetFetchResult(result);
    record->setKeyAssetModificationDate(key ? key->modificationDate() : std::nullopt);
    record->updateTitleDate();
}

void LibraryProcessor::fetchKeyAssets() {
    LibraryProcessingHold hold(processLibrarySemaphore_);
    if (!appDelegate_) {
        debugLog("fetchKeyAssets: no application delegate");
        return;
    }
    const double start = now();
    for (const std::shared_ptr<CollectionInfo>& record : appDelegate_->collectionInfos.get()) {
        if (!record->isFaceAlbum())
            fetchKeyAsset(record);
    }
    // Set only after the loop; fetchCollections clears it when a pass starts.
    appDelegate_->collectionInfosHasKeyAssets = true;
    LibraryScreen* screen = &screen_;
    // Captures the screen, not this, because the block may run after this method has returned.
    DispatchQueue::main().async([screen] { screen->updateFilterButton(false); });
    debugLog(QStringLiteral("fetchKeyAssets: %1 ms").arg(qRound((now() - start) * 1000)));
}

}  // namespace vorla
