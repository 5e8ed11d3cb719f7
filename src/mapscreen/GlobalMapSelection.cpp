/*
 * Decides which records the map shows, working on a snapshot of the kind, the collections and the
 * records. One step collects identifiers and tells whether they differ from those shown; the other
 * turns them into the source of a rebuild and widens a selection that yields nothing. An empty set
 * has a double role between them, standing for all records or for a selection without images, and
 * the `all` flag tells the two apart. Widening writes to the shared collections' enabled flags, so
 * it outlasts the call.
 */
#include "mapscreen/GlobalMapSelection.h"

#include "model/AppDelegate.h"
#include "model/CollectionInfo.h"
#include "model/ImageInfo.h"
#include "model/SmartCollectionInfo.h"
#include "model/YearInfo.h"
#include "platform/photos/PHAsset.h"

namespace vorla {

namespace {

// Records without an asset share a single null entry, so the set can be smaller than the
// dictionary but is empty only when there are no records.
QSet<QString> allLocalIdentifiers(const ImageInfoDictionary& records) {
    QSet<QString> ids;
    for (const auto& record : records) {
        const auto asset = record->asset();
        ids.insert(asset ? asset->localIdentifier() : QString());
    }
    return ids;
}

QSet<QString> selectedLocalIdentifiers(const GlobalMapRecords& from) {
    const SelectedCollections selected =
        selectedCollections(from.type, from.years, from.albums, from.searches);
    QSet<QString> ids;
    // `false` lets an album answer from its kept fetch result. Uniting the sets counts an image
    // that lies in two albums once.
    for (const auto& record : selected.albums)
        ids.unite(from.albumIdentifiers(*record, false));
    for (const auto& record : selected.searches) {
        for (const QString& id : record->photos())
            ids.insert(id);
    }
    for (const auto& record : selected.years) {
        for (const auto& info : record->imageInfos()) {
            if (const auto asset = info->asset())
                ids.insert(asset->localIdentifier());
        }
    }
    return ids;
}

void enableYears(const GlobalMapRecords& from) {
    for (const auto& record : from.years)
        record->setEnabled(true);
}

// Enables what the kind offers when its selection yields no image; whether
// all records take part afterwards. The faces' fallback changes the kind.
bool widen(const GlobalMapRecords& from, GlobalMapSource& source) {
    switch (source.type) {
        case CollectionType::albums:
            for (const auto& record : from.albums) {
                if (!record->isFaceAlbum())
                    record->setEnabled(true);
            }
            for (const auto& record : from.searches)
                record->setEnabled(true);
            return true;
        case CollectionType::faces:
            for (const auto& record : from.albums) {
                if (!record->isFaceAlbum())
                    continue;
                record->setEnabled(true);
                // The fresh fetch passes over the kept result, so images added to the album since
                // then are found.
                source.shown.unite(from.albumIdentifiers(*record, true));
            }
            if (!source.shown.isEmpty())
                return false;
            source.type = CollectionType::years;
            enableYears(from);
            return true;
        case CollectionType::years:
            enableYears(from);
            return true;
    }
    return true;
}

bool isImageOrVideo(const PHAsset& asset) {
    return asset.mediaType() == PHAssetMediaType::image ||
           asset.mediaType() == PHAssetMediaType::video;
}

}  // namespace

GlobalMapRecords globalMapRecords(const AppDelegate& delegate, ImageInfoDictionary records) {
    return {CollectionSelection::selectedCollectionType(),
            delegate.yearInfos.get(),
            delegate.collectionInfos.get(),
            delegate.smartCollectionInfos.get(),
            std::move(records),
            libraryAlbumIdentifiers};
}

QSet<QString> libraryAlbumIdentifiers(CollectionInfo& album, bool fresh) {
    std::optional<PHFetchResult<PHAsset>> assets;
    if (!fresh)
        assets = album.assetsFetchResult();
    // Reached with no assets when a fresh fetch is asked for or nothing was kept yet. Only the
    // second case stores the result, so a fresh fetch leaves the kept one untouched.
    if (!assets) {
        assets = PHAsset::fetchAssets(album.asset());
        if (!fresh)
            album.setAssetsFetchResult(assets);
    }
    QSet<QString> ids;
    for (const PHAsset& asset : *assets) {
        if (isImageOrVideo(asset))
            ids.insert(asset.localIdentifier());
    }
    return ids;
}

GlobalMapIdentifiers updatedGlobalMapIdentifiers(const GlobalMapRecords& from, bool all,
                                                 const QSet<QString>& shown) {
    if (all && shown.isEmpty())
        return {shown, true};
    QSet<QString> ids = all ? allLocalIdentifiers(from.records) : selectedLocalIdentifiers(from);
    // Two empty sets do not count as unchanged: the rebuild then goes ahead and globalMapSource
    // can widen the selection.
    if (!ids.isEmpty() && ids == shown)
        return {shown, false};
    return {std::move(ids), true};
}

GlobalMapSource globalMapSource(const GlobalMapRecords& from, bool all,
                                const QSet<QString>& shown) {
    GlobalMapSource source;
    source.all = all;
    source.shown = shown;
    source.type = from.type;
    // With `all` set, an empty set is the normal state and nothing is widened.
    if (!all && shown.isEmpty()) {
        source.all = widen(from, source);
        source.widened = true;
    }
    if (source.all)
        source.shown.clear();
    // With 500 records and 40 identifiers shown the count is 500 for all and 40 otherwise. An
    // identifier without a record still counts here; unsortedGlobalMap skips it and fills the
    // cell.
    source.count = source.all ? from.records.size() : source.shown.size();
    return source;
}

}  // namespace vorla
