#pragma once
// What one library change did to one fetch result. Immutable; any thread.
// - fetchResultAfterChanges: the same query run on the library as it is after
//   the change.
// - hasIncrementalChanges: false when the library was reset (for example its
//   folder replaced); the lists are then empty and the caller reloads from
//   fetchResultAfterChanges.
// - removedObjects: objects of the old result that left it (old values);
//   insertedObjects: objects new in the result; changedObjects: objects in
//   both whose content changed (new values). Each list is in result order.

#include "platform/photos/PHFetchResult.h"

#include <QVector>

namespace vorla {

template <class T>
struct PHFetchResultChangeDetails {
    PHFetchResult<T> fetchResultBeforeChanges;
    PHFetchResult<T> fetchResultAfterChanges;
    bool hasIncrementalChanges = true;
    QVector<T> removedObjects;
    QVector<T> insertedObjects;
    QVector<T> changedObjects;
};

}  // namespace vorla
