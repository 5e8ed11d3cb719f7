/*
 * Wires the screens together by handing factories to the shared board "Main"; no screen is built
 * while this runs. A factory makes a new screen when it is called, and one factory can serve
 * several routes, so a destination is built the same way wherever the user comes from. Forward
 * segues come first, then the unwinds that lead back to the map.
 */
#include "app/MainStoryboard.h"

#include "filter/FilterViewController.h"
#include "grid/CollectionViewController.h"
#include "mapscreen/MapViewController.h"
#include "platform/ui/UIStoryboard.h"
#include "settings/NoticeViewController.h"
#include "settings/PrivacyViewController.h"
#include "settings/SettingsContainerController.h"
#include "settings/SettingsViewController.h"
#include "viewer/GeographicMapViewController.h"
#include "viewer/ImageViewController.h"
#include "viewer/PickerViewController.h"

namespace vorla {

namespace {

// The filter button's segue; the other identifiers are the screens' own.
const QString filterSegue = QStringLiteral("Filter");

}  // namespace

// The factories capture `delegate` by reference, so it must outlive every later call of them. Call
// this once main has begun, not from a static initialiser: filterSegue is itself built during
// static initialisation.
void registerMainStoryboard(AppDelegate& delegate) {
    UIStoryboard& board = UIStoryboard::storyboard(QStringLiteral("Main"));
    // Shared by the lookup by identifier and by the segues below.
    const auto viewer = [&delegate] { return new ImageViewController(&delegate); };
    const auto grid = [&delegate] { return new CollectionViewController(&delegate); };
    board.registerViewController(ImageViewController::storyboardIdentifier, viewer);
    board.registerViewController(CollectionViewController::storyboardIdentifier, grid);
    // The identifier comes from PickerDialogEntry, not from the controller made here, which takes
    // no delegate.
    board.registerViewController(PickerDialogEntry::storyboardIdentifier,
                                 [] { return new PickerViewController; });
    // The template argument is the screen the segue leaves; the factory makes the one it opens.
    board.registerSegue<MapViewController>(MapViewController::imageViewSegue,
                                           UIStoryboardSegueKind::show, viewer);
    const auto filter = [&delegate] { return new FilterViewController(&delegate); };
    // This is the constant at the top of the file, for the map's button. The viewer reaches the
    // same factory under its own ImageViewController::filterSegue.
    board.registerSegue<MapViewController>(filterSegue, UIStoryboardSegueKind::show, filter);
    // The filter's three row sizes each open the grid.
    for (const QString& segue :
         {FilterViewController::showCollectionSegue, FilterViewController::showCollectionSegue3,
          FilterViewController::showCollectionSegue4})
        board.registerSegue<FilterViewController>(segue, UIStoryboardSegueKind::show, grid);
    // "settings" leads to the container, which holds the settings screen.
    const auto settings = [&delegate] { return new SettingsContainerController(&delegate); };
    board.registerSegue<ImageViewController>(ImageViewController::settingsSegue,
                                             UIStoryboardSegueKind::show, settings);
    board.registerSegue<FilterViewController>(FilterViewController::settingsSegue,
                                              UIStoryboardSegueKind::show, settings);
    // The source is the settings screen inside the container, not the container that the settings
    // segues open.
    board.registerSegue<SettingsViewController>(
        SettingsTable::privacySegue, UIStoryboardSegueKind::show,
        [&delegate] { return new PrivacyViewController(&delegate); });
    board.registerSegue<SettingsViewController>(
        SettingsTable::noticeSegue, UIStoryboardSegueKind::show,
        [&delegate] { return new NoticeViewController(&delegate); });
    // Here the destination's storyboard identifier doubles as the segue's name. The screen is
    // registered as a segue only, not for lookup by identifier.
    board.registerSegue<ImageViewController>(
        GeographicMapViewController::storyboardIdentifier, UIStoryboardSegueKind::show,
        [&delegate] { return new GeographicMapViewController(&delegate); });
    // The viewer's searches lead to a result grid, its filter button to the filter.
    board.registerSegue<ImageViewController>(ImageViewController::searchSimilarSegue,
                                             UIStoryboardSegueKind::show, grid);
    board.registerSegue<ImageViewController>(ImageViewController::filterSegue,
                                             UIStoryboardSegueKind::show, filter);
    // One identifier and one action serve all the unwinds; only the screen being left differs. A
    // new screen that should return to the map this way needs its own registration here.
    const QString& unwind = MapViewController::unwindToMapSegue;
    board.registerUnwindSegue<ImageViewController>(unwind, MapViewController::unwindAction);
    board.registerUnwindSegue<FilterViewController>(unwind, MapViewController::unwindAction);
    board.registerUnwindSegue<CollectionViewController>(unwind, MapViewController::unwindAction);
    // The settings screen and its container are separate types, so both are registered.
    board.registerUnwindSegue<SettingsViewController>(unwind, MapViewController::unwindAction);
    board.registerUnwindSegue<SettingsContainerController>(unwind, MapViewController::unwindAction);
    board.registerUnwindSegue<PrivacyViewController>(unwind, MapViewController::unwindAction);
    board.registerUnwindSegue<NoticeViewController>(unwind, MapViewController::unwindAction);
    board.registerUnwindSegue<GeographicMapViewController>(unwind, MapViewController::unwindAction);
}

}  // namespace vorla
