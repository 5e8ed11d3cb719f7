#pragma once
// The filter's lists of one moment: the years; the smart albums, search
// collections, shared albums and own albums; the people albums. They hold the
// shared records themselves, so switching a listed item switches what the map
// reads. Rebuilt whole from a FilterRecords value:
// - people albums (subtype 4) by title in the plain order; shared albums
//   (subtype 101) and own albums (every other non-smart album) by title in the
//   localized standard order (byName), or by the key photo's creation date
//   (undated last oldest-first, first newest-first), own albums with
//   usePrefixSort by their title's date prefix first; smart albums by their
//   rank, else their title; only the camera roll, those with a recorded key
//   photo and, while local favourites exist, the favourites are listed;
// - years by year, newest first unless byDateIncreasing; search collections
//   "Recently Searched" first, others by title.
// Every list is sorted with stableMergeSort, since the smart albums'
// comparison is no consistent order. Main thread only.

#include "model/CollectionSelection.h"
#include "model/FilterSettings.h"
#include "model/ImageSelectionStorage.h"

#include <QString>

#include <memory>
#include <vector>

namespace vorla {

class AppDelegate;
class CollectionInfo;
class SmartCollectionInfo;
class YearInfo;

// The records the lists and the change detection are made of.
struct FilterRecords {
    CollectionInfoDictionary collectionInfos;
    SmartCollectionInfoDictionary smartCollectionInfos;
    YearInfoDictionary yearInfos;
    QString cameraRollLocalIdentifier;
    bool hasLocalFavorites = false;

    static FilterRecords fromDelegate(const AppDelegate& delegate);
};

// The selection state of one collection type's lists.
enum class SelectionState { empty = 0, none = 1, some = 2, all = 3 };

using CollectionInfoList = std::vector<std::shared_ptr<CollectionInfo>>;
using SmartCollectionInfoList = std::vector<std::shared_ptr<SmartCollectionInfo>>;
using YearInfoList = std::vector<std::shared_ptr<YearInfo>>;

// The rank of a smart album's subtype (camera roll 0, favourites 1, ...,
// recently added 15); -1 for a subtype without a rank.
int smartAlbumRank(long long subtype);

class FilterLists {
  public:
    void rebuild(const FilterRecords& records, FilterSortType sortType, bool usePrefixSort);

    const CollectionInfoList& sortedAlbumInfos() const { return albums_; }
    const CollectionInfoList& sortedSharedAlbumInfos() const { return sharedAlbums_; }
    const CollectionInfoList& sortedSmartAlbumInfos() const { return smartAlbums_; }
    const SmartCollectionInfoList& sortedSmartCollectionInfos() const { return smartCollections_; }
    const CollectionInfoList& sortedFacesInfos() const { return faces_; }
    const YearInfoList& sortedYearInfos() const { return years_; }
    // What the lists were last built with (byDateDecreasing and false
    // before the first build).
    FilterSortType currentSortType() const { return sortType_; }
    bool currentUsePrefixSort() const { return usePrefixSort_; }
    bool hasPeople() const { return !faces_.empty(); }

    // From every list of the type, never a search result.
    SelectionState selectionState(CollectionType type) const;
    // Every listed item of the type; records the lists leave out keep their
    // flag.
    void setAllEnabled(CollectionType type, bool enabled) const;

    // The search: the items of the type's lists whose title, lower-cased,
    // contains `text` lower-cased (a literal substring: no trimming, no
    // pattern); years by their decimal digits (year 0 as "0"), search
    // collections by their shown title. The other types' lists are empty; the
    // order is kept.
    FilterLists filtered(CollectionType type, const QString& text) const;
    // Every item of the type's lists but the shared albums is enabled (true
    // for empty lists): what the search's add button asks.
    bool allEnabledButShared(CollectionType type) const;
    // Enables every item of the type's lists but the shared albums, which
    // keep their flag; switches nothing off.
    void enableAllButShared(CollectionType type) const;

    // Drops the first occurrence of the record (the same object) from the
    // own albums; false when it is not there.
    bool removeAlbum(const std::shared_ptr<CollectionInfo>& record);

  private:
    // Adds the rows of `type`'s lists to `items` and the ticked ones to
    // `enabled`; `withShared` counts the shared albums among the albums.
    void countEnabled(CollectionType type, bool withShared, std::size_t& items,
                      std::size_t& enabled) const;
    CollectionInfoList albums_;
    CollectionInfoList sharedAlbums_;
    CollectionInfoList smartAlbums_;
    SmartCollectionInfoList smartCollections_;
    CollectionInfoList faces_;
    YearInfoList years_;
    FilterSortType sortType_ = FilterSortType::byDateDecreasing;
    bool usePrefixSort_ = false;
};

}  // namespace vorla
