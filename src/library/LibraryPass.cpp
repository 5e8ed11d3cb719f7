// The library pass: album records, image records, the stored sorted map, and
// the replay of the changes that arrived meanwhile.

#include "library/LibraryProcessor.h"

#include "features/FeatureVector.h"
#include "model/AppDelegate.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHFetchOptions.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/system/DebugLog.h"

namespace vorla {

namespace {

bool sameDates(const ImageInfo& record, const PHAsset& asset) {
    return record.creationDate() == asset.creationDate() &&
           record.modificationDate() == asset.modificationDate();
}

QString dateText(const std::optional<QDateTime>& date) {
    return date ? date->toString(Qt::ISODate) : QStringLiteral("none");
}

// The stored map with each filler cell made again from the current record of
// the image it copies; a new object, so that whoever holds the old one keeps
// it as it was.
std::shared_ptr<Map> withFreshFillers(const Map& map, const ImageInfoDictionary& records) {
    auto fresh = std::make_shared<Map>(map);
    for (Map::Row& row : fresh->places) {
        for (std::shared_ptr<MapPlace>& cell : row) {
            const auto* info = ImageInfo::fromPlace(cell.get());
            if (!info)
                continue;
            const std::optional<QString> source = info->isCloneOfLocalIdentifier();
            if (!source)
                continue;
            auto it = records.constFind(*source);
            if (it != records.constEnd())
                cell = (*it)->clone();
        }
    }
    return fresh;
}

}  // namespace

void LibraryProcessor::processLibrary() {
    const double start = now();
    {
        std::lock_guard lock(changesMutex_);
        changesQueue_.clear();
        enqueueChanges_ = true;
    }
    step(PassStep::started);
    fetchCollections();
    step(PassStep::collectionsFetched);
    fetchPhotos();
    step(PassStep::photosFetched);

    int replayed = 0;
    for (;;) {
        step(PassStep::replayTest);
        std::optional<PHChange> next;
        {
            // The test that finds the queue empty and the clearing of
            // enqueueChanges are one step: a change arriving now is either
            // in the queue already or finds enqueueChanges false.
            std::lock_guard lock(changesMutex_);
            if (changesQueue_.empty()) {
                enqueueChanges_ = false;
                break;
            }
            next.emplace(std::move(changesQueue_.front()));
            changesQueue_.pop_front();
        }
        ++replayed;
        debugLog(QStringLiteral("processLibrary: replaying change %1").arg(replayed));
        processLibraryChange(*next, false);
    }
    if (libraryIsMissing()) {
        // A library whose folder went away answers with nothing: the
        // fetches above kept the records as they were, and the map keeps
        // what it shows, under the box; a re-sort asked for waits for the
        // next map.
        debugLog("processLibrary: the library is missing; its records are kept");
        LibraryScreen* screen = &screen_;
        DispatchQueue::main().async([screen] { screen->showLibraryMissing(); });
    } else {
        // The vectors of the pass are written before the map is built, which
        // takes a while for a large library: a kill meanwhile would cost
        // them all. The save after the map writes them again with it.
        if (appDelegate_ && vectorsComputed_.load())
            appDelegate_->saveData(true);
        forceResortingOfMap = false;
        screen_.updateGlobalMap(true);
    }
    debugLog(QStringLiteral("processLibrary: %1 changes replayed, %2 ms")
                 .arg(replayed)
                 .arg(qRound((now() - start) * 1000)));
    step(PassStep::finished);
}

void LibraryProcessor::fetchCollections() {
    if (!appDelegate_)
        return;
    const double start = now();
    AppDelegate& d = *appDelegate_;
    d.collectionInfosHasKeyAssets = false;
    LibraryScreen* screen = &screen_;
    DispatchQueue::main().async([screen] { screen->updateFilterButton(true); });

    const CollectionInfoDictionary previous = d.collectionInfos.get();
    CollectionInfoDictionary records;
    auto takeOrMake = [&](const PHAssetCollection& collection) {
        const QString& id = collection.localIdentifier();
        std::shared_ptr<CollectionInfo> record = previous.value(id);
        if (record) {
            // The same object, so that its flag, key photo and title date stay.
            record->setAsset(collection);
            record->setTitle(collection.localizedTitle());
        } else {
            record = std::make_shared<CollectionInfo>(collection, true, collection.localizedTitle(),
                                                      std::nullopt, std::nullopt);
        }
        records.insert(id, record);
        return record;
    };

    const PHFetchResult<PHAssetCollection> albums =
        PHAssetCollection::fetchAssetCollections(PHAssetCollectionType::album, anySubtype);
    const PHFetchResult<PHAssetCollection> smartAlbums =
        PHAssetCollection::fetchAssetCollections(PHAssetCollectionType::smartAlbum, anySubtype);
    // The results are kept even when the library is missing (empty, then):
    // the change that brings it back is told against them, and a start that
    // finds it missing has no others, which would leave that change without
    // details and no pass to follow it.
    d.fetchedAlbums.set(albums);
    d.fetchedSmartAlbums.set(smartAlbums);
    // Gone while it was fetched: empty results, which must not replace the
    // records (their enabled flags among them).
    if (libraryIsMissing())
        return;
    d.myPhotoStreamLocalIdentifier.set(QString());
    for (const PHAssetCollection& album : albums) {
        takeOrMake(album);
        if (album.assetCollectionSubtype() == myPhotoStreamSubtype)
            d.myPhotoStreamLocalIdentifier.set(album.localIdentifier());
    }

    d.cameraRollLocalIdentifier.set(QString());
    d.favoritesLocalIdentifier.set(QString());
    for (const PHAssetCollection& album : smartAlbums) {
        const PHAssetCollectionSubtype subtype = album.assetCollectionSubtype();
        if (subtype == hiddenSubtype)
            continue;
        takeOrMake(album)->setAssetsFetchResult(PHAsset::fetchAssets(album));
        if (subtype == userLibrarySubtype)
            d.cameraRollLocalIdentifier.set(album.localIdentifier());
        if (subtype == favoritesSubtype)
            d.favoritesLocalIdentifier.set(album.localIdentifier());
    }
    d.collectionInfos.set(records);
    debugLog(QStringLiteral("fetchCollections: %1 albums, %2 smart albums, %3 ms")
                 .arg(albums.count())
                 .arg(smartAlbums.count())
                 .arg(qRound((now() - start) * 1000)));
}

std::shared_ptr<ImageInfo> LibraryProcessor::applyRecordRule(const PHAsset& asset,
                                                             const ImageInfoDictionary& stored,
                                                             long long& missing,
                                                             bool fromPhotoStream, bool& kept) {
    const QString& id = asset.localIdentifier();
    std::shared_ptr<ImageInfo> existing = stored.value(id);
    kept = existing && sameDates(*existing, asset);
    if (kept) {
        existing->setAsset(asset);
        // Read in place: the pass holds the semaphore, so no vector changes.
        const bool complete = existing->isFeatureVectorValid() &&
                              existing->features().size() == std::size_t(featureVectorLength);
        if (!complete) {
            existing->setFeatureVectorValid(false);
            // A file that cannot be decoded is not tried again until it
            // changes, so it must not count: it would drop the stored map
            // at every start.
            if (!isUndecodable(*existing)) {
                ++missing;
                debugLog(QStringLiteral("fetchPhotos: no valid features for %1 (%2)")
                             .arg(id, dateText(asset.creationDate())));
            }
        }
        return existing;
    }
    ++missing;
    if (existing) {
        debugLog(
            QStringLiteral("fetchPhotos: %1 changed (%2)").arg(id, dateText(asset.creationDate())));
        return existing->replacementFor(asset);
    }
    auto record =
        std::make_shared<ImageInfo>(asset, asset.creationDate(), asset.modificationDate());
    record->calculateYear();
    if (fromPhotoStream)
        debugLog(QStringLiteral("fetchPhotos: %1 added from My Photo Stream").arg(id));
    return record;
}

void LibraryProcessor::fetchPhotos() {
    if (!appDelegate_)
        return;
    const double start = now();
    AppDelegate& d = *appDelegate_;
    PHFetchOptions options;
    options.includeAssetSourceTypes = fetchedSourceTypes;
    options.includeAllBurstAssets = false;
    options.includeHiddenAssets = false;
    const PHFetchResult<PHAsset> images = PHAsset::fetchAssets(&options);
    // Kept as the albums' results are (fetchCollections).
    d.fetchedImages.set(images);
    // Gone while it was fetched: the stored records stay, with their
    // vectors, for the identifiers the library hands back when it returns.
    if (libraryIsMissing()) {
        debugLog("fetchPhotos: the library is missing; the stored records are kept");
        return;
    }

    const std::shared_ptr<ImageInfoStorage> storage = store();
    const ImageInfoDictionary stored = storage->imageInfos();
    long long missing = 0;
    std::vector<std::shared_ptr<ImageInfo>> chosen;
    chosen.reserve(static_cast<std::size_t>(images.count()));
    bool allKept = true;
    for (const PHAsset& asset : images) {
        bool kept = false;
        chosen.push_back(applyRecordRule(asset, stored, missing, false, kept));
        allKept = allKept && kept;
    }
    // A fetch lists each asset once: when every asset kept its stored record
    // and as many were stored, the new dictionary is the stored one, rather
    // than an equal copy made by an insertion per photo.
    ImageInfoDictionary records;
    if (allKept && static_cast<qsizetype>(chosen.size()) == stored.size()) {
        records = stored;
    } else {
        records.reserve(images.count());
        std::size_t index = 0;
        for (const PHAsset& asset : images)
            records.insert(asset.localIdentifier(), chosen[index++]);
    }

    if (includeMyPhotoStream) {
        const std::shared_ptr<CollectionInfo> stream =
            d.collectionInfos.get().value(d.myPhotoStreamLocalIdentifier.get());
        if (stream) {
            const PHFetchResult<PHAsset> streamAssets = PHAsset::fetchAssets(stream->asset());
            d.myPhotoStreamFetchResult.set(streamAssets);
            for (const PHAsset& asset : streamAssets) {
                bool kept = false;
                records.insert(asset.localIdentifier(),
                               applyRecordRule(asset, stored, missing, true, kept));
            }
        }
    }
    // The records and the map that goes with them replace the old ones in
    // one step: a save between two steps would write the new records beside
    // the old map, whose cells may be records that are gone.
    const std::shared_ptr<Map> sortedMap = storage->sortedMap();
    const std::shared_ptr<Map> kept = sortedMap && missing == 0 && records.size() == stored.size()
                                          ? withFreshFillers(*sortedMap, records)
                                          : nullptr;
    storage->updateContents([&](ImageInfoStorage::Contents& contents) {
        contents.imageInfos = records;
        // A map that a screen dropped meanwhile stays dropped.
        contents.sortedMap = contents.sortedMap == sortedMap ? kept : nullptr;
    });
    debugLog(QStringLiteral("fetchPhotos: %1 assets, %2 missing, %3 ms")
                 .arg(images.count())
                 .arg(missing)
                 .arg(qRound((now() - start) * 1000)));
    createYearInfos();
    pruneSmartCollectionInfos();
    calculateMissingFeatureVectors(missing);
}

bool LibraryProcessor::libraryIsMissing() const {
    if (!appDelegate_)
        return false;
    const std::shared_ptr<PHPhotoLibrary> library = PHPhotoLibrary::shared();
    return library && library->isRootMissing();
}

bool LibraryProcessor::isUndecodable(const ImageInfo& record) const {
    const std::optional<PHAsset> asset = record.asset();
    if (!asset)
        return false;
    const std::shared_ptr<PHPhotoLibrary> library = PHPhotoLibrary::shared();
    return library && library->isUndecodable(*asset);
}

}  // namespace vorla
