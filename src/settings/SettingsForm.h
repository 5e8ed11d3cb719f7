#pragma once
// What the settings screen's controls hold, as plain values: one field per
// control, a segment index of −1 meaning no selection. The screen fills its
// controls from `SettingsForm::fromSettings()` and reads them back into a
// form for saving (SettingsSaving.h), so what is shown and what is stored can
// be checked without the table.
//
// fromSettings reads the application-wide values (each read once from the
// store on first use, with its row's default and range rule) and
// "recalculateFeatures" from the store now. Whatever a hand-edited store
// holds, every field is a value the controls can show: a slideshow time that
// is not finite reads as the default 3. Main thread only.

namespace vorla {

struct SettingsForm {
    // Map
    int mapModeIndex = 1;
    bool fillHoles = true;
    bool limitZoom = true;
    int filterButtonIndex = 0;
    bool drawBackground = true;
    // Albums
    int collectionSortIndex = 1;
    bool prefixSort = false;
    int selectionImageSizeIndex = 1;
    // Viewer
    int imageViewerModeIndex = 0;
    float slideshowTime = 3;
    bool fullScreenZoom = true;
    bool disableSwipeBack = true;
    bool showImageSizeInfo = false;
    int distancesIndex = 0;
    bool clearHistory = false;
    // Expert
    bool highResolution = false;
    bool adjustHorizonDisabled = false;
    bool limitTiltAngle = false;
    bool smoothBackground = false;
    bool disableImageCache = false;
    int featureTypeIndex = 2;
    int ssmIndex = 0;
    float featureWeigthing = 1;
    bool recalculateFeatures = false;
    int imageViewerExpertModeIndex = 0;

    static SettingsForm fromSettings();
    friend bool operator==(const SettingsForm&, const SettingsForm&) = default;
};

// The viewer mode as the two-segment control shows it: mode 2 (and anything
// outside 0 to 2) as no selection.
int twoSegmentViewerModeIndex(long long mode);
// The slider value as stored: rounded to the nearest half second.
double roundedSlideshowTime(float sliderValue);

}  // namespace vorla
