// What the open screens show, whether an image is on the map or in the
// selection, and the refresh of the screens after a change.

#include "library/LibraryChangeScreens.h"
#include "library/LibraryProcessor.h"
#include "library/LibraryViewChanges.h"
#include "model/AppDelegate.h"
#include "platform/system/DebugLog.h"

namespace vorla {

// Appends to both lists without clearing them. The walk over the navigation stack belongs on the
// main queue: processLibraryChange gets there with a synchronous call and blocks until the lists
// are filled. It takes requestTime just before that call, so the logged figure is the time spent
// waiting for the main queue.
void LibraryProcessor::takeDisplayedItemsSnapshot(QStringList& viewedImageIds,
                                                  QStringList& shownCollectionIds,
                                                  double requestTime) {
    debugLog(QStringLiteral("takeDisplayedItemsSnapshot: the main queue started it after %1 ms")
                 .arg(qRound((now() - requestTime) * 1000)));
    for (QObject* controller : screen_.navigationStack()) {
        if (auto* viewer = dynamic_cast<LibraryViewerScreen*>(controller)) {
            const QVector<PHAsset> photos = viewer->photos();
            const std::optional<qint64> index = viewer->currentPhotoIndex();
            // The viewer may have no current photo, or an index its list no longer covers: with 3
            // photos, index 3 adds nothing.
            if (index && *index >= 0 && *index < photos.size())
                viewedImageIds.push_back(photos[*index].localIdentifier());
        } else if (auto* grid = dynamic_cast<LibraryGridScreen*>(controller)) {
            // A grid adds at most one entry, and the first kind it reports wins. Albums go in by
            // local identifier, years and searches by title; LibraryChangeAnalysis::shown compares
            // against exactly these strings.
            if (const std::shared_ptr<CollectionInfo> album = grid->collectionInfo())
                shownCollectionIds.push_back(album->asset().localIdentifier());
            else if (const std::shared_ptr<YearInfo> year = grid->yearInfo())
                shownCollectionIds.push_back(year->title());
            else if (const std::shared_ptr<SmartCollectionInfo> search =
                         grid->smartCollectionInfo())
                shownCollectionIds.push_back(search->title());
        }
    }
}

bool LibraryProcessor::isInGlobalMap(const PHAsset& asset) const {
    return globalMapLocalIdentifiers.read([&](const QSet<QString>& ids) {
        // An empty set counts every image as being on the map; only a filled set can answer no.
        return ids.isEmpty() || ids.contains(asset.localIdentifier());
    });
}

// Goes from the cheapest test to the dearest and returns at the first hit. selectedIds mixes album
// identifiers with the titles of years and searches, as takeSelection fills it.
bool LibraryProcessor::isInSelectedCollections(const ImageInfo& record,
                                               const QSet<QString>& selectedIds, bool selectedAll) {
    // Counted ahead of every early return, so calls answered by selectedAll are included.
    ++selectionTestCount_;
    if (selectedAll) {
        debugLog("isInSelectedCollections: contained in all images");
        return true;
    }
    const std::optional<PHAsset> asset = record.asset();
    // From here on a record without an asset is not selected, although selectedAll has already
    // accepted such a record above.
    if (!appDelegate_ || !asset)
        return false;
    const double start = now();
    auto elapsed = [&] { return qRound((now() - start) * 1000); };
    // takeSelection stores year titles, so this matches only where the title is the plain number:
    // a record of 2019 looks for "2019".
    if (selectedIds.contains(QString::number(record.year()))) {
        debugLog(QStringLiteral("isInSelectedCollections: in year %1 (%2 ms)")
                     .arg(record.year())
                     .arg(elapsed()));
        return true;
    }
    // The cheap answers first: the fetch results the records already hold.
    for (const std::shared_ptr<CollectionInfo>& album : appDelegate_->collectionInfos.get()) {
        if (!selectedIds.contains(album->asset().localIdentifier()))
            continue;
        const std::optional<PHFetchResult<PHAsset>> result = album->assetsFetchResult();
        // A missing fetch result, or one without the photo, is no final answer: the query by
        // containing album below still gets its turn.
        if (result && result->contains(*asset)) {
            debugLog(QStringLiteral("isInSelectedCollections: in %1 (%2 ms)")
                         .arg(album->title().value_or(QString()))
                         .arg(elapsed()));
            return true;
        }
    }
    bool found = false;
    // Sets found through a reference to the local variable, which is read right after the
    // enumeration; stop ends it at the first selected album.
    const auto containingAlbumIsSelectedClosure = [&](const PHAssetCollection& album, qint64,
                                                      bool& stop) {
        if (!selectedIds.contains(album.localIdentifier()))
            return;
        debugLog(QStringLiteral("isInSelectedCollections: in album %1 (%2 ms)")
                     .arg(album.localizedTitle().value_or(QString()))
                     .arg(elapsed()));
        found = true;
        stop = true;
    };
    PHAssetCollection::fetchAssetCollectionsContaining(*asset, PHAssetCollectionType::album)
        .enumerateObjects(containingAlbumIsSelectedClosure);
    if (found)
        return true;
    for (const std::shared_ptr<SmartCollectionInfo>& search :
         appDelegate_->smartCollectionInfos.get()) {
        const QString title = search->title();
        // The title is tested first, so only selected searches are asked whether they contain the
        // photo.
        if (selectedIds.contains(title) && search->containsPhoto(asset->localIdentifier())) {
            debugLog(
                QStringLiteral("isInSelectedCollections: in %1 (%2 ms)").arg(title).arg(elapsed()));
            return true;
        }
    }
    debugLog(QStringLiteral("isInSelectedCollections: not selected (%1 ms)").arg(elapsed()));
    return false;
}

// Queued on the main queue by applyConsequences with its own copy of the changes. The key asset
// and map flags are reached through pointers shared with the analysis, so they are read as they
// stand when this runs.
void LibraryProcessor::notifyViewsOfLibraryChange(const LibraryViewChanges& changes) {
    for (QObject* controller : screen_.navigationStack()) {
        if (auto* filter = dynamic_cast<LibraryFilterScreen*>(controller)) {
            if (changes.hasFilterViewChanges || *changes.hasKeyAssetChanges) {
                filter->updateSortedInfos();
                // The original selection is saved again only if the map changed too, and after the
                // infos have been updated.
                if (*changes.hasMapViewChanges)
                    filter->saveOriginalSelection();
                filter->updateFilterHeader();
                filter->reloadTableData();
            }
        } else if (auto* viewer = dynamic_cast<LibraryViewerScreen*>(controller)) {
            // The argument is the negated flag: true while the viewed image itself is unchanged,
            // false once it has changed.
            if (changes.hasImageViewChanges)
                viewer->reloadCurrentCollection(!changes.hasImageViewViewedImageChanges);
        } else if (auto* grid = dynamic_cast<LibraryGridScreen*>(controller)) {
            // Each kind of grid heeds its own flag, so a change that affects only similarity
            // results leaves album and year grids alone.
            if (!grid->showSimilarImages() && changes.hasCollectionViewChanges)
                grid->reloadCollection();
            else if (grid->showSimilarImages() && changes.hasSmartCollectionViewChanges)
                grid->reloadSimilarImages();
        }
    }
}

}  // namespace vorla
