#pragma once
// Where the viewer stands: the collections that contain the shown photo and
// which of them is current, the photos of that collection in display order
// and which of them is shown, and the asset the centre image view shows. One
// value, owned by the screen; every step of opening, browsing, the history,
// the information dialog and the refresh after a library change is a member
// that changes it, and what the screen shows (the image views' numbers, the
// buttons, the title and date) is read from it alone. Its fields are its
// own: nothing else writes them.
//
// The collections and photos come from ViewerCollections (buildCollections,
// loadPhotos): the current collection is kept across a rebuild by its
// identifier, and a photo in no collection is shown alone. After every step
// the shown photo's index lies inside the photo list (an album's not-found
// position shows the last photo), or is none exactly when the list is
// empty; the centre's asset is the display's record of what it loaded, so
// it follows the shown photo when the display draws it (viewShownPhoto).
//
// A plain value (copies are cheap: the assets share their data). The members
// that read the library (buildCollections, loadPhotos, showInCollection,
// refresh) run on the main thread, as its fetches do; the others on any
// thread.

#include "model/SmartCollectionInfo.h"
#include "platform/photos/PHAsset.h"
#include "viewer/ViewerCollections.h"

#include <QString>
#include <QVector>

#include <optional>
#include <vector>

namespace vorla {

class ViewerPosition {
  public:
    // The collections that contain the shown photo, in display order.
    const std::vector<ViewerCollection>& collections() const { return collections_; }
    // Into `collections` (always inside it); none when the photo is in no
    // known collection.
    std::optional<qint64> currentCollectionIndex() const { return currentCollectionIndex_; }
    // The photos of the current collection in display order.
    const QVector<PHAsset>& photos() const { return photos_; }
    // Into `photos`; none while nothing is shown.
    std::optional<qint64> currentPhotoIndex() const { return currentPhotoIndex_; }
    // What the centre image view shows.
    const std::optional<PHAsset>& currentlyViewedAsset() const { return currentlyViewedAsset_; }

    // The current collection; none while there is no current one.
    const ViewerCollection* currentCollection() const;
    // The photo at currentPhotoIndex; none when nothing is shown.
    std::optional<PHAsset> shownPhoto() const;

    // The presenting screen's collection (its identifier), which the first
    // buildCollections makes current where it lists it.
    void setInitialCollectionIdentifier(const QString& identifier);
    // The display of `asset` before its collections are known, at the first
    // display and when the viewer starts over on another photo: the one
    // photo, shown, and no current collection (the collections stay listed
    // until they are built again).
    void showAlone(const PHAsset& asset);
    // The collections that contain `asset` and the current one: the one the
    // presenting screen named (once), else the one current before (by
    // identifier), else the default of buildCollections.
    void buildCollections(const PHAsset& asset, const ViewerSources& sources);
    // The photos of the current collection with the asset shown among them;
    // answers true then (the title and date follow it). A photo in no
    // collection is shown alone (false).
    bool loadPhotos(const PHAsset& asset, const ViewerSources& sources);
    // The information dialog's choice: the collection at `index` becomes
    // current, with its photos and `asset` shown among them (loadPhotos);
    // false, and nothing changed, for an index outside the collections.
    bool showInCollection(qint64 index, const PHAsset& asset, const ViewerSources& sources);

    // One step through the photos (-1 the previous, +1 the next); false, and
    // nothing changed, without an index or beyond either end.
    bool browse(qint64 step);
    bool canBrowsePrevious() const;
    bool canBrowseNext() const;

    // After a deletion or removal of `asset`: when it is still the shown
    // photo it leaves the list and the photo now at its place is shown (the
    // new last one past the end, none in an emptied list); false when the
    // user has moved on.
    bool removeShownPhoto(const PHAsset& asset);
    // An emptied collection: no photos, no collection, no index.
    void empty();

    // The display: the centre image view shows the shown photo from now on;
    // answers the asset it showed before (none when it was emptied). Nothing
    // changes while nothing is shown.
    std::optional<PHAsset> viewShownPhoto();
    // The centre image view was emptied: it shows nothing until the next
    // viewShownPhoto.
    void forgetViewedAsset();

    // What a library change did to the model (refresh).
    enum class Refresh {
        // Nothing shown in a collection: the model stays.
        unchanged,
        // The shown photo is still in its collection: rebuilt around it.
        kept,
        // It left: the photo now at its position, in the same collection.
        moved,
        // The collection has no photo any more.
        emptied,
    };
    struct RefreshResult {
        Refresh outcome = Refresh::unchanged;
        // The current collection's photos were loaded (the labels follow).
        bool photosLoaded = false;
    };
    // Brings the model up to date with `sources` after a library change.
    RefreshResult refresh(const ViewerSources& sources);

    // The current collection is a search collection of `type`.
    bool showsSmartCollection(SmartCollectionType type) const;
    // The current collection is an album that lets photos be removed.
    bool currentCollectionIsEditable() const;
    // The current collection is the favourites album.
    bool browsesFavoritesAlbum() const;

  private:
    // The photos and the shown one's index, brought inside the list.
    void setPhotos(QVector<PHAsset> photos, std::optional<qint64> index);

    std::vector<ViewerCollection> collections_;
    std::optional<qint64> currentCollectionIndex_;
    // Used by the first buildCollections only.
    std::optional<QString> initialCollectionIdentifier_;
    QVector<PHAsset> photos_;
    std::optional<qint64> currentPhotoIndex_;
    std::optional<PHAsset> currentlyViewedAsset_;
};

}  // namespace vorla
