#include "settings/SettingsSaving.h"

#include "model/ArchiveSettings.h"
#include "model/CollectionSelection.h"
#include "model/FilterSettings.h"
#include "model/GridSettings.h"
#include "model/MapViewSettings.h"
#include "model/Settings.h"
#include "model/ViewerSettings.h"
#include "settings/SettingsEffects.h"

#include <cmath>

namespace vorla {

namespace {

// A segment index within [low, high], else the read rule's default: a
// control without a selection answers −1, which must not reach the store.
long long indexInRange(int index, long long low, long long high, long long fallback) {
    return index >= low && index <= high ? index : fallback;
}

void saveResolution(const SettingsForm& form, SettingsEffects& effects) {
    if (form.highResolution == MapViewSettings::isHighResolution())
        return;
    Settings::highResolution.write(form.highResolution);
    MapViewSettings::setHighResolution(form.highResolution);
    MapViewSettings::applyResolutionSettings();
    if (!effects.hasMapScreen())
        return;
    // Cached thumbnails of the larger set would be drawn too sharp and hold
    // memory the smaller set does not need.
    if (!form.highResolution)
        effects.clearImageCache();
    effects.normalizeMapView();
}

void saveMapDrawing(const SettingsForm& form, SettingsEffects& effects) {
    Settings::mapMode.write(form.mapModeIndex);
    Settings::limitTiltAngle.write(form.limitTiltAngle);
    Settings::adjustHorizonDisabled.write(form.adjustHorizonDisabled);
    Settings::fillHoles.write(form.fillHoles);
    const bool dark = form.mapModeIndex == 1;
    if (MapViewSettings::fillHoles() == form.fillHoles &&
        MapViewSettings::limitTiltAngle() == form.limitTiltAngle &&
        MapViewSettings::adjustHorizon() == !form.adjustHorizonDisabled &&
        MapViewSettings::isDarkMapMode() == dark)
        return;
    MapViewSettings::setFillHoles(form.fillHoles);
    MapViewSettings::setLimitTiltAngle(form.limitTiltAngle);
    MapViewSettings::setAdjustHorizon(!form.adjustHorizonDisabled);
    MapViewSettings::setDarkMapMode(dark);
    if (!effects.hasMapScreen())
        return;
    effects.limitAngle();
    effects.dropBackingImage();
    effects.drawMap();
}

void saveBackground(const SettingsForm& form, SettingsEffects& effects) {
    Settings::drawBackground.write(form.drawBackground);
    Settings::smoothBackground.write(form.smoothBackground);
    const bool changed = MapViewSettings::drawBackground() != form.drawBackground ||
                         MapViewSettings::smoothBackground() != form.smoothBackground;
    if (!changed || !effects.hasMapScreen())
        return;
    MapViewSettings::setDrawBackground(form.drawBackground);
    MapViewSettings::setSmoothBackground(form.smoothBackground);
    effects.drawBackground();
    effects.updateBackgroundTransform();
}

void saveFeatureWeighting(const SettingsForm& form, SettingsEffects& effects) {
    // The stored weight is finite by its row's check; a slider value that is
    // not finite is no choice of the user's. Comparing finite values exactly
    // keeps an unchanged weight from dropping the sorted map at every save.
    const float weight = form.featureWeigthing;
    if (!std::isfinite(weight) || weight == Settings::featureWeigthing.value())
        return;
    GridSettings::setSimilarityParametersChanged(true);
    Settings::featureWeigthing.store(weight);
    effects.dropSortedMap();
    if (!effects.hasMapScreen())
        return;
    CollectionSelection::setForceSelectionChanged(true);
    effects.setForceResortingOfMap();
}

}  // namespace

void saveSettings(const SettingsForm& form, bool showExpert, SettingsEffects& effects) {
    saveResolution(form, effects);

    Settings::slideshowTime.store(roundedSlideshowTime(form.slideshowTime));

    if (form.filterButtonIndex >= 0)
        Settings::filterButtonMode.store(form.filterButtonIndex);
    if (effects.hasMapScreen())
        effects.updateFilterButton(effects.filterButtonsHidden());

    saveMapDrawing(form, effects);
    saveBackground(form, effects);

    const int viewerIndex =
        showExpert ? form.imageViewerExpertModeIndex : form.imageViewerModeIndex;
    Settings::imageViewerMode.store(indexInRange(viewerIndex, 0, 2, 0));

    Settings::enterFullScreenWhenZooming.store(form.fullScreenZoom);
    ViewerSettings::setDisableSwipeBackGesture(form.disableSwipeBack);
    ViewerSettings::setShowImageSizeInfo(form.showImageSizeInfo);

    // The store keeps the raw index; FilterSettings maps it to the order.
    Settings::filterSortType.store(form.collectionSortIndex);
    FilterSettings::setUsePrefixSort(form.prefixSort);
    Settings::limitZoom.store(form.limitZoom);

    Settings::featureType.store(indexInRange(form.featureTypeIndex, 0, 3, 2));
    Settings::recalculateFeatures.write(form.recalculateFeatures);

    MapViewSettings::setImageCacheEnabled(!form.disableImageCache);
    if (form.disableImageCache && effects.hasMapScreen())
        effects.clearImageCache();

    Settings::storeHistory.store(!form.clearHistory);
    Settings::ssmVersion.store(indexInRange(form.ssmIndex, 0, 4, 0));

    const int rowSize = form.selectionImageSizeIndex;
    if (rowSize >= 0 && rowSize != FilterSettings::selectionIconSizeStep()) {
        FilterSettings::setSelectionIconSizeStep(rowSize);
        effects.refreshFilterScreens();
    }

    saveFeatureWeighting(form, effects);

    const long long unit = indexInRange(form.distancesIndex, 0, 2, 0);
    if (unit != GridSettings::distanceUnitType()) {
        GridSettings::setDistanceUnitType(unit);
        effects.reloadGridCollectionViews();
    }
}

}  // namespace vorla
