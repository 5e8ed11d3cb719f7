/*
 * Carries the effects of saved settings to live screens and to the store. Calls for the map go
 * through services(), or through mapView() on top of it, and end quietly when the result is null.
 * Calls for filters and grids search the navigation stack anew each time, and calls for stored
 * state go through the application delegate. Nothing found is kept between calls, so screens may
 * come and go during the object's life.
 */
#include "settings/SettingsEffects.h"

#include "library/LibraryChangeScreens.h"
#include "mapview/MapView.h"
#include "model/AppDelegate.h"
#include "model/ImageInfoStorage.h"
#include "model/ScreenTree.h"
#include "navigation/MapScreenServices.h"
#include "platform/ui/UINavigationController.h"

namespace vorla {

namespace {

// The stack's screens with the ones their containers hold: a filter or grid
// may stand inside a container as the settings screen does.
std::vector<QObject*> stackScreens(UIViewController* screen) {
    // Null also covers a screen already destroyed, since the callers pass a QPointer.
    if (screen == nullptr || screen->navigationController() == nullptr)
        return {};
    std::vector<QObject*> stack;
    for (UIViewController* controller : screen->navigationController()->viewControllers())
        stack.push_back(controller);
    return screensWithChildren(stack);
}

}  // namespace

// The two screens are held by QPointer and read as null once destroyed; the delegate is a plain
// pointer and must outlive this object.
ScreenSettingsEffects::ScreenSettingsEffects(UIViewController& screen, UIViewController* map,
                                             AppDelegate* delegate)
    : screen_(&screen), map_(map), delegate_(delegate) {}

MapScreenServices* ScreenSettingsEffects::services() const {
    // Casting a null pointer gives null, so a missing map, a destroyed one and a controller
    // without MapScreenServices all count as no map screen.
    return dynamic_cast<MapScreenServices*>(map_.data());
}

bool ScreenSettingsEffects::hasMapScreen() const {
    return services() != nullptr;
}

// hasMapScreen() does not vouch for this result: it tests the services, while this returns
// whatever view they give, so each caller tests for null.
MapView* ScreenSettingsEffects::mapView() const {
    MapScreenServices* map = services();
    return map != nullptr ? map->mapView() : nullptr;
}

void ScreenSettingsEffects::clearImageCache() {
    if (MapView* view = mapView())
        view->clearImageCache();
}
void ScreenSettingsEffects::limitAngle() {
    if (MapView* view = mapView())
        view->limitAngle();
}
void ScreenSettingsEffects::dropBackingImage() {
    if (MapView* view = mapView())
        view->dropBackingImage();
}
void ScreenSettingsEffects::drawMap() {
    if (MapView* view = mapView())
        view->drawMap();
}
void ScreenSettingsEffects::drawBackground() {
    if (MapView* view = mapView())
        view->drawBackground();
}
void ScreenSettingsEffects::updateBackgroundTransform() {
    if (MapView* view = mapView())
        view->updateBackgroundTransform();
}
void ScreenSettingsEffects::resetView() {
    if (MapView* view = mapView())
        view->resetView(true, true, true);
}

void ScreenSettingsEffects::normalizeMapView() {
    if (MapScreenServices* map = services())
        map->normalizeMapView(false, false);
}

bool ScreenSettingsEffects::filterButtonsHidden() const {
    // Without a map screen the answer is false, the same as for visible buttons, so a caller that
    // must tell the two apart asks hasMapScreen() first, as saveSettings does.
    MapScreenServices* map = services();
    return map != nullptr && map->filterButtonsHidden();
}

void ScreenSettingsEffects::updateFilterButton(bool hidden) {
    if (MapScreenServices* map = services())
        map->updateFilterButton(hidden);
}

void ScreenSettingsEffects::setForceResortingOfMap() {
    if (MapScreenServices* map = services())
        map->setForceResortingOfMap(true);
}

void ScreenSettingsEffects::showTutorialAtPan() {
    if (MapScreenServices* map = services())
        map->showTutorialAtPan();
}

void ScreenSettingsEffects::refreshFilterScreens() {
    for (QObject* screen : stackScreens(screen_)) {
        if (auto* filter = dynamic_cast<LibraryFilterScreen*>(screen)) {
            filter->updateFilterHeader();
            filter->reloadTableData();
        }
    }
}

void ScreenSettingsEffects::reloadGridCollectionViews() {
    for (QObject* screen : stackScreens(screen_))
        if (auto* grid = dynamic_cast<LibraryGridScreen*>(screen))
            grid->reloadCollectionView();
}

void ScreenSettingsEffects::dropSortedMap() {
    if (delegate_)
        delegate_->store.get()->setSortedMap(nullptr);
}

void ScreenSettingsEffects::clearHistory() {
    if (delegate_)
        delegate_->store.get()->updateHistory([](History<QString>& history) { history.clear(); });
}

}  // namespace vorla
