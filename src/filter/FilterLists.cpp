/*
 * Sorts the photo library's collections, years and smart collections into the lists the filter
 * table shows, and counts or switches their enabled flags. rebuild() drops null records, assigns
 * each remaining one to a list and sorts the lists; filtered() copies the matching entries into a
 * new object without sorting again. The lists hold shared pointers, so a filtered object and its
 * source refer to the same records, and enabling one through either is seen in both. That is also
 * why the const methods can change flags: they alter the records, not the lists.
 */
#include "filter/FilterLists.h"

#include "model/AppDelegate.h"
#include "model/CollectionInfo.h"
#include "model/LocalFavorites.h"
#include "model/SmartCollectionInfo.h"
#include "model/StableMergeSort.h"
#include "model/TextOrder.h"
#include "model/YearInfo.h"
#include "platform/system/LocalizedCompare.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace vorla {

namespace {

using Subtype = PHAssetCollectionSubtype;

// Sorting moves these entries; what the comparisons read is taken from the
// records once, since every record getter copies under a lock.
struct AlbumEntry {
    std::shared_ptr<CollectionInfo> record;
    QString title;
    std::optional<QDateTime> keyDate;
    // Filled only for the title prefix sort, and then only where the record's title yields a date.
    std::optional<QString> titleDate;
    // Empty unless entriesOf was asked for title keys, or for title dates and found none.
    // Comparisons that dereference it depend on that.
    std::optional<LocalizedSortKey> key;
};

QString titleOf(const CollectionInfo& record) {
    return record.asset().localizedTitle().value_or(QString());
}

// An album without a key asset gives no date and so sorts as undated.
std::optional<QDateTime> keyAssetDate(const CollectionInfo& record) {
    const std::optional<PHAsset> key = record.keyAsset();
    if (!key)
        return std::nullopt;
    return key->creationDate();
}

// Dated oldest first, undated after them.
bool keyDatesIncreasing(const AlbumEntry& a, const AlbumEntry& b) {
    return compareCreationDates(a.keyDate, b.keyDate);
}

// Undated first, then dated newest first.
bool keyDatesDecreasing(const AlbumEntry& a, const AlbumEntry& b) {
    if (!a.keyDate || !b.keyDate)
        return !a.keyDate && b.keyDate;
    return compareCreationDates(b.keyDate, a.keyDate);
}

// Needs entries built with titleKeys set, since it dereferences both keys without a check.
bool localizedLess(const AlbumEntry& a, const AlbumEntry& b) {
    return *a.key < *b.key;
}

std::vector<AlbumEntry> entriesOf(const CollectionInfoList& list, bool titleKeys, bool titleDates) {
    std::vector<AlbumEntry> entries;
    entries.reserve(list.size());
    for (const auto& record : list) {
        AlbumEntry entry;
        entry.record = record;
        entry.title = titleOf(*record);
        entry.keyDate = keyAssetDate(*record);
        // titleDates wins over titleKeys. A sort key is made only for undated titles here, because
        // dated ones are compared by their date text.
        if (titleDates) {
            entry.titleDate = record->titleDate();
            // Undated titles fall back to the localized order of the
            // record's own title.
            if (!entry.titleDate)
                entry.key.emplace(record->title().value_or(QString()));
        } else if (titleKeys) {
            entry.key.emplace(entry.title);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Moves the records out, so the entries are spent afterwards.
CollectionInfoList recordsOf(std::vector<AlbumEntry>&& entries) {
    CollectionInfoList list;
    list.reserve(entries.size());
    for (AlbumEntry& entry : entries)
        list.push_back(std::move(entry.record));
    return list;
}

// Uses one of three orders: localized title, date text found in the title, or the key asset's
// creation date. The prefix flag has no effect when sorting by name. For the date orders, a sort
// type other than byDateIncreasing counts as decreasing.
void sortAlbums(CollectionInfoList& list, FilterSortType sortType, bool prefix) {
    if (sortType == FilterSortType::byName) {
        auto entries = entriesOf(list, true, false);
        stableMergeSort(entries, localizedLess);
        list = recordsOf(std::move(entries));
        return;
    }
    const bool increasing = sortType == FilterSortType::byDateIncreasing;
    if (prefix) {
        auto entries = entriesOf(list, false, true);
        stableMergeSort(entries, [increasing](const AlbumEntry& a, const AlbumEntry& b) {
            if (a.titleDate && b.titleDate) {
                // The dates are compared as text; the direction is applied to the result, so equal
                // dates give false both ways and keep their earlier order.
                const int order = plainCompare(*a.titleDate, *b.titleDate);
                return increasing ? order < 0 : order > 0;
            }
            // Exactly one side is dated here, and it goes first in both directions.
            if (a.titleDate || b.titleDate)
                return bool(a.titleDate);
            // Both titles are undated at this point, so entriesOf has set both keys. The localized
            // order does not turn round for decreasing dates.
            return *a.key < *b.key;
        });
        list = recordsOf(std::move(entries));
        return;
    }
    auto entries = entriesOf(list, false, false);
    stableMergeSort(entries, increasing ? keyDatesIncreasing : keyDatesDecreasing);
    list = recordsOf(std::move(entries));
}

void sortSmartAlbums(CollectionInfoList& list) {
    struct Entry {
        std::shared_ptr<CollectionInfo> record;
        int rank;
        QString title;
    };
    // Rank and title are read once for each record before sorting, so the comparison does not go
    // back to the records.
    std::vector<Entry> entries;
    entries.reserve(list.size());
    for (const auto& record : list) {
        const PHAssetCollection asset = record->asset();
        entries.push_back({record, smartAlbumRank(qint64(asset.assetCollectionSubtype())),
                           asset.localizedTitle().value_or(QString())});
    }
    // Ranked against ranked by rank, anything else by title: no consistent
    // order when both kinds are mixed, which the merge sort survives.
    stableMergeSort(entries, [](const Entry& a, const Entry& b) {
        // Mixing the two rules can form a circle. Take ranked \"Z\" (0), ranked \"A\" (1) and
        // unranked \"M\": Z precedes A by rank, A precedes M by title, and M precedes Z by title.
        // std::sort requires a consistent order, so it cannot replace the merge sort here.
        if (a.rank >= 0 && b.rank >= 0)
            return a.rank < b.rank;
        return plainLess(a.title, b.title);
    });
    list.clear();
    for (Entry& entry : entries)
        list.push_back(std::move(entry.record));
}

void sortFaces(CollectionInfoList& list) {
    struct Entry {
        std::shared_ptr<CollectionInfo> record;
        QString title;
    };
    std::vector<Entry> entries;
    entries.reserve(list.size());
    for (const auto& record : list)
        entries.push_back({record, titleOf(*record)});
    // Faces with equal titles keep the order in which rebuild() met them.
    stableMergeSort(entries,
                    [](const Entry& a, const Entry& b) { return plainLess(a.title, b.title); });
    list.clear();
    for (Entry& entry : entries)
        list.push_back(std::move(entry.record));
}

// "Recently Searched" has rank 0, the temporary search none.
int smartCollectionRank(SmartCollectionType type) {
    return type == SmartCollectionType::lastSimilaritySearchResult ? 0 : -1;
}

template <class List>
void countFlags(const List& list, std::size_t& items, std::size_t& enabled) {
    // Adds to both counters instead of setting them, so several lists can be summed; the caller
    // starts them at zero.
    items += list.size();
    for (const auto& record : list)
        enabled += record->isEnabled() ? 1 : 0;
}

template <class List>
void setFlags(const List& list, bool value) {
    for (const auto& record : list)
        record->setEnabled(value);
}

}  // namespace

// The rank is the position in the table: the user library gets 0, favorites 1 and recently added
// 15. A subtype that is not listed gets -1, which sends its comparisons to the title order.
int smartAlbumRank(long long subtype) {
    static constexpr std::array<Subtype, 16> ranked = {
        Subtype::smartAlbumUserLibrary,   Subtype::smartAlbumFavorites,
        Subtype::smartAlbumVideos,        Subtype::smartAlbumTimelapses,
        Subtype::smartAlbumSlomoVideos,   Subtype::smartAlbumSelfPortraits,
        Subtype::smartAlbumLivePhotos,    Subtype::smartAlbumAnimated,
        Subtype::smartAlbumLongExposures, Subtype::smartAlbumDepthEffect,
        Subtype::smartAlbumPanoramas,     Subtype::smartAlbumBursts,
        Subtype::smartAlbumScreenshots,   Subtype::smartAlbumGeneric,
        Subtype::smartAlbumAllHidden,     Subtype::smartAlbumRecentlyAdded,
    };
    for (std::size_t i = 0; i < ranked.size(); ++i)
        if (qint64(ranked[i]) == subtype)
            return int(i);
    return -1;
}

FilterRecords FilterRecords::fromDelegate(const AppDelegate& delegate) {
    FilterRecords records;
    records.collectionInfos = delegate.collectionInfos.get();
    records.smartCollectionInfos = delegate.smartCollectionInfos.get();
    records.yearInfos = delegate.yearInfos.get();
    records.cameraRollLocalIdentifier = delegate.cameraRollLocalIdentifier.get();
    // Any local favorite is enough; rebuild() uses this to keep the favorites album in the list.
    records.hasLocalFavorites = !LocalFavorites::snapshot().isEmpty();
    return records;
}

// Starts from empty lists, so it can be called again with new records or another sort type. The
// stored sort settings are handed on to filtered results.
void FilterLists::rebuild(const FilterRecords& records, FilterSortType sortType,
                          bool usePrefixSort) {
    sortType_ = sortType;
    usePrefixSort_ = usePrefixSort;
    albums_.clear();
    sharedAlbums_.clear();
    smartAlbums_.clear();
    smartCollections_.clear();
    faces_.clear();
    years_.clear();

    for (auto it = records.collectionInfos.cbegin(); it != records.collectionInfos.cend(); ++it) {
        const std::shared_ptr<CollectionInfo>& record = it.value();
        if (!record)
            continue;
        const PHAssetCollection asset = record->asset();
        const Subtype subtype = asset.assetCollectionSubtype();
        // The order of these tests matters: a face album goes to the faces whatever its subtype,
        // and a shared album is taken out before the general test for ordinary albums. A smart
        // album is kept if it is the camera roll, has a key asset modification date, or is the
        // favorites album while local favorites exist. Other smart albums land in no list, so they
        // are neither counted nor switched.
        if (record->isFaceAlbum())
            faces_.push_back(record);
        else if (subtype == Subtype::albumCloudShared)
            sharedAlbums_.push_back(record);
        else if (asset.assetCollectionType() != PHAssetCollectionType::smartAlbum)
            albums_.push_back(record);
        else if (asset.localIdentifier() == records.cameraRollLocalIdentifier ||
                 record->keyAssetModificationDate() ||
                 (subtype == Subtype::smartAlbumFavorites && records.hasLocalFavorites))
            smartAlbums_.push_back(record);
    }
    sortFaces(faces_);
    sortSmartAlbums(smartAlbums_);
    sortAlbums(albums_, sortType, usePrefixSort);
    // Shared albums never sort by a title prefix.
    sortAlbums(sharedAlbums_, sortType, false);

    // Null entries are left out because the comparison and the later loops dereference every year.
    for (const auto& year : records.yearInfos)
        if (year)
            years_.push_back(year);
    // Years have no name order of their own: sorting by name gives newest first, just like
    // decreasing dates.
    const bool increasing = sortType == FilterSortType::byDateIncreasing;
    stableMergeSort(years_, [increasing](const auto& a, const auto& b) {
        return increasing ? a->year() < b->year() : a->year() > b->year();
    });

    for (const auto& collection : records.smartCollectionInfos)
        if (collection)
            smartCollections_.push_back(collection);
    stableMergeSort(smartCollections_, [](const auto& a, const auto& b) {
        const int rankA = smartCollectionRank(a->type());
        const int rankB = smartCollectionRank(b->type());
        // Only entries of the ranked type reach this return, and since they share rank 0 they
        // count as equal and keep their order. Other pairs go by title.
        if (rankA >= 0 && rankB >= 0)
            return rankA < rankB;
        return plainLess(a->title(), b->title());
    });
}

// The counters are added to, not reset. withShared decides whether shared albums take part; it
// matters for the albums type only.
void FilterLists::countEnabled(CollectionType type, bool withShared, std::size_t& items,
                               std::size_t& enabled) const {
    switch (type) {
        case CollectionType::years:
            countFlags(years_, items, enabled);
            break;
        case CollectionType::albums:
            countFlags(albums_, items, enabled);
            if (withShared)
                countFlags(sharedAlbums_, items, enabled);
            countFlags(smartAlbums_, items, enabled);
            countFlags(smartCollections_, items, enabled);
            break;
        case CollectionType::faces:
            countFlags(faces_, items, enabled);
            break;
    }
}

SelectionState FilterLists::selectionState(CollectionType type) const {
    std::size_t items = 0;
    std::size_t enabled = 0;
    countEnabled(type, true, items, enabled);
    // Has to come before the next test, since with no items 0 == 0 would report all. With 5 items,
    // 0 enabled gives none, 3 gives some and 5 gives all.
    if (items == 0)
        return SelectionState::empty;
    if (enabled == items)
        return SelectionState::all;
    return enabled == 0 ? SelectionState::none : SelectionState::some;
}

// Shared albums are included here, unlike in enableAllButShared, so this covers the same records
// that selectionState counts.
void FilterLists::setAllEnabled(CollectionType type, bool enabled) const {
    switch (type) {
        case CollectionType::years:
            setFlags(years_, enabled);
            break;
        case CollectionType::albums:
            setFlags(albums_, enabled);
            setFlags(sharedAlbums_, enabled);
            setFlags(smartAlbums_, enabled);
            setFlags(smartCollections_, enabled);
            break;
        case CollectionType::faces:
            setFlags(faces_, enabled);
            break;
    }
}

// Looks for the same record object, not an equal title, and searches the ordinary albums alone.
// The others keep their order, so no new sort is needed; false means the record was not in that
// list.
bool FilterLists::removeAlbum(const std::shared_ptr<CollectionInfo>& record) {
    const auto it = std::find(albums_.begin(), albums_.end(), record);
    if (it == albums_.end())
        return false;
    albums_.erase(it);
    return true;
}

// Fills only the lists of the given type and leaves the rest empty, so the result has to be asked
// about that same type. Matches keep the sorted order of the source. An empty text is contained in
// every title and therefore matches everything.
FilterLists FilterLists::filtered(CollectionType type, const QString& text) const {
    const QString query = text.toLower();
    FilterLists result;
    result.sortType_ = sortType_;
    result.usePrefixSort_ = usePrefixSort_;
    const auto matching = [&query](const CollectionInfoList& list, CollectionInfoList& into) {
        for (const auto& record : list)
            if (titleOf(*record).toLower().contains(query))
                into.push_back(record);
    };
    switch (type) {
        case CollectionType::years:
            for (const auto& year : years_)
                if (QString::number(year->year()).contains(query))
                    result.years_.push_back(year);
            break;
        case CollectionType::albums:
            matching(albums_, result.albums_);
            matching(sharedAlbums_, result.sharedAlbums_);
            matching(smartAlbums_, result.smartAlbums_);
            for (const auto& collection : smartCollections_)
                if (collection->title().toLower().contains(query))
                    result.smartCollections_.push_back(collection);
            break;
        case CollectionType::faces:
            matching(faces_, result.faces_);
            break;
    }
    return result;
}

// With no items it returns true, because 0 == 0. An album search that finds nothing but shared
// albums therefore also counts as fully enabled.
bool FilterLists::allEnabledButShared(CollectionType type) const {
    std::size_t items = 0;
    std::size_t enabled = 0;
    countEnabled(type, false, items, enabled);
    return enabled == items;
}

// Leaves the shared albums' flags as they are instead of turning them off. Afterwards
// allEnabledButShared holds for this type, while selectionState can still report some if a shared
// album is off.
void FilterLists::enableAllButShared(CollectionType type) const {
    switch (type) {
        case CollectionType::years:
            setFlags(years_, true);
            break;
        case CollectionType::albums:
            setFlags(albums_, true);
            setFlags(smartAlbums_, true);
            setFlags(smartCollections_, true);
            break;
        case CollectionType::faces:
            setFlags(faces_, true);
            break;
    }
}

}  // namespace vorla
