/*
 * Works out which collections count as selected for a type, and holds the selection state shared
 * across the program. The type lives in Settings, while the two flags are separate atomics in
 * memory, so a reader of both may see one changed before the other.
 */
#include "model/CollectionSelection.h"

#include "model/Settings.h"

#include <atomic>

namespace vorla {

namespace {

std::atomic<bool> forceChanged{false};
// True until a filter header finds nothing selected: before the filter has
// been opened, the map shows what it shows, and the screens that go to it
// must not be locked out.
std::atomic<bool> hasSelected{true};

}  // namespace

CollectionType collectionTypeFromRawValue(long long rawValue) {
    // The range is tested before the cast, so a stray stored number such as 7 becomes years and
    // the switch below meets only named types.
    return rawValue >= 0 && rawValue <= 2 ? static_cast<CollectionType>(rawValue)
                                          : CollectionType::years;
}

SelectedCollections selectedCollections(CollectionType type, const YearInfoDictionary& years,
                                        const CollectionInfoDictionary& albums,
                                        const SmartCollectionInfoDictionary& searches) {
    // The lists share the records with the dictionaries: a later setEnabled shows in a listed
    // record, but the lists and `all` stay as computed. Records are used without a null test, so
    // the dictionaries must hold none.
    SelectedCollections selected;
    switch (type) {
        case CollectionType::years:
            // Starts true and one disabled year clears it: with 2021 enabled and 2022 disabled,
            // the list holds 2021 and `all` is false.
            selected.all = true;
            for (const std::shared_ptr<YearInfo>& year : years) {
                if (year->isEnabled())
                    selected.years.push_back(year);
                else
                    selected.all = false;
            }
            break;
        case CollectionType::albums:
            selected.all = true;
            for (const std::shared_ptr<CollectionInfo>& album : albums) {
                // Skipped before the enabled test, so that a disabled face album cannot clear
                // `all`.
                if (album->isFaceAlbum())
                    continue;
                if (album->isEnabled())
                    selected.albums.push_back(album);
                else
                    selected.all = false;
            }
            for (const std::shared_ptr<SmartCollectionInfo>& search : searches) {
                // No else branch here: with every ordinary album enabled and one search disabled,
                // `all` remains true.
                if (search->isEnabled())
                    selected.searches.push_back(search);
            }
            break;
        // `all` keeps its initial false, even when every face album is enabled.
        case CollectionType::faces:
            for (const std::shared_ptr<CollectionInfo>& album : albums) {
                if (album->isFaceAlbum() && album->isEnabled())
                    selected.albums.push_back(album);
            }
            break;
    }
    return selected;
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
