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

// Writes the key unless it already reads as `value`: every write of the
// store reaches the settings file at once, and saving an unchanged screen
// must not rewrite that file two dozen times.
template <typename T, typename U>
void write(const SettingKey<T>& row, const U& given) {
    const T value = static_cast<T>(given);
    const std::optional<T> stored = row.stored();
    if (!stored || *stored != value)
        row.write(value);
}

// The same, and the application-wide value takes it.
template <typename T, typename U>
void store(OnceSetting<T>& row, const U& given) {
    const T value = static_cast<T>(given);
    write(row, value);
    row.set(value);
}

// A segment index within [low, high], else the read rule's default: a
// control without a selection answers −1, which must not reach the store.
long long indexInRange(int index, long long low, long long high, long long fallback) {
    return index >= low && index <= high ? index : fallback;
}

void saveResolution(const SettingsForm& form, SettingsEffects& effects) {
    if (form.highResolution == MapViewSettings::isHighResolution())
        return;
    write(Settings::highResolution, form.highResolution);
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
    write(Settings::mapMode, form.mapModeIndex);
    write(Settings::limitTiltAngle, form.limitTiltAngle);
    write(Settings::adjustHorizonDisabled, form.adjustHorizonDisabled);
    write(Settings::fillHoles, form.fillHoles);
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
    write(Settings::drawBackground, form.drawBackground);
    write(Settings::smoothBackground, form.smoothBackground);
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
    store(Settings::featureWeigthing, weight);
    effects.dropSortedMap();
    if (!effects.hasMapScreen())
        return;
    CollectionSelection::setForceSelectionChanged(true);
    effects.setForceResortingOfMap();
}

}  // namespace

void saveSettings(const SettingsForm& form, bool showExpert, SettingsEffects& effects) {
    saveResolution(form, effects);

    store(Settings::slideshowTime, roundedSlideshowTime(form.slideshowTime));

    if (form.filterButtonIndex >= 0)
        store(Settings::filterButtonMode, form.filterButtonIndex);
    if (effects.hasMapScreen())
        effects.updateFilterButton(effects.filterButtonsHidden());

    saveMapDrawing(form, effects);
    saveBackground(form, effects);

    const int viewerIndex =
        showExpert ? form.imageViewerExpertModeIndex : form.imageViewerModeIndex;
    store(Settings::imageViewerMode, indexInRange(viewerIndex, 0, 2, 0));

    store(Settings::enterFullScreenWhenZooming, form.fullScreenZoom);
    store(Settings::disableSwipeBackGesture, form.disableSwipeBack);
    store(Settings::showImageSizeInfo, form.showImageSizeInfo);

    // The store keeps the raw index; FilterSettings maps it to the order.
    store(Settings::filterSortType, form.collectionSortIndex);
    store(Settings::usePrefixSort, form.prefixSort);
    store(Settings::limitZoom, form.limitZoom);

    store(Settings::featureType, indexInRange(form.featureTypeIndex, 0, 3, 2));
    write(Settings::recalculateFeatures, form.recalculateFeatures);

    MapViewSettings::setImageCacheEnabled(!form.disableImageCache);
    if (form.disableImageCache && effects.hasMapScreen())
        effects.clearImageCache();

    store(Settings::storeHistory, !form.clearHistory);
    store(Settings::ssmVersion, indexInRange(form.ssmIndex, 0, 4, 0));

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
