#pragma once
// The viewer's similar-image and nearby searches and the screens its segues
// open beside the geographic map: the grid of the search results and the
// collection filter. The grid runs and shows the search; the viewer hands it
// the query and, when the grid of an earlier search lies directly below it,
// reuses that grid instead of pushing another one, so that a chain of
// searches from result to result keeps one grid on the stack.
//
// The destinations are reached through their entries (CollectionGridEntry,
// CollectionFilterEntry) and the grid's LibraryGridScreen; the screens never
// include each other. Main thread only.

#include "platform/photos/PHAsset.h"

#include <QVector>

#include <optional>

class QObject;

namespace vorla {

class CollectionGridEntry;
class ImageViewController;
class UIStoryboardSegue;
class UIViewController;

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
void searchImages(ImageViewController& viewer, QObject* sender);

// Fills the filter and the grid of "searchSimilar" that a segue of `viewer`
// leads to; other destinations are left alone. The grid's searchNearby is
// set only when `sender` is a bar button item (a menu command keeps the
// grid's own).
void prepareSearchDestination(ImageViewController& viewer, UIStoryboardSegue& segue,
                              QObject* sender);

}  // namespace vorla
