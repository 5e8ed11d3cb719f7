#pragma once
// The working values of one change analysis (LibraryProcessor's own; they
// live for one run of processLibraryChange, except what it asks of the
// screens, which the screen refresh takes as a copy that shares the two
// cells until it has run on the main queue).

#include "library/LibraryViewChanges.h"
#include "model/ImageInfoStorage.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

namespace vorla {

struct LibraryChangeAnalysis : LibraryViewChanges {
    // The identifiers of the enabled collections of the current type.
    QSet<QString> selectedIds;
    bool selectedAll = false;
    QStringList viewedImageIds;
    QStringList shownCollectionIds;

    bool forceMapViewRedraw = false;
    bool hasYearChanges = false;
    bool imagesRemovedOrReanalysed = false;
    long long imagesToAnalyse = 0;
    long long selectionTests = 0;

    // The image records as the image sections change them; published once
    // they are done, as a new version of the dictionary.
    ImageInfoDictionary records;
    bool recordsChanged = false;

    bool shown(const QString& collectionId) const {
        return shownCollectionIds.contains(collectionId);
    }
    bool mapChanges() const { return *hasMapViewChanges; }
    void setMapChanges() { *hasMapViewChanges = true; }
};

}  // namespace vorla
