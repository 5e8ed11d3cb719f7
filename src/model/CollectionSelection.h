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
// - hasSelectedCollections: true at start, then kept current by the filter's
//   header refresh.

namespace vorla {

enum class CollectionType : long long { years = 0, albums = 1, faces = 2 };

// The type of a raw value; years for anything outside 0 to 2.
CollectionType collectionTypeFromRawValue(long long rawValue);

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
