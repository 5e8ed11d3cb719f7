#pragma once
// The viewer's similar-image and nearby searches and the screens its segues
// open beside the geographic map: the grid of the search results and the
// collection filter. The grid runs and shows the search; the viewer hands it
// the query and, when the grid of an earlier search lies directly below it,
// reuses that grid instead of pushing another one, so that a chain of
// searches from result to result keeps one grid on the stack.
//
// The viewer is asked through ViewerSearchScreen (it implements it); the
// destinations are reached through their entries (CollectionGridEntry,
// CollectionFilterEntry) and the grid's LibraryGridScreen; the screens never
// include each other. Main thread only.

#include "platform/photos/PHAsset.h"

#include <QString>
#include <QVector>

#include <optional>

class QObject;

namespace vorla {

class CollectionGridEntry;
class UIStoryboardSegue;
class UIViewController;

// The segue from the viewer to the grid of a search's results.
inline const QString searchSimilarSegueIdentifier = QStringLiteral("searchSimilar");

// The viewer as its searches see it.
class ViewerSearchScreen {
  public:
    virtual ~ViewerSearchScreen() = default;
    // The viewer's controller: its navigation stack and its segues.
    virtual UIViewController& viewController() = 0;
    // The asset it shows; none when it shows none.
    virtual std::optional<PHAsset> currentlyViewedAsset() const = 0;
    // Its nearby button: a search that button starts looks for nearby photos.
    virtual const QObject* searchNearbyButton() const = 0;
    // Starts over on `asset` as if opened on it, its collection chosen
    // afresh (a later search above this viewer's result grid).
    virtual void showQueryImage(const PHAsset& asset) = 0;
};

// What a search started from the viewer asks for.
struct SearchQuery {
    // The shown asset; empty when the viewer shows none (the grid then
    // shows an empty result).
    QVector<PHAsset> initialAssets;
    // Images taken near the query instead of similar ones.
    bool searchNearby = false;
};

// The query of a search started by `sender`: nearby exactly when the sender
// is `nearbyButton` itself.
SearchQuery searchQuery(const std::optional<PHAsset>& shown, const QObject* sender,
                        const QObject* nearbyButton);

// The grid directly below `viewer` on its navigation stack when that grid
// shows search results; none otherwise (no navigation controller, the
// viewer at the bottom, an album's grid or another screen below).
CollectionGridEntry* resultGridBelow(const UIViewController& viewer);

// The search button's action: reuses the result grid below `viewer` (a new
// query, scrolled to its first photo, the viewer that opened that grid reset
// to this viewer's photo, `viewer` popped), else performs the segue
// "searchSimilar" with `sender`.
void searchImages(ViewerSearchScreen& viewer, QObject* sender);

// Fills the filter and the grid of "searchSimilar" that a segue of `viewer`
// leads to; other destinations are left alone. The grid's searchNearby is
// set only when `sender` is a bar button item (a menu command keeps the
// grid's own).
void prepareSearchDestination(ViewerSearchScreen& viewer, UIStoryboardSegue& segue,
                              QObject* sender);

}  // namespace vorla
