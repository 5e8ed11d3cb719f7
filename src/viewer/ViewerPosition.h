#pragma once
// Where the viewer stands: the collections that contain the shown photo and
// which of them is current, the photos of that collection in display order
// and which of them is shown, and the asset the centre image view shows. One
// value, owned by the screen; every step of opening, browsing, the history,
// the information dialog and the refresh after a library change is a member
// that changes it, and what the screen shows (the image views' numbers, the
// buttons, the title and date) is read from it alone.
//
// The collections and photos come from ViewerCollections (buildCollections,
// loadPhotos): the current collection is kept across a rebuild by its
// identifier, a photo in no collection is shown alone, and an index may be
// PHNotFound until the display clamps it to the last photo.
//
// A plain value (copies are cheap: the assets share their data). The members
// that read the library (buildCollections, loadPhotos, refresh) run on the
// main thread, as its fetches do; the others on any thread.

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
    std::vector<ViewerCollection> collections;
    // Into `collections`; none when the photo is in no known collection.
    std::optional<qint64> currentCollectionIndex;
    // The presenting screen's collection (its identifier), used by the first
    // buildCollections only.
    std::optional<QString> initialCollectionIdentifier;
    // The photos of the current collection in display order.
    QVector<PHAsset> photos;
    // Into `photos`; none while nothing is shown.
    std::optional<qint64> currentPhotoIndex;
    // What the centre image view shows.
    std::optional<PHAsset> currentlyViewedAsset;

    // The current collection; none when the index is unset or outside the list.
    const ViewerCollection* currentCollection() const;
    // The photo at currentPhotoIndex; none when it is unset or outside the list.
    std::optional<PHAsset> shownPhoto() const;

    // The first display of `asset`, before its collections are known: the
    // one photo, its index set by the display.
    void showAlone(const PHAsset& asset);
    // The collections that contain `asset` and the current one: the one the
    // presenting screen named (once), else the one current before (by
    // identifier), else the default of buildCollections.
    void buildCollections(const PHAsset& asset, const ViewerSources& sources);
    // The photos of the current collection and the asset's index in them;
    // answers true then (the title and date follow it). A photo in no
    // collection is shown alone (false); a current index outside the
    // collections changes nothing (false).
    bool loadPhotos(const PHAsset& asset, const ViewerSources& sources);
    // The index the display shows: currentPhotoIndex clamped into the list
    // (see clampedPhotoIndex); none, and the index cleared, for an empty list.
    std::optional<qint64> clampIndex();

    // One step through the photos (-1 the previous, +1 the next); false, and
    // nothing changed, without an index or beyond either end.
    bool browse(qint64 step);
    bool canBrowsePrevious() const;
    bool canBrowseNext() const;

    // After a deletion or removal of `asset`: when it is still the shown
    // photo it leaves the list (the index stays, so the photo now at its
    // place shows); false when the user has moved on.
    bool removeShownPhoto(const PHAsset& asset);
    // An emptied collection: no photos, no collection, no index.
    void empty();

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
};

}  // namespace vorla
