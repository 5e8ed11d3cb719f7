#pragma once
// Application-wide selection values shared by the map, the filter, the
// archive files and the delegate. Safe from any thread.
// - selectedCollectionType: which kind of collection the map and the filter
//   work with (initially years). The map screen's settings load it from
//   "selectedCollectionType"; the filter assigns it with that key; loading
//   "selection.archive" assigns it without writing the key.
// - forceSelectionChanged: while set, the filter reports a selection change
//   without comparing (set by the grid's search).
// - hasSelectedCollections: kept current by the filter's header refresh.

namespace vorla {

enum class CollectionType : long long { years = 0, albums = 1, faces = 2 };

// The type of a raw value; years for anything outside 0 to 2.
CollectionType collectionTypeFromRawValue(long long rawValue);

namespace CollectionSelection {

CollectionType selectedCollectionType();
void setSelectedCollectionType(CollectionType type);
bool forceSelectionChanged();
void setForceSelectionChanged(bool force);
bool hasSelectedCollections();
void setHasSelectedCollections(bool has);

}  // namespace CollectionSelection
}  // namespace vorla
