/*
 * Flips the favourite mark of one photo and brings the open screens into line with it. The toggle
 * derives the new state from the record, sets it there and answers what changed. Its showNotice
 * tells whether the alert about the program's own mark is due, and its localFavoritesChanged is
 * the flag the refresh functions take. The refresh belongs after the toggle, since the screens
 * then read the marks and the favourites album again.
 */
#include "viewer/ViewerFavorites.h"

#include "library/LibraryChangeScreens.h"
#include "model/AppDelegate.h"
#include "model/CollectionInfo.h"
#include "model/ImageInfo.h"
#include "model/LocalFavorites.h"
#include "model/ViewerSettings.h"
#include "navigation/MapScreenServices.h"
#include "platform/system/DebugLog.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIAlertController.h"

#include <QDialog>
#include <QMenu>

namespace vorla {

namespace {

// A missing record counts as not being the favourites album, so a grid without one only redraws
// its cells.
bool isFavoritesAlbum(const std::shared_ptr<CollectionInfo>& record) {
    return record && record->asset().assetCollectionSubtype() ==
                         PHAssetCollectionSubtype::smartAlbumFavorites;
}

}  // namespace

FavoriteToggle toggleFavorite(AppDelegate& delegate, ImageInfo& record, const PHAsset& asset) {
    const QString identifier = asset.localIdentifier();
    FavoriteToggle toggle;
    // Read before the record is set, because the same question asked afterwards shows whether the
    // local mark moved. A photo the library won't let us edit and that was no favourite gives
    // false here and true below, so localFavoritesChanged becomes true.
    const bool wasLocal = LocalFavorites::contains(identifier);
    toggle.wasFavorite = record.isFavorite();
    toggle.isFavorite = !toggle.wasFavorite;
    if (asset.canPerformEditOperation(PHAssetEditOperation::properties))
        // Noted before the request, so that its change is known as ours
        // whenever it arrives.
        delegate.favoriteModifiedAssets.update(
            [&](QSet<QString>& assets) { assets.insert(identifier); });
    else
        toggle.showNotice = toggle.isFavorite && !ViewerSettings::noFavoriteInfo();
    record.setFavorite(toggle.isFavorite);
    toggle.localFavoritesChanged = LocalFavorites::contains(identifier) != wasLocal;
    return toggle;
}

// OK has no handler and leaves the setting as it is, so the notice comes again for the next such
// photo.
UIAlertController* makeFavoriteNotice(PHAssetMediaType mediaType) {
    const QString message =
        mediaType == PHAssetMediaType::video
            ? NSLocalizedString(QStringLiteral(
                  "This video cannot be marked as a favorite in your Photo Library. However "
                  "Vorla will list it as a favorite."))
            : NSLocalizedString(QStringLiteral(
                  "This image cannot be marked as a favorite in your Photo Library. However "
                  "Vorla will list it as a favorite."));
    auto* notice = new UIAlertController(NSLocalizedString(QStringLiteral("Vorla's Favorites")),
                                         message, UIAlertControllerStyle::alert);
    notice->addAction({NSLocalizedString(QStringLiteral("OK")), UIAlertActionStyle::cancel, {}});
    notice->addAction({NSLocalizedString(QStringLiteral("Do not show this message again")),
                       UIAlertActionStyle::defaultStyle,
                       [](const UIAlertAction&) { ViewerSettings::setNoFavoriteInfo(true); }});
    return notice;
}

void presentFavoriteNotice(UIViewController& presenter, PHAssetMediaType mediaType) {
    presenter.present(makeFavoriteNotice(mediaType), true);
}

// The interfaces are tried one after another rather than as alternatives: a screen that implements
// several gets the refresh of each, and one that implements none is left alone.
void refreshScreenAfterFavoriteChange(UIViewController& screen, AppDelegate& delegate,
                                      bool localFavoritesChanged) {
    auto* grid = dynamic_cast<LibraryGridScreen*>(&screen);
    if (!localFavoritesChanged) {
        if (grid)
            grid->reloadCollectionView();
        return;
    }
    // The album's record is looked up by its identifier; when the dictionary has none, the answer
    // is null and the map is not asked to fetch anything.
    if (auto* map = dynamic_cast<MapScreenServices*>(&screen)) {
        const QString favorites = delegate.favoritesLocalIdentifier.get();
        if (const auto record = delegate.collectionInfos.read(
                [&](const CollectionInfoDictionary& infos) { return infos.value(favorites); }))
            map->fetchKeyAsset(record);
    }
    if (auto* filter = dynamic_cast<LibraryFilterScreen*>(&screen)) {
        filter->updateSortedInfos();
        filter->updateFilterHeader();
        filter->reloadTableData();
    }
    if (auto* viewer = dynamic_cast<FavoritesViewerScreen*>(&screen)) {
        if (viewer->browsesFavoritesAlbum())
            viewer->reloadCurrentCollection(true);
        else
            viewer->updateDisplay();
    }
    // Only the favourites album gains or loses photos through a toggle. In any other album the
    // list stays the same and just the marks drawn on the cells may differ, so reading it again
    // would be wasted work.
    if (grid) {
        if (!isFavoritesAlbum(grid->collectionInfo()))
            grid->reloadCollectionView();
        else if (grid->showSimilarImages())
            grid->reloadSimilarImages();
        else
            grid->reloadCollection();
    }
}

// Null entries are skipped, and every screen gets the same flag.
void refreshScreensAfterFavoriteChange(const std::vector<UIViewController*>& stack,
                                       AppDelegate& delegate, bool localFavoritesChanged) {
    if (localFavoritesChanged)
        debugLog("The program's own favourites changed: refreshing the screens on the stack");
    for (UIViewController* screen : stack)
        if (screen)
            refreshScreenAfterFavoriteChange(*screen, delegate, localFavoritesChanged);
}

}  // namespace vorla
