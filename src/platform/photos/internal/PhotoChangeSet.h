#pragma once
// What one library change touched, by identifier. Internal; PHChange uses it
// to find the details of fetch results quickly.

#include <QSet>
#include <QString>

namespace vorla {

struct PhotoChangeSet {
    QSet<QString> insertedAssets;
    QSet<QString> removedAssets;
    QSet<QString> changedAssets;
    // User albums created, deleted, renamed or whose member list changed.
    QSet<QString> touchedAlbums;
    // Assets that entered or left the all-assets fetch and the smart albums
    // while staying in the library (the test-only My Photo Stream).
    QSet<QString> sourceChangedAssets;
    bool reset = false;

    bool isEmpty() const {
        return !reset && insertedAssets.isEmpty() && removedAssets.isEmpty() &&
               changedAssets.isEmpty() && touchedAlbums.isEmpty() && sourceChangedAssets.isEmpty();
    }
};

}  // namespace vorla
