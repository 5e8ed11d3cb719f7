#pragma once
// The working values of one change analysis (LibraryProcessor's own; they
// live for one run of processLibraryChange, except the two shared cells,
// which the screen refresh holds until it has run on the main queue).

#include "model/ImageInfoStorage.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

namespace vorla {

struct LibraryChangeAnalysis {
    // The identifiers of the enabled collections of the current type.
    QSet<QString> selectedIds;
    bool selectedAll = false;
    QStringList viewedImageIds;
    QStringList shownCollectionIds;

    // Shared with the refresh block.
    std::shared_ptr<std::atomic<bool>> hasMapViewChanges =
        std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> hasKeyAssetChanges =
        std::make_shared<std::atomic<bool>>(false);

    bool forceMapViewRedraw = false;
    bool hasFilterViewChanges = false;
    bool hasImageViewChanges = false;
    bool hasImageViewViewedImageChanges = false;
    bool hasCollectionViewChanges = false;
    bool hasSmartCollectionViewChanges = false;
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
