/*
 * Works out which collections hold a photo and which photos each collection shows, from a
 * ViewerSources snapshot combined with synchronous library fetches. The snapshot taken by
 * ViewerSources::of feeds buildCollections, an entry listed there feeds loadPhotos, and the
 * position found there goes through clampedPhotoIndex before photoAt reads the photo. Against a
 * newer snapshot, refreshedCollection looks an entry's record up again, and
 * collectionStillContains builds on it to test membership. Nothing is kept between calls, so a
 * result is only as current as the snapshot passed in.
 */
#include "viewer/ViewerCollections.h"

#include "model/AppDelegate.h"
#include "model/CollectionInfo.h"
#include "model/GregorianCalendar.h"
#include "model/ImageInfo.h"
#include "model/LocalFavorites.h"
#include "model/SmartCollectionInfo.h"
#include "model/YearInfo.h"
#include "platform/photos/PHFetchOptions.h"
#include "platform/system/DateOrder.h"
#include "platform/system/LocalizedCompare.h"

#include <QRegularExpression>

#include <algorithm>

namespace vorla {

namespace {

// Used as it is, never looked up: it stands for a missing title.
const QString unknownTitle = QStringLiteral("Unknown Title");

PHFetchOptions byCreationDate() {
    PHFetchOptions options;
    options.sortDescriptors.push_back({QStringLiteral("creationDate"), true});
    return options;
}

// The title is copied into the entry, and a missing one becomes the placeholder, so sorting and
// comparing entries need no optional. An empty but present title stays empty.
ViewerCollection albumCollection(const PHAssetCollection& album,
                                 const std::optional<QString>& title) {
    ViewerCollection entry;
    entry.collection = album;
    entry.title = title.value_or(unknownTitle);
    return entry;
}

// An album's photos by creation date; the favourites album also shows the
// program's own favourites, each photo once.
QVector<PHAsset> albumPhotos(const PHAssetCollection& album, const ViewerSources& sources,
                             std::optional<qint64>* fetchIndexOf, const PHAsset* asset) {
    const PHFetchOptions options = byCreationDate();
    const PHFetchResult<PHAsset> fetched = PHAsset::fetchAssets(album, &options);
    // This is the position in the library's own fetch, taken before local favourites are merged
    // in. It fits the returned list as long as nothing is merged, because the photos are copied in
    // fetch order; for the favourites album loadPhotos searches the merged list again.
    if (fetchIndexOf && asset)
        *fetchIndexOf = fetched.indexOfObject(*asset);
    QVector<PHAsset> photos;
    photos.reserve(fetched.count());
    for (qint64 i = 0; i < fetched.count(); ++i)
        photos.push_back(fetched[i]);
    if (album.assetCollectionSubtype() != PHAssetCollectionSubtype::smartAlbumFavorites ||
        !sources.hasDelegate)
        return photos;
    // A local favourite is only an identifier, so it needs a record in the snapshot and an asset
    // in that record to be shown. Comparing with the fetch alone is enough to avoid doubles, since
    // the set holds each identifier once.
    for (const QString& identifier : sources.localFavorites) {
        const auto record = sources.imageInfos.value(identifier);
        if (!record)
            continue;
        const std::optional<PHAsset> favourite = record->asset();
        // A photo both the library and the program mark is listed once.
        if (favourite && !fetched.contains(*favourite))
            photos.push_back(*favourite);
    }
    // The merged favourites were appended behind the fetched photos, so the whole list is sorted
    // again. With fetched photos of 2018 and 2020 and a local favourite of 2019, the list goes
    // from 2018, 2020, 2019 to 2018, 2019, 2020.
    stableSortByCreationDate(photos, [](const PHAsset& asset) { return asset.creationDate(); });
    return photos;
}

// Skipped records leave no gap, so a position in this list can be smaller than the one in the
// year's records. Positions must therefore be searched in the returned list.
QVector<PHAsset> yearPhotos(const YearInfo& year) {
    QVector<PHAsset> photos;
    for (const auto& record : year.imageInfos())
        if (record)
            if (const std::optional<PHAsset> asset = record->asset())
                photos.push_back(*asset);
    return photos;
}

// The search holds identifiers only; each is resolved through the snapshot's image records, and
// those that cannot be resolved drop out while the rest keep their order.
QVector<PHAsset> searchPhotos(const SmartCollectionInfo& search, const ViewerSources& sources) {
    QVector<PHAsset> photos;
    for (const QString& identifier : search.photos())
        if (const auto record = sources.imageInfos.value(identifier))
            if (const std::optional<PHAsset> asset = record->asset())
                photos.push_back(*asset);
    return photos;
}

// Compares local identifiers, not whole assets, and gives the first match. A photo that is not
// there gives none, unlike the not-found number of a library fetch.
std::optional<qint64> positionOf(const QVector<PHAsset>& photos, const PHAsset& asset) {
    for (qsizetype i = 0; i < photos.size(); ++i)
        if (photos[i].localIdentifier() == asset.localIdentifier())
            return i;
    return std::nullopt;
}

}  // namespace

// This is what buildCollections compares with the remembered value. Albums with equal titles stay
// distinct here, although operator== treats them as equal. With no member set the result is a null
// string.
QString ViewerCollection::identifier() const {
    if (collection)
        return collection->localIdentifier();
    if (smartCollection)
        return smartCollection->title();
    if (yearInfo)
        return QString::number(yearInfo->year());
    return {};
}

bool ViewerCollection::isFavoritesAlbum() const {
    return collection &&
           collection->assetCollectionSubtype() == PHAssetCollectionSubtype::smartAlbumFavorites;
}

// The tests run by rank: a year goes before anything but a year, and a search collection never
// goes before another entry. Titles are compared only once both sides are known to be albums. Two
// search collections are equivalent, so the stable sort leaves them as they were added.
bool collectionLess(const ViewerCollection& a, const ViewerCollection& b) {
    // Two years are not ordered: answering true both ways would break the
    // sort's strict weak order.
    if (a.yearInfo)
        return !b.yearInfo;
    if (b.yearInfo || a.smartCollection)
        return false;
    if (b.smartCollection)
        return true;
    return localizedStandardCompare(a.title, b.title) == ComparisonResult::orderedAscending;
}

// The pattern is anchored at the start, so one date at most is removed: "2019-07-14 2020-01-01
// Trip" shows as "2020-01-01 Trip". Only digits are checked, not whether the date exists.
QString displayTitle(const QString& title) {
    static const QRegularExpression leadingDate(QStringLiteral("^[1-9][0-9]{3}-[0-9]{2}-[0-9]{2} "),
                                                QRegularExpression::CaseInsensitiveOption);
    QString shown = title;
    shown.remove(leadingDate);
    return shown;
}

ViewerSources ViewerSources::of(const AppDelegate* delegate) {
    ViewerSources sources;
    if (!delegate)
        return sources;
    sources.hasDelegate = true;
    sources.collectionInfos = delegate->collectionInfos.get();
    sources.yearInfos = delegate->yearInfos.get();
    sources.smartCollectionInfos = delegate->smartCollectionInfos.get();
    // Without a store the image records stay empty, and then local favourites and search results
    // cannot be resolved to photos.
    if (const auto store = delegate->store.get())
        sources.imageInfos = store->imageInfos();
    sources.localFavorites = LocalFavorites::snapshot();
    return sources;
}

CollectionChoice buildCollections(const PHAsset& asset, const ViewerSources& sources,
                                  const std::optional<QString>& remembered) {
    CollectionChoice choice;
    auto& collections = choice.collections;
    QSet<QString> listed;
    if (sources.hasDelegate) {
        for (const auto& info : sources.collectionInfos) {
            if (!info)
                continue;
            const PHAssetCollection album = info->asset();
            bool contains = false;
            // A local mark is enough for the favourites album, even if the library does not list
            // the photo there. Otherwise the record's own fetch result decides, and a record
            // without one counts as not containing the photo.
            if (album.assetCollectionSubtype() == PHAssetCollectionSubtype::smartAlbumFavorites &&
                sources.localFavorites.contains(asset.localIdentifier()))
                contains = true;
            else if (const auto fetched = info->assetsFetchResult())
                contains = fetched->contains(asset);
            if (!contains)
                continue;
            collections.push_back(albumCollection(album, info->title()));
            listed.insert(album.localIdentifier());
        }
    }
    // Adds albums that have no record in the snapshot, and runs without a delegate too. The set of
    // listed identifiers keeps an album already added from its record from appearing twice.
    const PHFetchResult<PHAssetCollection> albums =
        PHAssetCollection::fetchAssetCollectionsContaining(asset, PHAssetCollectionType::album);
    for (qint64 i = 0; i < albums.count(); ++i) {
        const PHAssetCollection& album = albums[i];
        if (listed.contains(album.localIdentifier()))
            continue;
        collections.push_back(albumCollection(album, album.localizedTitle()));
        listed.insert(album.localIdentifier());
    }
    // The year comes from the photo's date and needs only a record for that year; the record's
    // photos are not searched here. An undated photo gets no year entry.
    if (asset.creationDate() && sources.hasDelegate) {
        const long long year = gregorianYear(*asset.creationDate());
        if (const auto info = sources.yearInfos.value(year)) {
            ViewerCollection entry;
            entry.yearInfo = info;
            entry.title = QString::number(year);
            collections.push_back(std::move(entry));
        }
    }
    if (sources.hasDelegate) {
        // By type, so that the list's order does not follow the hash.
        std::vector<long long> types(sources.smartCollectionInfos.keyBegin(),
                                     sources.smartCollectionInfos.keyEnd());
        std::sort(types.begin(), types.end());
        for (long long type : types) {
            const auto& info = sources.smartCollectionInfos.value(type);
            if (!info || !info->containsPhoto(asset.localIdentifier()))
                continue;
            ViewerCollection entry;
            entry.smartCollection = info;
            entry.title = info->title();
            collections.push_back(std::move(entry));
        }
    }
    std::stable_sort(collections.begin(), collections.end(), collectionLess);

    // Must follow the sort, since the index refers to sorted positions. For 2019, Alps, Lake the
    // default is 1, Alps; for 2019 alone it is 0.
    if (!collections.empty())
        choice.currentIndex = collections.size() >= 2 ? 1 : 0;
    // There is no early exit, so the last match wins; a remembered identifier that is no longer
    // listed leaves the default in place.
    if (remembered)
        for (std::size_t i = 0; i < collections.size(); ++i)
            if (collections[i].identifier() == *remembered)
                choice.currentIndex = static_cast<qint64>(i);
    return choice;
}

// With 5 photos, none and -3 both give 0, 2 stays 2, and a huge not-found number gives 4.
std::optional<qint64> clampedPhotoIndex(std::optional<qint64> index, qsizetype count) {
    if (count <= 0)
        return std::nullopt;
    const qint64 i = index && *index > 0 ? *index : 0;
    return std::min<qint64>(i, count - 1);
}

std::optional<PHAsset> photoAt(const QVector<PHAsset>& photos, std::optional<qint64> index) {
    if (!index || *index < 0 || *index >= photos.size())
        return std::nullopt;
    return photos[*index];
}

PhotoList loadPhotos(const ViewerCollection& collection, const PHAsset& asset,
                     const ViewerSources& sources) {
    PhotoList list;
    if (collection.collection) {
        std::optional<qint64> fetchIndex;
        list.photos = albumPhotos(*collection.collection, sources, &fetchIndex, &asset);
        list.currentIndex = fetchIndex;
        // The merge may have shifted the photo or added it, so the fetch position is replaced. A
        // photo missing from this album thus gives none, which clamps to the first photo, while in
        // other albums the not-found number clamps to the last.
        if (collection.isFavoritesAlbum() && sources.hasDelegate)
            list.currentIndex = positionOf(list.photos, asset);
    } else if (collection.yearInfo) {
        list.photos = yearPhotos(*collection.yearInfo);
        list.currentIndex = positionOf(list.photos, asset);
    } else if (collection.smartCollection && sources.hasDelegate) {
        list.photos = searchPhotos(*collection.smartCollection, sources);
        list.currentIndex = positionOf(list.photos, asset);
    }
    return list;
}

// Only the record is exchanged. The copied title stays the old one, while identifier() of a search
// collection reads the new record's title.
std::optional<ViewerCollection> refreshedCollection(const ViewerCollection& collection,
                                                    const ViewerSources& sources) {
    ViewerCollection fresh = collection;
    if (collection.yearInfo) {
        fresh.yearInfo = sources.yearInfos.value(collection.yearInfo->year());
        if (!fresh.yearInfo)
            return std::nullopt;
    } else if (collection.smartCollection) {
        // Each search replaces the record of its type.
        fresh.smartCollection = sources.smartCollectionInfos.value(
            static_cast<long long>(collection.smartCollection->type()));
        if (!fresh.smartCollection)
            return std::nullopt;
    }
    return fresh;
}

bool collectionStillContains(const ViewerCollection& collection, const PHAsset& asset,
                             const ViewerSources& sources) {
    const std::optional<ViewerCollection> fresh = refreshedCollection(collection, sources);
    if (!fresh)
        return false;
    if (fresh->collection) {
        // Same rule as in buildCollections: the local mark counts before the library is asked. The
        // fetch below needs no sort options, as only membership matters.
        if (fresh->isFavoritesAlbum() && sources.localFavorites.contains(asset.localIdentifier()))
            return true;
        return PHAsset::fetchAssets(*fresh->collection).contains(asset);
    }
    if (fresh->yearInfo)
        return positionOf(yearPhotos(*fresh->yearInfo), asset).has_value();
    if (fresh->smartCollection)
        return fresh->smartCollection->containsPhoto(asset.localIdentifier());
    return false;
}

// Null records are allowed and sort like records with an empty title.
void sortCollectionInfosByTitle(std::vector<std::shared_ptr<CollectionInfo>>& records) {
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        const QString left = a ? a->title().value_or(QString()) : QString();
        const QString right = b ? b->title().value_or(QString()) : QString();
        return localizedStandardCompare(left, right) == ComparisonResult::orderedAscending;
    });
}

}  // namespace vorla
