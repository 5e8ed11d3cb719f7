#pragma once
// Whether the selection changed while the filter was open: a snapshot of
// every record's isEnabled flag and of the collection type, and the
// comparison of the current type's records with it.
//
// - take: whether everything was selected, the type, every album, people
//   and smart-album flag (under the dictionary key) and every year's; the
//   search collections' entries are added to, never emptied, so a search
//   collection made again is compared with the entry of the earlier one.
// - hasChanged: everything selected then and now is no change; otherwise
//   the records of the current type (years; albums: every non-people album
//   then the search collections; people) are compared, a record without an
//   entry counting as changed and entries of records gone not looked at;
//   with no record changed, a changed type is a change. On a change the
//   store's sorted map is dropped (it no longer fits the selection).
// The forced flag and a missing delegate or map screen are the caller's.
// Main thread only.

#include "model/CollectionSelection.h"

#include <QHash>
#include <QString>

namespace vorla {

struct FilterRecords;
class ImageInfoStorage;

class FilterSelectionTracker {
  public:
    // The type the snapshot holds until the first one is taken.
    explicit FilterSelectionTracker(CollectionType initialType = CollectionType::years)
        : type_(initialType) {}

    void take(const FilterRecords& records, bool selectedAll, CollectionType type);
    // `store` may be null (nothing to drop).
    bool hasChanged(const FilterRecords& records, bool selectedAllNow, CollectionType type,
                    ImageInfoStorage* store) const;

    bool originalIsAllSelected() const { return allSelected_; }
    CollectionType originalSelectedCollectionType() const { return type_; }
    const QHash<long long, bool>& originalEnabledSmartCollections() const {
        return smartCollections_;
    }
    const QHash<long long, bool>& originalEnabledYears() const { return years_; }

  private:
    bool differs(const FilterRecords& records, CollectionType type) const;

    bool allSelected_ = false;
    CollectionType type_;
    QHash<QString, bool> collections_;
    QHash<long long, bool> smartCollections_;
    QHash<long long, bool> years_;
};

}  // namespace vorla
