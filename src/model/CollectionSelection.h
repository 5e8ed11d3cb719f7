#pragma once
// Application-wide selection values shared by the map, the filter, the
// archive files and the delegate. Safe from any thread.
// - selectedCollectionType: which kind of collection the map and the filter
//   work with. Read once from "selectedCollectionType" on first use (absent
//   or outside 0 to 2: years); an assignment made before that read (loading
//   "selection.archive" assigns it without writing the key) counts as the
//   first use, and the key is not read afterwards. The filter stores it with
//   its key (storeSelectedCollectionType).
// - forceSelectionChanged: while set, the filter reports a selection change
//   without comparing (set by the grid's search).
// - hasSelectedCollections: true at start; kept current by the filter's
//   header refresh.
// - selectedCollections: the one rule for which collections count as
//   selected, used by the map's rebuild and by the library's change analysis.

#include "model/ImageSelectionStorage.h"

#include <memory>
#include <vector>

namespace vorla {

enum class CollectionType : long long { years = 0, albums = 1, faces = 2 };

// The type of a raw value; years for anything outside 0 to 2.
CollectionType collectionTypeFromRawValue(long long rawValue);

// The collections that count as selected for a collection type, and whether
// all of the type are: for years the enabled years, all when every year is
// enabled; for albums the enabled albums other than face albums and the
// enabled search collections, all when every album other than the face
// albums is enabled (the search collections take part without deciding it);
// for faces the enabled face albums, never all. Empty dictionaries count as
// all for years and albums. In the dictionaries' order.
struct SelectedCollections {
    std::vector<std::shared_ptr<YearInfo>> years;
    std::vector<std::shared_ptr<CollectionInfo>> albums;
    std::vector<std::shared_ptr<SmartCollectionInfo>> searches;
    bool all = false;
};
SelectedCollections selectedCollections(CollectionType type, const YearInfoDictionary& years,
                                        const CollectionInfoDictionary& albums,
                                        const SmartCollectionInfoDictionary& searches);

namespace CollectionSelection {

CollectionType selectedCollectionType();
void setSelectedCollectionType(CollectionType type);
// Writes the key and assigns the value.
void storeSelectedCollectionType(CollectionType type);
bool forceSelectionChanged();
void setForceSelectionChanged(bool force);
bool hasSelectedCollections();
void setHasSelectedCollections(bool has);

}  // namespace CollectionSelection
}  // namespace vorla
