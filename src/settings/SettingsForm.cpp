/*
 * Gathers the current settings into one form and converts them where a control's view of a value
 * differs from the stored one. Indexes that cannot be shown become −1, and some switches worded as
 * a refusal take the opposite of the setting. The slideshow rounding is a function of its own
 * because the slider's label and the saving need the same result.
 */
#include "settings/SettingsForm.h"

#include "imageviews/SlideshowTime.h"
#include "model/ArchiveSettings.h"
#include "model/FilterSettings.h"
#include "model/GridSettings.h"
#include "model/MapViewSettings.h"
#include "model/Settings.h"
#include "model/ViewerSettings.h"

#include <climits>
#include <cmath>

namespace vorla {

namespace {

// Segment indexes are ints; an unchecked stored value far outside that range
// must not wrap into a valid index.
int segmentIndex(long long value) {
    // For example 4294967297, which a plain cast to a 32-bit int would turn into 1, gives −1.
    return value < INT_MIN || value > INT_MAX ? -1 : static_cast<int>(value);
}

}  // namespace

int twoSegmentViewerModeIndex(long long mode) {
    return mode == 0 || mode == 1 ? static_cast<int>(mode) : -1;
}

double roundedSlideshowTime(float sliderValue) {
    // Doubling, rounding and halving gives steps of 0.5: 3.3 becomes 6.6, then 7, then 3.5. Halves
    // round away from zero, so 3.25 also gives 3.5.
    return std::round(2.0 * double(sliderValue)) / 2.0;
}

SettingsForm SettingsForm::fromSettings() {
    SettingsForm form;
    form.highResolution = MapViewSettings::isHighResolution();
    const double slideshow = SlideshowTime::value();
    form.slideshowTime =
        std::isfinite(slideshow) ? float(slideshow) : float(SlideshowTime::fallback);
    form.mapModeIndex = MapViewSettings::isDarkMapMode() ? 1 : 0;
    // One mode feeds both viewer controls: 1 selects the second segment in each, while 2 gives −1
    // for the two-segment control and 2 for the expert one.
    const long long viewerMode =
        Settings::imageViewerMode.valueOr(ViewerSettings::defaultImageViewerMode());
    form.imageViewerModeIndex = twoSegmentViewerModeIndex(viewerMode);
    form.imageViewerExpertModeIndex = segmentIndex(viewerMode);
    form.fullScreenZoom = ViewerSettings::enterFullScreenWhenZooming();
    form.disableSwipeBack = ViewerSettings::disableSwipeBackGesture();
    form.showImageSizeInfo = ViewerSettings::showImageSizeInfo();
    form.fillHoles = MapViewSettings::fillHoles();
    form.adjustHorizonDisabled = !MapViewSettings::adjustHorizon();
    form.limitTiltAngle = MapViewSettings::limitTiltAngle();
    form.drawBackground = MapViewSettings::drawBackground();
    form.smoothBackground = MapViewSettings::smoothBackground();
    form.collectionSortIndex = static_cast<int>(FilterSettings::filterSortType());
    form.prefixSort = FilterSettings::usePrefixSort();
    form.limitZoom = Settings::limitZoom.value();
    form.filterButtonIndex = segmentIndex(Settings::filterButtonMode.value());
    form.featureTypeIndex = segmentIndex(Settings::featureType.value());
    // Read straight from the store because saveSettings only writes this key and updates no
    // application-wide value for it.
    form.recalculateFeatures = Settings::recalculateFeatures.read();
    form.disableImageCache = !MapViewSettings::imageCacheEnabled();
    form.clearHistory = !ArchiveSettings::storeHistory();
    form.ssmIndex = segmentIndex(Settings::ssmVersion.value());
    form.featureWeigthing = Settings::featureWeigthing.value();
    form.selectionImageSizeIndex = segmentIndex(FilterSettings::selectionIconSizeStep());
    form.distancesIndex = segmentIndex(GridSettings::distanceUnitType());
    return form;
}

}  // namespace vorla
