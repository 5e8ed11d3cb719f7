// The image sections of the change analysis: the assets of the whole library
// and of My Photo Stream, removed, inserted and changed.

#include "library/ChangeAnalysis.h"
#include "library/LibraryProcessor.h"
#include "model/AppDelegate.h"
#include "platform/system/DebugLog.h"

namespace vorla {

bool LibraryProcessor::selectionTestRuns(LibraryChangeAnalysis& a) {
    if (a.mapChanges())
        return false;
    if (a.selectionTests == maximumSelectionTests) {
        // Enough tests: rebuilding the map costs less than testing on.
        a.setMapChanges();
        return false;
    }
    ++a.selectionTests;
    return true;
}

std::shared_ptr<ImageInfo> LibraryProcessor::addRecord(const PHAsset& asset,
                                                       LibraryChangeAnalysis& a) {
    auto record =
        std::make_shared<ImageInfo>(asset, asset.creationDate(), asset.modificationDate());
    record->calculateYear();
    a.records.insert(asset.localIdentifier(), record);
    a.recordsChanged = true;
    ++a.imagesToAnalyse;
    return record;
}

void LibraryProcessor::removeImages(const QVector<PHAsset>& removed,
                                    const PHFetchResult<PHAsset>& otherResult,
                                    LibraryChangeAnalysis& a) {
    for (const PHAsset& asset : removed) {
        const QString& id = asset.localIdentifier();
        // An asset that moved from one list to the other keeps its record;
        // removing it would leave a photo that is still there without one.
        if (otherResult.contains(asset)) {
            debugLog(QStringLiteral("processLibraryChange: %1 left one list, stays in the other")
                         .arg(id));
            continue;
        }
        long long year = 0;
        auto it = a.records.find(id);
        if (it != a.records.end()) {
            year = (*it)->year();
            a.records.erase(it);
            a.recordsChanged = true;
        } else {
            debugLog(QStringLiteral("processLibraryChange: removed %1 has no record").arg(id));
        }
        if (!a.mapChanges() && isInGlobalMap(asset))
            a.setMapChanges();
        if (a.shown(QString::number(year)))
            a.hasCollectionViewChanges = true;
    }
}

void LibraryProcessor::applyChangedImageRule(const PHAsset& asset, LibraryChangeAnalysis& a) {
    AppDelegate& d = *appDelegate_;
    const QString& id = asset.localIdentifier();
    const std::shared_ptr<ImageInfo> stored = a.records.value(id);
    if (!stored) {
        debugLog(QStringLiteral("processLibraryChange: changed %1 has no record").arg(id));
        return;
    }
    const std::shared_ptr<ImageInfo> record = stored->replacementFor(asset);

    // A file that cannot be decoded has the only features it will get.
    if (stored->hasSameDates(*record) &&
        (stored->isFeatureVectorValid() || isUndecodable(*stored))) {
        if (selectionTestRuns(a)) {
            const bool inSelection = isInSelectedCollections(*record, a.selectedIds, a.selectedAll);
            const bool inMap = isInGlobalMap(asset);
            // Entering or leaving the map.
            if (inSelection != inMap)
                a.setMapChanges();
        }
        return;
    }

    // Taken out of the set whatever the flags say: the change it waited for
    // has come.
    const bool changedHere = d.favoriteModifiedAssets.update(
        [&](QSet<QString>& identifiers) { return identifiers.remove(id); });
    const std::optional<PHAsset> previous = stored->asset();
    if (changedHere && asset.isFavorite() != (previous ? previous->isFavorite() : false)) {
        stored->setAsset(asset);
        const QString favorites = d.favoritesLocalIdentifier.get();
        if (a.shown(favorites))
            a.hasCollectionViewChanges = true;
        fetchKeyAsset(d.collectionInfos.get().value(favorites));
        a.hasFilterViewChanges = true;
        a.hasImageViewChanges = true;
        debugLog(QStringLiteral("processLibraryChange: favourite of %1 changed here").arg(id));
        return;
    }

    // A relevant change: the vector is computed again.
    a.records.insert(id, record);
    a.recordsChanged = true;
    ++a.imagesToAnalyse;
    // Also when the map must be rebuilt anyway: a rebuild that finds the same
    // identifiers would otherwise keep the replaced record in its cell.
    if (isInGlobalMap(asset)) {
        a.setMapChanges();
        a.forceMapViewRedraw = true;
    }
    if (a.viewedImageIds.contains(id))
        a.hasImageViewViewedImageChanges = true;
    if (a.shown(QString::number(record->year())))
        a.hasCollectionViewChanges = true;
    a.hasImageViewChanges = true;
    a.imagesRemovedOrReanalysed = true;
    // The year records must not keep the replaced object (or its old year).
    a.hasYearChanges = true;
    debugLog(QStringLiteral("processLibraryChange: %1 is analysed again").arg(id));
}

bool LibraryProcessor::analyseImages(const PHChange& change, LibraryChangeAnalysis& a) {
    AppDelegate& d = *appDelegate_;
    a.records = store()->imageInfos();
    const auto details = change.changeDetails(d.fetchedImages.get());
    if (!details) {
        a.forceMapViewRedraw = false;
        a.hasImageViewViewedImageChanges = false;
        a.hasYearChanges = false;
        a.imagesRemovedOrReanalysed = false;
        a.imagesToAnalyse = 0;
        a.selectionTests = 0;
        a.hasImageViewChanges = a.hasFilterViewChanges;
        return true;
    }
    d.fetchedImages.set(details->fetchResultAfterChanges);
    if (!details->hasIncrementalChanges)
        return giveUp(QStringLiteral("the assets have no incremental changes"));

    // Removed.
    PHFetchResult<PHAsset> streamAfter = d.myPhotoStreamFetchResult.get();
    if (includeMyPhotoStream) {
        if (const auto streamDetails = change.changeDetails(streamAfter))
            streamAfter = streamDetails->fetchResultAfterChanges;
    } else {
        streamAfter = PHFetchResult<PHAsset>();
    }
    removeImages(details->removedObjects, streamAfter, a);
    if (!details->removedObjects.isEmpty()) {
        a.hasFilterViewChanges = true;
        a.hasImageViewChanges = true;
        a.imagesRemovedOrReanalysed = true;
    } else {
        a.imagesRemovedOrReanalysed = false;
        a.hasImageViewChanges = a.hasFilterViewChanges;
    }

    // Inserted.
    a.imagesToAnalyse = 0;
    a.selectionTests = 0;
    for (const PHAsset& asset : details->insertedObjects) {
        const std::shared_ptr<ImageInfo> record = addRecord(asset, a);
        if (selectionTestRuns(a) && isInSelectedCollections(*record, a.selectedIds, a.selectedAll))
            a.setMapChanges();
        // Whether or not its selection test ran: the grid of its year shows it.
        if (a.shown(QString::number(record->year())))
            a.hasCollectionViewChanges = true;
    }
    if (!details->insertedObjects.isEmpty()) {
        a.hasFilterViewChanges = true;
        a.hasImageViewChanges = true;
        a.hasYearChanges = true;
    } else {
        a.hasYearChanges = a.imagesRemovedOrReanalysed;
    }

    // Changed.
    a.forceMapViewRedraw = false;
    a.hasImageViewViewedImageChanges = false;
    for (const PHAsset& asset : details->changedObjects)
        applyChangedImageRule(asset, a);
    return true;
}

bool LibraryProcessor::analysePhotoStream(const PHChange& change, LibraryChangeAnalysis& a) {
    if (!includeMyPhotoStream)
        return true;
    AppDelegate& d = *appDelegate_;
    const auto details = change.changeDetails(d.myPhotoStreamFetchResult.get());
    if (!details)
        return true;
    d.myPhotoStreamFetchResult.set(details->fetchResultAfterChanges);
    if (!details->hasIncrementalChanges)
        return giveUp(QStringLiteral("My Photo Stream has no incremental changes"));

    removeImages(details->removedObjects, d.fetchedImages.get(), a);
    if (!details->removedObjects.isEmpty()) {
        a.hasFilterViewChanges = true;
        a.hasImageViewChanges = true;
        a.imagesRemovedOrReanalysed = true;
        a.hasYearChanges = true;
    }
    for (const PHAsset& asset : details->insertedObjects) {
        if (a.records.contains(asset.localIdentifier()))
            continue;
        // A photo that the list of all assets did not deliver; counted, so
        // that its vector is computed now and not at the next pass.
        const std::shared_ptr<ImageInfo> record = addRecord(asset, a);
        if (!a.mapChanges() && isInSelectedCollections(*record, a.selectedIds, a.selectedAll))
            a.setMapChanges();
        a.hasFilterViewChanges = true;
        a.hasYearChanges = true;
    }
    for (const PHAsset& asset : details->changedObjects)
        applyChangedImageRule(asset, a);
    return true;
}

}  // namespace vorla
