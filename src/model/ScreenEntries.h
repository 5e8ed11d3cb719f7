#pragma once
// What a screen is handed when another one opens it. The destinations
// implement these next to their own classes; the opening screen finds them
// on the segue's destination (or on a controller made from the storyboard
// identifier) by type, so that screens never include each other. Every member
// but the viewer's first has an empty default body: a destination takes what
// it uses. Main thread only.

#include "platform/photos/PHAsset.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

namespace vorla {

class CollectionInfo;
class SmartCollectionInfo;
class YearInfo;

// The full-size image viewer, opened on one image: by the map with the image
// alone, by a grid cell also with the collection it belongs to.
class ImageViewerEntry {
  public:
    static inline const QString storyboardIdentifier = QStringLiteral("ImageViewControllerId");

    virtual ~ImageViewerEntry() = default;
    // The image the viewer opens with; set before its view loads.
    virtual void setInitialAsset(const PHAsset& asset) = 0;
    // The identifier of the collection the image was opened from (a
    // collection's local identifier, or a search collection's title) and the
    // title the viewer shows for it.
    virtual void setInitialCollectionIdentifier(const QString&) {}
    virtual void setInitialTitle(const QString&) {}
};

// The thumbnail grid: of one album, search collection or year (exactly one
// given, by the filter), or of a similar-image or nearby search started on
// `initialAssets` (by the viewer). Set before its view loads, except where a
// member says otherwise. Whether a grid shows search results is
// LibraryGridScreen::showSimilarImages.
class CollectionGridEntry {
  public:
    static inline const QString storyboardIdentifier = QStringLiteral("CollectionViewController");

    virtual ~CollectionGridEntry() = default;
    virtual void setCollectionInfo(std::shared_ptr<CollectionInfo>) {}
    virtual void setSmartCollectionInfo(std::shared_ptr<SmartCollectionInfo>) {}
    virtual void setYearInfo(std::shared_ptr<YearInfo>) {}

    // The search: similar images, or (searchNearby) the images taken near
    // the query images.
    virtual void setShowSimilarImages(bool) {}
    virtual bool searchNearby() const { return false; }
    virtual void setSearchNearby(bool) {}
    virtual QVector<PHAsset> initialAssets() const { return {}; }
    virtual void setInitialAssets(const QVector<PHAsset>&) {}
    // The viewer that opened the search, held weakly; none when it is gone.
    virtual QObject* imageViewController() const { return nullptr; }
    virtual void setImageViewController(QObject*) {}
    // Runs the search again on the current initialAssets and searchNearby;
    // for a grid that is already shown (the viewer reuses a result grid that
    // lies directly below it).
    virtual void runImageSearch() {}
    // The number of photos the grid shows.
    virtual qsizetype photoCount() const { return 0; }
    // Scrolls to the first photo, centred vertically, without animation;
    // nothing without a photo or before the view loads.
    virtual void scrollToFirstPhoto() {}
};

// The collection filter.
class CollectionFilterEntry {
  public:
    virtual ~CollectionFilterEntry() = default;
    // Whether the search field of the filter offers its go-to-map button
    // (false when the viewer opens the filter).
    virtual void setShowGotoMapButtonOnSearch(bool) {}
};

// The picker dialog: a title, a message, a list of texts of which the user
// picks one, Cancel and Apply. The caller makes it from the storyboard
// identifier, fills it, presents it modally and hears the chosen row through
// the apply handler (not called on Cancel).
class PickerDialogEntry {
  public:
    static inline const QString storyboardIdentifier = QStringLiteral("PickerViewController");

    virtual ~PickerDialogEntry() = default;
    virtual void setAlertTitle(const QString&) {}
    virtual void setAlertMessage(const QString&) {}
    // An empty title keeps the localised "Apply".
    virtual void setApplyButtonTitle(const QString&) {}
    virtual void setPickerTitles(const QStringList&) {}
    // The row selected when the dialog opens (0 unless set).
    virtual void setInitialSelectedRow(int) {}
    virtual void setApplyHandler(std::function<void(int row)>) {}
};

}  // namespace vorla
