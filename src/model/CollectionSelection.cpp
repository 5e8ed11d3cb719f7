#include "model/CollectionSelection.h"

#include <atomic>

namespace vorla {

namespace {

std::atomic<CollectionType> selectedType{CollectionType::years};
std::atomic<bool> forceChanged{false};
std::atomic<bool> hasSelected{false};

}  // namespace

CollectionType collectionTypeFromRawValue(long long rawValue) {
    return rawValue >= 0 && rawValue <= 2 ? static_cast<CollectionType>(rawValue)
                                          : CollectionType::years;
}

namespace CollectionSelection {

CollectionType selectedCollectionType() {
    return selectedType.load();
}
void setSelectedCollectionType(CollectionType type) {
    selectedType.store(type);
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
