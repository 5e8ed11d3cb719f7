#pragma once
// What the change analysis reads of the open screens and calls on them to
// make them follow a library change. The image viewer, the grid and the
// filter implement these next to their own classes; the analysis finds them
// by type among the map screen's navigation stack. Members with a body are
// optional for a screen. Everything here is called on the main thread.

#include "platform/photos/PHAsset.h"

#include <QVector>

#include <memory>
#include <optional>

namespace vorla {

class CollectionInfo;
class SmartCollectionInfo;
enum class SmartCollectionType : long long;
class YearInfo;

// The full-size image viewer.
class LibraryViewerScreen {
  public:
    virtual ~LibraryViewerScreen() = default;
    // The assets the viewer browses and the index of the one it shows.
    virtual QVector<PHAsset> photos() const = 0;
    virtual std::optional<qint64> currentPhotoIndex() const = 0;
    // Reloads the viewer's collection; keepCenterImage false also reloads
    // the image it shows.
    virtual void reloadCurrentCollection(bool keepCenterImage) = 0;
    // The viewer browses the search collection of this type.
    virtual bool showsSmartCollection(SmartCollectionType) const { return false; }
};

// The thumbnail grid of one collection or of a search result.
class LibraryGridScreen {
  public:
    virtual ~LibraryGridScreen() = default;
    virtual std::shared_ptr<CollectionInfo> collectionInfo() const = 0;
    virtual std::shared_ptr<YearInfo> yearInfo() const = 0;
    virtual std::shared_ptr<SmartCollectionInfo> smartCollectionInfo() const = 0;
    // The grid shows the result of a similar-image search.
    virtual bool showSimilarImages() const = 0;
    virtual void reloadCollection() = 0;
    virtual void reloadSimilarImages() = 0;
    // Redraws the cells of the photos the grid already has.
    virtual void reloadCollectionView() {}
};

// The collection filter.
class LibraryFilterScreen {
  public:
    virtual ~LibraryFilterScreen() = default;
    // Rebuilds the sorted lists from the shared records.
    virtual void updateSortedInfos() = 0;
    // Takes the reference selection for the change detection again.
    virtual void saveOriginalSelection() = 0;
    virtual void updateFilterHeader() = 0;
    virtual void reloadTableData() = 0;
};

}  // namespace vorla
