/*
 * Answers asset and collection fetches from a single snapshot of the library. Record positions are
 * the common currency: the constructor maps identifiers to them, derived() builds each collection
 * as a list of them, and filterAndSort() turns such lists into assets. The collections are built
 * once, under a once flag, and results for all assets are remembered under a mutex, so const calls
 * from several threads can share both. Calling derive() on a new state does this work ahead of the
 * first fetch. A fetch on a state without authorization returns empty before it reaches any of
 * this.
 */
#include "platform/photos/internal/PhotoLibraryState.h"

#include "platform/photos/PHFetchOptions.h"
#include "platform/system/DateOrder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMap>

#include <algorithm>
#include <array>
#include <iterator>
#include <numeric>

namespace vorla {

namespace {

using Subtype = PHAssetCollectionSubtype;

struct SmartAlbumKind {
    Subtype subtype;
    // Source text for translation, not the shown title: QT_TRANSLATE_NOOP merely marks it, and
    // derived() translates it when it builds the album.
    const char* title;
};

// The smart albums in the order the program ranks them; those whose members
// Linux files cannot reveal (time-lapses, long exposures, bursts, generic)
// exist and stay empty.
constexpr SmartAlbumKind smartAlbumKinds[] = {
    {Subtype::smartAlbumUserLibrary, QT_TRANSLATE_NOOP("PHPhotoLibrary", "Recents")},
    {Subtype::smartAlbumFavorites, QT_TRANSLATE_NOOP("PHPhotoLibrary", "Favorites")},
    {Subtype::smartAlbumVideos, QT_TRANSLATE_NOOP("PHPhotoLibrary", "Videos")},
    {Subtype::smartAlbumTimelapses, QT_TRANSLATE_NOOP("PHPhotoLibrary", "Time-lapse")},
    {Subtype::smartAlbumSlomoVideos, QT_TRANSLATE_NOOP("PHPhotoLibrary", "Slo-mo")},
    {Subtype::smartAlbumSelfPortraits, QT_TRANSLATE_NOOP("PHPhotoLibrary", "Selfies")},
    {Subtype::smartAlbumLivePhotos, QT_TRANSLATE_NOOP("PHPhotoLibrary", "Live Photos")},
    {Subtype::smartAlbumAnimated, QT_TRANSLATE_NOOP("PHPhotoLibrary", "Animated")},
    {Subtype::smartAlbumLongExposures, QT_TRANSLATE_NOOP("PHPhotoLibrary", "Long Exposure")},
    {Subtype::smartAlbumDepthEffect, QT_TRANSLATE_NOOP("PHPhotoLibrary", "Portrait")},
    {Subtype::smartAlbumPanoramas, QT_TRANSLATE_NOOP("PHPhotoLibrary", "Panoramas")},
    {Subtype::smartAlbumBursts, QT_TRANSLATE_NOOP("PHPhotoLibrary", "Bursts")},
    {Subtype::smartAlbumScreenshots, QT_TRANSLATE_NOOP("PHPhotoLibrary", "Screenshots")},
    {Subtype::smartAlbumGeneric, QT_TRANSLATE_NOOP("PHPhotoLibrary", "Generic")},
    {Subtype::smartAlbumAllHidden, QT_TRANSLATE_NOOP("PHPhotoLibrary", "Hidden")},
    {Subtype::smartAlbumRecentlyAdded, QT_TRANSLATE_NOOP("PHPhotoLibrary", "Recently Added")},
};

// Thirty days, 2592000000 ms. That is more than a 32-bit int holds, so the LL on the first factor
// is needed to make the whole product 64 bits wide.
constexpr qint64 recentlyAddedMs = 30LL * 24 * 3600 * 1000;

// The one rule for smart album membership, used both to build the albums in derived() and to test
// a single record in isMember(), so the two agree.
bool smartAlbumContains(Subtype subtype, const PhotoRecord& record, qint64 nowMs) {
    const PHAssetData& a = record.asset.data();
    if (!(a.sourceType & PHAssetSourceType::userLibrary))
        return false;
    // The hidden album is settled before hidden assets are turned away; with the two tests swapped
    // it would stay empty. A hidden favorite is thus in the hidden album and not in Favorites.
    if (subtype == Subtype::smartAlbumAllHidden)
        return a.isHidden;
    if (a.isHidden)
        return false;
    switch (subtype) {
        case Subtype::smartAlbumUserLibrary:
            return true;
        case Subtype::smartAlbumFavorites:
            return a.isFavorite;
        case Subtype::smartAlbumVideos:
            return a.mediaType == PHAssetMediaType::video;
        case Subtype::smartAlbumSlomoVideos:
            return a.mediaSubtypes & PHAssetMediaSubtype::videoHighFrameRate;
        case Subtype::smartAlbumSelfPortraits:
            return record.primary.selfie;
        case Subtype::smartAlbumLivePhotos:
            return a.mediaSubtypes & PHAssetMediaSubtype::photoLive;
        case Subtype::smartAlbumAnimated:
            return record.primary.animated;
        case Subtype::smartAlbumDepthEffect:
            return a.mediaSubtypes & PHAssetMediaSubtype::photoDepthEffect;
        case Subtype::smartAlbumPanoramas:
            return a.mediaSubtypes & PHAssetMediaSubtype::photoPanorama;
        case Subtype::smartAlbumScreenshots:
            return a.mediaSubtypes & PHAssetMediaSubtype::photoScreenshot;
        case Subtype::smartAlbumRecentlyAdded:
            // The bound is exclusive: a record added exactly 30 days before nowMs is out, one
            // added a millisecond later is in. The clock is the state's nowMs, so the answer stays
            // the same for the life of the state.
            return nowMs - record.addedMs < recentlyAddedMs;
        default:
            return false;
    }
}

// The same name gives the same identifier in each state, without a stored table. The prefix keeps
// a person and a shared folder of equal name apart. Twenty hex digits are 80 bits of the hash.
QString hashedIdentifier(const char* prefix, const QString& name) {
    QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(prefix) + QString::fromLatin1(digest.toHex().left(20));
}

}  // namespace

PhotoLibraryState::PhotoLibraryState(PhotoLibraryContent content) : content_(std::move(content)) {
    indexById_.reserve(content_.records.size());
    // Reads content_, since the parameter has been moved from by now. If two records shared an
    // identifier, the later one would be found.
    for (int i = 0; i < content_.records.size(); ++i)
        indexById_.insert(content_.records[i].asset.localIdentifier(), i);
}

QString PhotoLibraryState::smartAlbumIdentifier(PHAssetCollectionSubtype subtype) {
    // Built from the subtype's number, not the title, so the identifier does not change with the
    // language.
    return QStringLiteral("smart/%1").arg(static_cast<qint64>(subtype));
}

QString PhotoLibraryState::peopleAlbumIdentifier(const QString& name) {
    return hashedIdentifier("people/", name);
}

QString PhotoLibraryState::sharedAlbumIdentifier(const QString& folderName) {
    return hashedIdentifier("shared/", folderName);
}

QString PhotoLibraryState::myPhotoStreamIdentifier() {
    return QStringLiteral("stream/my-photo-stream");
}

bool PhotoLibraryState::inLibrary(const PhotoRecord& record) const {
    // The usual case is an empty set, which is answered without looking up the record's
    // identifier.
    return content_.outsideLibrary.isEmpty() ||
           !content_.outsideLibrary.contains(record.asset.localIdentifier());
}

const PhotoRecord* PhotoLibraryState::record(const QString& assetIdentifier) const {
    auto it = indexById_.constFind(assetIdentifier);
    // The pointer leads into content_ and holds as long as this state lives.
    return it == indexById_.constEnd() ? nullptr : &content_.records[it.value()];
}

const QString* PhotoLibraryState::assetIdentifier(const QString& assetIdentifier) const {
    // The index's keys are the records' identifiers, shared.
    auto it = indexById_.constFind(assetIdentifier);
    // The address of a hash key stays good because the index is not changed after the constructor.
    return it == indexById_.constEnd() ? nullptr : &it.key();
}

const PhotoUserAlbum* PhotoLibraryState::userAlbum(const QString& collectionIdentifier) const {
    for (const PhotoUserAlbum& album : content_.albums)
        if (album.localIdentifier == collectionIdentifier)
            return &album;
    return nullptr;
}

const PhotoLibraryState::Derived& PhotoLibraryState::derived() const {
    // Callers that arrive during the first build wait for it and then share the result. The lambda
    // must not call derived() or collection(), which would enter the same once flag again and
    // never finish.
    std::call_once(derivedOnce_, [this] {
        auto d = std::make_unique<Derived>();
        const QVector<PhotoRecord>& records = content_.records;

        // Each date converted once: comparing the dates themselves would
        // convert two of them for each of the sort's comparisons.
        std::vector<CreationOrderKey> keys;
        keys.reserve(records.size());
        for (const PhotoRecord& record : records)
            keys.emplace_back(record.asset.creationDate());
        d->creationOrder.resize(records.size());
        // Positions are sorted, not records, so keys[i] keeps belonging to record i. The stable
        // sort leaves records with equal keys in library order: keys 5, 3, 3 give the order 1, 2,
        // 0.
        std::iota(d->creationOrder.begin(), d->creationOrder.end(), 0);
        std::stable_sort(d->creationOrder.begin(), d->creationOrder.end(),
                         [&](int a, int b) { return keys[a] < keys[b]; });

        // Builds one collection and enters it in the index. The full member list is kept beside
        // the shown assets, because fetches with options start from the members and may ask for
        // hidden ones.
        auto add = [&](PHAssetCollectionType type, Subtype subtype, const QString& id,
                       std::optional<QString> title, QVector<int> members, bool hiddenAlbum) {
            auto data = std::make_shared<PHAssetCollectionData>();
            data->localIdentifier = id;
            data->assetCollectionType = type;
            data->assetCollectionSubtype = subtype;
            data->localizedTitle = std::move(title);
            // At its size: the library's albums hold up to every photo.
            QVector<PHAsset> shown;
            shown.reserve(members.size());
            int first = -1, last = -1;
            for (int m : members) {
                const PHAssetData& a = records[m].asset.data();
                if (a.isHidden != hiddenAlbum)
                    continue;
                shown.push_back(records[m].asset);
                // Undated assets are shown and counted but have no say in the date range. For
                // instants 30, 10, 20 the range runs from the second member to the first.
                if (a.creationDate) {
                    if (first < 0 || keys[m].instant < keys[first].instant)
                        first = m;
                    if (last < 0 || keys[last].instant < keys[m].instant)
                        last = m;
                }
            }
            // The first dated asset sets both ends, so testing one is enough. With no dated asset
            // shown, both dates stay unset.
            if (first >= 0) {
                data->startDate = records[first].asset.creationDate();
                data->endDate = records[last].asset.creationDate();
            }
            data->estimatedAssetCount = shown.size();
            // Entered before push_back, when the size is still the position the collection will
            // take.
            d->collectionIndex.insert(id, d->collections.size());
            d->collections.push_back(
                {PHAssetCollection(std::move(data)), std::move(members), std::move(shown)});
        };

        // The order of the add calls below is the order in which an unsorted fetch returns
        // collections: user albums, the stream, shared albums, people, then smart albums.
        for (const PhotoUserAlbum& album : content_.albums) {
            QVector<int> members;
            for (const QString& id : album.members) {
                auto it = indexById_.constFind(id);
                // Identifiers without a record are passed over here but stay in the album's own
                // list. An album A, X, B with A at 4, B at 1 and X unknown gets the members 4, 1.
                if (it != indexById_.constEnd())
                    members.push_back(it.value());
            }
            add(PHAssetCollectionType::album, Subtype::albumRegular, album.localIdentifier,
                album.title, std::move(members), false);
        }
        // An unset value gives no album at all, while an empty list gives an album without
        // members.
        if (content_.myPhotoStream) {
            QVector<int> members;
            for (const QString& id : *content_.myPhotoStream) {
                auto it = indexById_.constFind(id);
                if (it != indexById_.constEnd())
                    members.push_back(it.value());
            }
            add(PHAssetCollectionType::album, Subtype::albumMyPhotoStream,
                myPhotoStreamIdentifier(),
                QCoreApplication::translate("PHPhotoLibrary", "My Photo Stream"),
                std::move(members), false);
        }
        // QMap keeps its keys sorted, so people and shared albums come out in the order of their
        // names, the same in each run.
        QMap<QString, QVector<int>> people;
        QMap<QString, QVector<int>> shared;
        for (int i = 0; i < records.size(); ++i) {
            for (const QString& name : records[i].primary.people) {
                QVector<int>& list = people[name];
                // Records are walked in rising order, so a repeat can only be the last entry. A
                // photo at 7 that carries the same name twice is listed once.
                if (list.isEmpty() || list.last() != i)
                    list.push_back(i);
            }
            if (!records[i].sharedAlbum.isEmpty())
                shared[records[i].sharedAlbum].push_back(i);
        }
        // The title is the bare folder name, and isMember() compares it with the record's
        // sharedAlbum. A translated or decorated title would break that test; the same holds for
        // people below.
        for (auto it = shared.begin(); it != shared.end(); ++it)
            add(PHAssetCollectionType::album, Subtype::albumCloudShared,
                sharedAlbumIdentifier(it.key()), it.key(), it.value(), false);
        for (auto it = people.begin(); it != people.end(); ++it)
            add(PHAssetCollectionType::album, Subtype::albumSyncedFaces,
                peopleAlbumIdentifier(it.key()), it.key(), it.value(), false);
        // All smart albums in one walk of the records: one visit of each
        // record's data instead of one per album.
        constexpr std::size_t kindCount = std::size(smartAlbumKinds);
        std::array<QVector<int>, kindCount> smartMembers;
        // Walking in creation order leaves each smart album's members sorted by date without a
        // sort of its own.
        for (int i : d->creationOrder) {
            if (!inLibrary(records[i]))
                continue;
            // A record may enter several albums: a visible favorite screenshot from the user
            // library goes to Recents, Favorites and Screenshots, and to Recently Added while it
            // is new.
            for (std::size_t k = 0; k < kindCount; ++k)
                if (smartAlbumContains(smartAlbumKinds[k].subtype, records[i], content_.nowMs))
                    smartMembers[k].push_back(i);
        }
        for (std::size_t k = 0; k < kindCount; ++k) {
            const SmartAlbumKind& kind = smartAlbumKinds[k];
            // Empty albums are added too. The title is translated here, so a language change shows
            // up in the next state that is built, not in this one. The last argument makes the
            // hidden album show what the others leave out.
            add(PHAssetCollectionType::smartAlbum, kind.subtype, smartAlbumIdentifier(kind.subtype),
                QCoreApplication::translate("PHPhotoLibrary", kind.title),
                std::move(smartMembers[k]), kind.subtype == Subtype::smartAlbumAllHidden);
        }
        // Stored only when complete, as derived() hands out references to it straight after the
        // once call.
        derived_ = std::move(d);
    });
    return *derived_;
}

const PhotoLibraryState::Collection* PhotoLibraryState::collection(const QString& id) const {
    const Derived& d = derived();
    auto it = d.collectionIndex.constFind(id);
    return it == d.collectionIndex.constEnd() ? nullptr : &d.collections[it.value()];
}

// Tests one record by rule instead of searching the member positions. A hidden asset still counts
// as a member of a user album, although the album's shown assets leave it out.
bool PhotoLibraryState::isMember(const Collection& c, const PhotoRecord& record) const {
    const PHAssetCollectionData& data = c.collection.data();
    switch (data.assetCollectionSubtype) {
        case Subtype::albumRegular: {
            const PhotoUserAlbum* album = userAlbum(data.localIdentifier);
            return album && album->members.contains(record.asset.localIdentifier());
        }
        case Subtype::albumSyncedFaces:
            return data.localizedTitle && record.primary.people.contains(*data.localizedTitle);
        case Subtype::albumCloudShared:
            return data.localizedTitle && record.sharedAlbum == *data.localizedTitle;
        case Subtype::albumMyPhotoStream:
            return content_.myPhotoStream &&
                   content_.myPhotoStream->contains(record.asset.localIdentifier());
        default:
            // Repeats the library test that derived() makes before it fills the smart albums, so a
            // record outside the library is a member of none of them.
            return inLibrary(record) &&
                   smartAlbumContains(data.assetCollectionSubtype, record, content_.nowMs);
    }
}

// Turns positions into assets by filtering first and sorting the survivors. Without a usable sort
// the result keeps the order of the indexes, which is how an album's own order reaches the caller.
QVector<PHAsset> PhotoLibraryState::filterAndSort(const QVector<int>& indexes,
                                                  const PHFetchOptions& options, bool sourceFilter,
                                                  bool hiddenOnly) const {
    // With no source types given, the mask falls back to the user library, but it is applied only
    // if the caller passes sourceFilter. Types named in the options are applied either way.
    const quint32 sources = options.includeAssetSourceTypes ? options.includeAssetSourceTypes
                                                            : PHAssetSourceType::userLibrary;
    auto sortsBy = [](const PHSortDescriptor& sort) {
        return sort.key == QLatin1String("creationDate") ||
               sort.key == QLatin1String("modificationDate");
    };
    // Unsorted, the limit takes the first matches: a key photo's fetch stops
    // at one instead of copying every member first.
    const bool sorted =
        std::any_of(options.sortDescriptors.begin(), options.sortDescriptors.end(), sortsBy);
    // -1 stands for no early stop, since a size never equals it. A sorted fetch needs each match
    // first, because the newest asset may be the last one met.
    const qsizetype limit = !sorted && options.fetchLimit > 0 ? options.fetchLimit : -1;
    QVector<PHAsset> result;
    result.reserve(limit > 0 ? std::min<qsizetype>(limit, indexes.size()) : indexes.size());
    for (int i : indexes) {
        if (result.size() == limit)
            break;
        const PHAsset& asset = content_.records[i].asset;
        if (hiddenOnly ? !asset.isHidden() : (asset.isHidden() && !options.includeHiddenAssets))
            continue;
        if ((sourceFilter || options.includeAssetSourceTypes) && !(asset.sourceType() & sources))
            continue;
        result.push_back(asset);
    }
    // Stable sorts run from the last descriptor to the first, so the first one decides and the
    // later ones settle its ties. For creationDate then modificationDate, assets created at the
    // same instant stay in order of modification.
    for (auto it = options.sortDescriptors.rbegin(); it != options.sortDescriptors.rend(); ++it) {
        const PHSortDescriptor& sort = *it;
        auto key = [&](const PHAsset& a) -> const std::optional<QDateTime>& {
            return sort.key == QLatin1String("modificationDate") ? a.modificationDate()
                                                                 : a.creationDate();
        };
        if (!sortsBy(sort))
            continue;
        std::stable_sort(result.begin(), result.end(), [&](const PHAsset& a, const PHAsset& b) {
            const auto& ka = key(a);
            const auto& kb = key(b);
            // Assets without a date go to the end in either direction, and two of them count as
            // equal, as a valid sort order demands. The test must also come before the dates are
            // dereferenced below.
            if (!ka || !kb)
                return ka.has_value() && !kb.has_value();
            return sort.ascending ? *ka < *kb : *kb < *ka;
        });
    }
    // Cuts a sorted result to its limit; an unsorted one has already stopped there.
    if (options.fetchLimit > 0 && result.size() > options.fetchLimit)
        result.resize(options.fetchLimit);
    return result;
}

void PhotoLibraryState::derive(const PhotoLibraryState* previous) const {
    derived();
    // An unauthorized state answers its fetches before it reaches allAssets(), so preparing
    // results for it would be wasted.
    if (!previous || !content_.authorized)
        return;
    std::vector<PHFetchOptions> used;
    {
        // The options are copied out and the lock released before allAssets() takes this state's
        // own mutex, so the two mutexes are not held together.
        std::lock_guard lock(previous->allAssetsMutex_);
        for (const auto& entry : previous->allAssets_)
            used.push_back(entry.first);
    }
    for (const PHFetchOptions& options : used)
        allAssets(options);
}

QVector<PHAsset> PhotoLibraryState::allAssets(const PHFetchOptions& options) const {
    // The first four different sets of options are kept and none is replaced. A fifth set still
    // gets its right answer but is worked out on each call.
    constexpr std::size_t kept = 4;
    {
        // The lock covers the lookup but not the filtering and sorting below, so a slow fetch does
        // not hold up threads whose result is ready.
        std::lock_guard lock(allAssetsMutex_);
        for (const auto& entry : allAssets_)
            if (entry.first == options)
                return entry.second;
    }
    QVector<int> indexes(content_.records.size());
    std::iota(indexes.begin(), indexes.end(), 0);
    if (!content_.outsideLibrary.isEmpty())
        indexes.removeIf([&](int i) { return !inLibrary(content_.records[i]); });
    QVector<PHAsset> result = filterAndSort(indexes, options, true, false);
    std::lock_guard lock(allAssetsMutex_);
    // Checked again because another thread may have stored the same options in the meantime. Its
    // entry then stays, and this call returns its own equal result.
    const bool known = std::any_of(allAssets_.begin(), allAssets_.end(),
                                   [&](const auto& entry) { return entry.first == options; });
    if (!known && allAssets_.size() < kept)
        allAssets_.emplace_back(options, result);
    return result;
}

PHFetchResult<PHAsset> PhotoLibraryState::fetchAssets(const PHFetchQuery& query) const {
    if (!content_.authorized)
        return PHFetchResult<PHAsset>({}, query);
    QVector<int> indexes;
    bool sourceFilter = false;
    bool hiddenOnly = false;
    switch (query.kind) {
        case PHFetchQuery::Kind::allAssets:
            return PHFetchResult<PHAsset>(allAssets(query.options), query);
        case PHFetchQuery::Kind::assetsInCollection:
        case PHFetchQuery::Kind::keyAssetsInCollection:
            // An unknown collection leaves the indexes empty, so the fetch gives an empty result
            // and no error.
            if (const Collection* c = collection(query.collectionIdentifier)) {
                hiddenOnly = c->collection.assetCollectionSubtype() == Subtype::smartAlbumAllHidden;
                const PHFetchOptions& o = query.options;
                // With no source types, sort or limit, the list prepared in derived() is already
                // the answer and is shared instead of filtered again. Asking for hidden assets
                // rules this out except in the hidden album, whose list holds just those.
                if (o.includeAssetSourceTypes == PHAssetSourceType::none &&
                    o.sortDescriptors.empty() && o.fetchLimit == 0 &&
                    (hiddenOnly || !o.includeHiddenAssets))
                    return PHFetchResult<PHAsset>(c->shownAssets, query);
                indexes = c->members;
            }
            break;
        case PHFetchQuery::Kind::assetsWithIdentifiers:
            // The result follows the order of the request. Unknown identifiers are skipped, one
            // given twice appears twice, and hidden assets still need includeHiddenAssets to come
            // through.
            for (const QString& id : query.identifiers) {
                auto it = indexById_.constFind(id);
                if (it != indexById_.constEnd())
                    indexes.push_back(it.value());
            }
            break;
        default:
            break;
    }
    PHFetchOptions options = query.options;
    if (hiddenOnly)
        options.includeHiddenAssets = true;
    return PHFetchResult<PHAsset>(filterAndSort(indexes, options, sourceFilter, hiddenOnly), query);
}

PHFetchResult<PHAssetCollection> PhotoLibraryState::fetchCollections(
    const PHFetchQuery& query) const {
    if (!content_.authorized)
        return PHFetchResult<PHAssetCollection>({}, query);
    const Derived& d = derived();
    QVector<PHAssetCollection> result;
    switch (query.kind) {
        case PHFetchQuery::Kind::collectionsOfType:
            // The subtype any matches each album of the type; other values must match exactly. The
            // derived order is kept unless a title sort follows.
            for (const Collection& c : d.collections) {
                if (c.collection.assetCollectionType() != query.collectionType)
                    continue;
                if (query.collectionSubtype != Subtype::any &&
                    c.collection.assetCollectionSubtype() != query.collectionSubtype)
                    continue;
                result.push_back(c.collection);
            }
            break;
        case PHFetchQuery::Kind::collectionsContainingAsset:
            // An unknown asset gives no collections. The type must match, but the query's subtype
            // is not looked at here.
            if (const PhotoRecord* r = record(query.assetIdentifier)) {
                for (const Collection& c : d.collections)
                    if (c.collection.assetCollectionType() == query.collectionType &&
                        isMember(c, *r))
                        result.push_back(c.collection);
            }
            break;
        case PHFetchQuery::Kind::collectionsWithIdentifiers:
            for (const QString& id : query.identifiers)
                if (const Collection* c = collection(id))
                    result.push_back(c->collection);
            break;
        default:
            break;
    }
    for (const PHSortDescriptor& sort : query.options.sortDescriptors) {
        if (sort.key != QLatin1String("localizedTitle"))
            continue;
        std::stable_sort(result.begin(), result.end(), [&](const auto& a, const auto& b) {
            // An untitled collection sorts as if its title were empty, so it comes first in
            // ascending order. QString's < compares character codes, not by language, so "Zoo"
            // comes before "apple".
            const QString ta = a.localizedTitle().value_or(QString());
            const QString tb = b.localizedTitle().value_or(QString());
            return sort.ascending ? ta < tb : tb < ta;
        });
        // Only the first title descriptor counts. Going on would let a later one with the opposite
        // direction undo this order.
        break;
    }
    // The limit is applied after the sort, so it keeps the first titles and not the first
    // collections built.
    if (query.options.fetchLimit > 0 && result.size() > query.options.fetchLimit)
        result.resize(query.options.fetchLimit);
    return PHFetchResult<PHAssetCollection>(std::move(result), query);
}

}  // namespace vorla
