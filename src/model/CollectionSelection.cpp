#include "model/CollectionSelection.h"

#include "model/Settings.h"

#include <atomic>

namespace vorla {

namespace {

std::atomic<bool> forceChanged{false};
// True until the filter's first header refresh says otherwise: the map shows
// a selection from the start, and the screens' go-to-map buttons must not be
// disabled before the filter was ever opened.
std::atomic<bool> hasSelected{true};

}  // namespace

CollectionType collectionTypeFromRawValue(long long rawValue) {
    return rawValue >= 0 && rawValue <= 2 ? static_cast<CollectionType>(rawValue)
                                          : CollectionType::years;
}

namespace CollectionSelection {

CollectionType selectedCollectionType() {
    return collectionTypeFromRawValue(Settings::selectedCollectionType.value());
}
void setSelectedCollectionType(CollectionType type) {
    Settings::selectedCollectionType.set(static_cast<long long>(type));
}
void storeSelectedCollectionType(CollectionType type) {
    Settings::selectedCollectionType.store(static_cast<long long>(type));
}
bool forceSelectionChanged() {
    return forceChanged.load();
}
void setForceSelectionChanged(bool force) {
    forceChanged.store(force);
}
bool hasSelectedCollections() {
    return hasSelected.load();
}
void setHasSelectedCollections(bool has) {
    hasSelected.store(has);
}

}  // namespace CollectionSelection
}  // namespace vorla
