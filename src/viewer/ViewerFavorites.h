#pragma once
// The viewer's heart: toggling the favourite mark of the shown photo and
// bringing the screens on the navigation stack up to date.
//
// Where the photo library lets the program edit the asset's properties the
// mark is the library's own flag: the change is requested (its effect comes
// back through the library's change notification, which refreshes the
// screens) and the asset is noted in the delegate's favoriteModifiedAssets,
// so that the change analysis knows the change as the program's own. Where
// it does not (a photo of a shared album, for instance), the program keeps
// its own mark, the local favourite, which no notification reports: the
// screens that list the favourites album are refreshed here at once.
//
// The screens are reached by their interfaces: the map through
// MapScreenServices, filters through LibraryFilterScreen, grids through
// LibraryGridScreen, and viewers through FavoritesViewerScreen. Main thread
// only.

#include "platform/photos/PHAsset.h"
#include "platform/photos/PHTypes.h"

#include <vector>

namespace vorla {

class AppDelegate;
class ImageInfo;
class UIAlertController;
class UIViewController;

// A viewer on the stack as the refresh after a toggle sees it.
class FavoritesViewerScreen {
  public:
    virtual ~FavoritesViewerScreen() = default;
    // Its current collection is the favourites album.
    virtual bool browsesFavoritesAlbum() const = 0;
    // The favourites album read again (keepCenterView: the shown photo
    // keeps its image when it stays).
    virtual void reloadCurrentCollection(bool keepCenterView) = 0;
    // The buttons and the heart for the shown photo again.
    virtual void updateDisplay() = 0;
};

// What a toggle did.
struct FavoriteToggle {
    bool wasFavorite = false;
    // The new state: the opposite of wasFavorite.
    bool isFavorite = false;
    // A local favourite was added or removed, so the screens listing the
    // favourites album are to be refreshed now.
    bool localFavoritesChanged = false;
    // The notice about the program's own mark is due: a photo whose library
    // flag cannot be set becomes a favourite, and "noFavoriteInfo" is off.
    bool showNotice = false;
};

// Toggles the favourite mark of `asset`, whose image record is `record`:
// notes an editable asset in favoriteModifiedAssets, then sets the record's
// isFavorite (a library change request, or the local mark).
FavoriteToggle toggleFavorite(AppDelegate& delegate, ImageInfo& record, const PHAsset& asset);

// The notice for a photo (or, for a video, its wording) that becomes the
// program's own favourite: "OK", and "Do not show this message again", which
// sets "noFavoriteInfo". Not yet presented; the caller owns it until then.
UIAlertController* makeFavoriteNotice(PHAssetMediaType mediaType);
// Presents that notice over `presenter`, animated; returns at once.
void presentFavoriteNotice(UIViewController& presenter, PHAssetMediaType mediaType);

// Brings one screen up to date after a toggle: with localFavoritesChanged,
// the map recomputes the favourites album's key photo, a filter rebuilds its
// lists, header and table, a grid of the favourites album reloads it (its
// search result when it shows one), any other grid redraws its cells, and a
// viewer browsing the favourites album reloads it while any other viewer
// updates its display. Without it, only grids redraw their cells; the rest
// follows the library's change notification.
void refreshScreenAfterFavoriteChange(UIViewController& screen, AppDelegate& delegate,
                                      bool localFavoritesChanged);
// The same for every screen of `stack`, bottom first.
void refreshScreensAfterFavoriteChange(const std::vector<UIViewController*>& stack,
                                       AppDelegate& delegate, bool localFavoritesChanged);

}  // namespace vorla
