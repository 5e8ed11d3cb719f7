/*
 * Remembers the ticks and the collection type at one moment and later tells whether the current
 * ones differ. The view controller calls take when the screen loads and hasChanged when it
 * disappears. The snapshot holds plain flags instead of records, since the records are shared and
 * switched in place, so a kept pointer would always agree with itself. Reading the answer can also
 * drop the store's sorted map, so hasChanged is more than a query.
 */
#include "filter/FilterSelectionTracker.h"

#include "filter/FilterLists.h"
#include "model/CollectionInfo.h"
#include "model/ImageInfoStorage.h"
#include "model/SmartCollectionInfo.h"
#include "model/YearInfo.h"

namespace vorla {

namespace {

template <class Key>
bool entryDiffers(const QHash<Key, bool>& snapshot, const Key& key, bool enabled) {
    // A missing key differs even from a record that is off: an album added since the snapshot with
    // isEnabled false still counts as a change.
    const auto it = snapshot.constFind(key);
    return it == snapshot.cend() || it.value() != enabled;
}

}  // namespace

void FilterSelectionTracker::take(const FilterRecords& records, bool selectedAll,
                                  CollectionType type) {
    allSelected_ = selectedAll;
    type_ = type;
    collections_.clear();
    for (auto it = records.collectionInfos.cbegin(); it != records.collectionInfos.cend(); ++it)
        if (it.value())
            collections_.insert(it.key(), it.value()->isEnabled());
    years_.clear();
    for (const auto& year : records.yearInfos)
        if (year)
            years_.insert(year->year(), year->isEnabled());
    // Inserting under an existing type overwrites its flag, so collections present now get fresh
    // entries.
    for (const auto& collection : records.smartCollectionInfos)
        if (collection)
            smartCollections_.insert(qint64(collection->type()), collection->isEnabled());
}

bool FilterSelectionTracker::differs(const FilterRecords& records, CollectionType type) const {
    switch (type) {
        case CollectionType::years:
            for (const auto& year : records.yearInfos)
                if (year && entryDiffers(years_, year->year(), year->isEnabled()))
                    return true;
            return false;
        case CollectionType::albums:
        case CollectionType::faces: {
            // One dictionary holds people and other albums alike, so this flag picks the half to
            // compare: a switched person is no difference while the albums are the current type,
            // and the other way round.
            const bool people = type == CollectionType::faces;
            for (auto it = records.collectionInfos.cbegin(); it != records.collectionInfos.cend();
                 ++it) {
                const auto& record = it.value();
                if (record && record->isFaceAlbum() == people &&
                    entryDiffers(collections_, it.key(), record->isEnabled()))
                    return true;
            }
            if (people)
                return false;
            for (const auto& collection : records.smartCollectionInfos)
                if (collection && entryDiffers(smartCollections_, qint64(collection->type()),
                                               collection->isEnabled()))
                    return true;
            return false;
        }
    }
    return false;
}

bool FilterSelectionTracker::hasChanged(const FilterRecords& records, bool selectedAllNow,
                                        CollectionType type, ImageInfoStorage* store) const {
    // Everything selected then and now shows the same map whatever the type.
    if (allSelected_ && selectedAllNow)
        return false;
    // Either reason is enough: going from years to albums without touching a tick is a change,
    // because another set of records now decides what is shown.
    const bool changed = differs(records, type) || type != type_;
    if (changed && store)
        store->setSortedMap(nullptr);
    return changed;
}

}  // namespace vorla
