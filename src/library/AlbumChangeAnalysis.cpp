// The album sections of the change analysis: albums, smart albums, album
// contents and key photos.

#include "library/ChangeAnalysis.h"
#include "library/LibraryProcessor.h"
#include "model/AppDelegate.h"
#include "platform/system/DebugLog.h"

namespace vorla {

namespace {

using CollectionDetails = PHFetchResultChangeDetails<PHAssetCollection>;

}  // namespace

// The removed, inserted and changed collections of one of the two collection
// results. Only sets flags: the "none" cases leave them as they are, so that
// the smart albums never clear what the albums found.
static void applyCollectionDetails(LibraryProcessor& processor, const CollectionDetails& details,
                                   bool smartAlbums, CollectionInfoDictionary& infos,
                                   LibraryChangeAnalysis& a) {
    for (const PHAssetCollection& collection : details.removedObjects) {
        const QString& id = collection.localIdentifier();
        // Looked up before the removal below, because the record's enabled state decides about the
        // map: with everything selected, or with the album disabled or unknown, the map flag is
        // left alone.
        const std::shared_ptr<CollectionInfo> record = infos.value(id);
        if (record && !a.selectedAll && record->isEnabled())
            a.setMapChanges();
        infos.remove(id);
        if (a.shown(id))
            a.hasCollectionViewChanges = true;
        debugLog(QStringLiteral("processLibraryChange: album %1 removed")
                     .arg(collection.localizedTitle().value_or(id)));
    }
    for (const PHAssetCollection& collection : details.insertedObjects) {
        auto record = std::make_shared<CollectionInfo>(
            collection, true, collection.localizedTitle(), std::nullopt, std::nullopt);
        infos.insert(collection.localIdentifier(), record);
        processor.fetchKeyAsset(record);
        // Unlike a removal, an insertion marks the map as changed whatever the selection is.
        a.setMapChanges();
        debugLog(QStringLiteral("processLibraryChange: album %1 inserted")
                     .arg(collection.localizedTitle().value_or(collection.localIdentifier())));
    }
    for (const PHAssetCollection& collection : details.changedObjects) {
        const QString& id = collection.localIdentifier();
        // A changed album without a record gets none here, but it still counts for the flags
        // below.
        if (const std::shared_ptr<CollectionInfo> record = infos.value(id)) {
            // Compared before setTitle overwrites the old title; afterwards the two would be equal
            // and a renaming would go unnoticed.
            const bool sameTitle = record->title() == collection.localizedTitle();
            record->setTitle(collection.localizedTitle());
            record->setAsset(collection);
            // Only a real change of title updates the title date, and only for ordinary albums; a
            // smart album's is left alone.
            if (!sameTitle && !smartAlbums)
                record->updateTitleDate();
            processor.fetchKeyAsset(record);
        }
        if (a.shown(id))
            a.hasCollectionViewChanges = true;
        debugLog(QStringLiteral("processLibraryChange: album %1 changed")
                     .arg(collection.localizedTitle().value_or(id)));
    }
    // One entry in any of the three lists is enough, even for an album that has no record or is
    // not shown.
    if (!details.removedObjects.isEmpty() || !details.insertedObjects.isEmpty() ||
        !details.changedObjects.isEmpty())
        a.hasFilterViewChanges = true;
}

bool LibraryProcessor::applyCollectionChanges(const CollectionDetails& details,
                                              Guarded<PHFetchResult<PHAssetCollection>>& result,
                                              bool smartAlbums, LibraryChangeAnalysis& a) {
    // Stored before the check below, so that the next change is compared with the current result
    // even when this analysis gives up.
    result.set(details.fetchResultAfterChanges);
    if (!details.hasIncrementalChanges)
        return giveUp(smartAlbums ? QStringLiteral("the smart albums have no incremental changes")
                                  : QStringLiteral("the albums have no incremental changes"));
    // The dictionary is edited as a copy and put back in one step, so additions and removals
    // appear together. The records are shared pointers, though: a new title or asset shows at once
    // to whoever already holds the record.
    CollectionInfoDictionary infos = appDelegate_->collectionInfos.get();
    applyCollectionDetails(*this, details, smartAlbums, infos, a);
    appDelegate_->collectionInfos.set(infos);
    return true;
}

// Call this before the other album sections: without album details it clears two flags, which
// would wipe out what they had found. That case gives up only when there are no image records
// either; otherwise it counts as success.
bool LibraryProcessor::analyseAlbums(const PHChange& change, LibraryChangeAnalysis& a) {
    AppDelegate& d = *appDelegate_;
    const std::optional<CollectionDetails> details = change.changeDetails(d.fetchedAlbums.get());
    if (!details) {
        a.hasFilterViewChanges = false;
        a.hasCollectionViewChanges = false;
        if (store()->imageInfos().isEmpty())
            return giveUp(QStringLiteral("no album details and no image records"));
        return true;
    }
    return applyCollectionChanges(*details, d.fetchedAlbums, false, a);
}

// Missing details count as success here and leave the flags alone, unlike in analyseAlbums. The
// short circuit also keeps the empty optional from being dereferenced.
bool LibraryProcessor::analyseSmartAlbums(const PHChange& change, LibraryChangeAnalysis& a) {
    AppDelegate& d = *appDelegate_;
    const std::optional<CollectionDetails> details =
        change.changeDetails(d.fetchedSmartAlbums.get());
    return !details || applyCollectionChanges(*details, d.fetchedSmartAlbums, true, a);
}

// Compares the contents held by each record with the change. Records whose contents were never
// fetched, or are untouched by the change, are skipped.
bool LibraryProcessor::analyseAlbumContents(const PHChange& change, LibraryChangeAnalysis& a) {
    for (const std::shared_ptr<CollectionInfo>& record : appDelegate_->collectionInfos.get()) {
        const std::optional<PHFetchResult<PHAsset>> result = record->assetsFetchResult();
        if (!result)
            continue;
        const auto details = change.changeDetails(*result);
        if (!details)
            continue;
        // The record takes the new result even if the next check gives up; records later in the
        // loop then still hold their old ones.
        record->setAssetsFetchResult(details->fetchResultAfterChanges);
        if (!details->hasIncrementalChanges)
            return giveUp(QStringLiteral("an album's contents have no incremental changes"));
        // Changed images of an album are the image sections' business.
        if (!details->removedObjects.isEmpty() || !details->insertedObjects.isEmpty()) {
            // The grid is concerned only when the album is shown, the filter view in either case:
            // a photo added to an album that is not shown sets just the filter flag.
            if (a.shown(record->asset().localIdentifier()))
                a.hasCollectionViewChanges = true;
            a.hasFilterViewChanges = true;
        }
    }
    return true;
}

// Fetches a record's key photo again when its key result gained or lost a photo, or when a changed
// photo may be newer than the one held.
bool LibraryProcessor::analyseKeyPhotos(const PHChange& change, LibraryChangeAnalysis& a) {
    for (const std::shared_ptr<CollectionInfo>& record : appDelegate_->collectionInfos.get()) {
        const std::optional<PHFetchResult<PHAsset>> result = record->keyAssetFetchResult();
        if (!result)
            continue;
        const auto details = change.changeDetails(*result);
        if (!details)
            continue;
        {
            // The lock covers just this write; the block ends before the calls of fetchKeyAsset
            // below, which run with the mutex released.
            std::lock_guard lock(keyAssetMutex_);
            record->setKeyAssetFetchResult(details->fetchResultAfterChanges);
        }
        if (!details->hasIncrementalChanges)
            return giveUp(QStringLiteral("a key photo result has no incremental changes"));
        if (!details->removedObjects.isEmpty() || !details->insertedObjects.isEmpty()) {
            fetchKeyAsset(record);
            *a.hasKeyAssetChanges = true;
        }
        // With a held key photo modified at 10:00 and a changed one at 10:05, the key photo is
        // fetched again; with both at 10:05 nothing happens.
        for (const PHAsset& asset : details->changedObjects) {
            const std::optional<QDateTime> newDate = asset.modificationDate();
            const std::optional<PHAsset> key = record->keyAsset();
            const std::optional<QDateTime> oldDate =
                key ? key->modificationDate() : std::optional<QDateTime>();
            // Without both dates nothing tells whether the photo is newer.
            if (!newDate || !key || !oldDate || *oldDate < *newDate) {
                fetchKeyAsset(record);
                *a.hasKeyAssetChanges = true;
            }
        }
    }
    return true;
}

}  // namespace vorla
