// The saving rules: what reaches the store and the settings values, and
// which effects each change has (counted). Each case runs in its own process
// with an empty store of its own.

#include "CountingSettingsEffects.h"
#include "model/CollectionSelection.h"
#include "model/FilterSettings.h"
#include "model/GridSettings.h"
#include "model/MapViewSettings.h"
#include "model/Settings.h"
#include "platform/system/UserDefaults.h"
#include "settings/SettingsSaving.h"
#include "settings/SettingsTable.h"

#include <gtest/gtest.h>

#include <limits>

namespace vorla::test {
namespace {

// What saving the unchanged form always does: the filter button's update.
constexpr int unconditionalCalls = 1;

// The slider's value is rounded to the nearest half second. 2.74 doubled is 5.48, which rounds to
// 5 and gives 2.5; 2.76 doubled is 5.52, which rounds to 6 and gives 3.0. The label has to show
// the same rounded value that is stored.
TEST(SettingsSaving, TheSlideshowTimeIsStoredInHalfSeconds) {
    struct Case {
        float slider;
        double stored;
        const char* label;
    };
    for (const Case& c : {Case{2.74f, 2.5, "2.5 s"}, Case{2.76f, 3.0, "3.0 s"},
                          Case{1.0f, 1.0, "1.0 s"}, Case{9.9f, 10.0, "10.0 s"}}) {
        // Read anew in each round, so the time is the only difference from what the round before
        // has stored.
        SettingsForm form = SettingsForm::fromSettings();
        form.slideshowTime = c.slider;
        CountingSettingsEffects effects;
        saveSettings(form, false, effects);
        // The value held in memory and the key in the store are checked separately, since saving
        // has to update both.
        EXPECT_DOUBLE_EQ(Settings::slideshowTime.value(), c.stored) << c.slider;
        EXPECT_DOUBLE_EQ(UserDefaults::standard().doubleForKey("slideshowTime"), c.stored);
        EXPECT_EQ(SettingsTable::slideshowLabelText(c.slider), QString::fromLatin1(c.label));
        EXPECT_EQ(effects.total(), unconditionalCalls) << "the slideshow touches no screen";
    }
}

// Two saves of an unchanged form give two filter button updates and nothing else. The keys are
// written even when their value equals the default, so a key that was absent before exists
// afterwards.
TEST(SettingsSaving, NothingChangedTouchesNothing) {
    CountingSettingsEffects effects;
    saveSettings(SettingsForm::fromSettings(), false, effects);
    saveSettings(SettingsForm::fromSettings(), false, effects);
    EXPECT_EQ(effects.total(), 2 * unconditionalCalls);
    EXPECT_EQ(effects.count("updateFilterButton"), 2);
    EXPECT_TRUE(UserDefaults::standard().hasObjectForKey("fillHoles")) << "written all the same";
}

// Both saves share one counter, so the counts add up. Switching on normalizes the view once and
// leaves the cache alone; switching off brings normalizing to 2 and clears the cache for the first
// time.
TEST(SettingsSaving, HighResolutionOffClearsTheCacheAndNormalizesOnOnlyNormalizes) {
    CountingSettingsEffects effects;
    SettingsForm form = SettingsForm::fromSettings();
    form.highResolution = true;
    saveSettings(form, true, effects);
    EXPECT_TRUE(MapViewSettings::isHighResolution());
    EXPECT_EQ(MapViewSettings::sizes(), MapResolutionSizes::highResolution());
    EXPECT_EQ(effects.count("normalizeMapView"), 1);
    EXPECT_EQ(effects.count("clearImageCache"), 0);

    form.highResolution = false;
    saveSettings(form, true, effects);
    EXPECT_FALSE(UserDefaults::standard().boolForKey("highResolution"));
    EXPECT_EQ(MapViewSettings::sizes(), MapResolutionSizes::normal());
    EXPECT_EQ(effects.count("normalizeMapView"), 2);
    EXPECT_EQ(effects.count("clearImageCache"), 1);
}

// Each of the four settings leads to the same three calls, and to each of them once per save.
TEST(SettingsSaving, EachDrawingChangeRedrawsTheMapOnce) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(SettingsForm&);
    };
    const Case cases[] = {
        {"fill holes", [](SettingsForm& f) { f.fillHoles = !f.fillHoles; }},
        {"map mode", [](SettingsForm& f) { f.mapModeIndex = 1 - f.mapModeIndex; }},
        {"horizon", [](SettingsForm& f) { f.adjustHorizonDisabled = !f.adjustHorizonDisabled; }},
        {"tilt limit", [](SettingsForm& f) { f.limitTiltAngle = !f.limitTiltAngle; }},
    };
    for (const Case& c : cases) {
        // The store is not reset between the rounds: each one starts from what the round before
        // has saved and flips one more setting.
        SettingsForm form = SettingsForm::fromSettings();
        c.change(form);
        CountingSettingsEffects effects;
        saveSettings(form, true, effects);
        EXPECT_EQ(effects.count("limitAngle"), 1) << c.name;
        EXPECT_EQ(effects.count("dropBackingImage"), 1) << c.name;
        EXPECT_EQ(effects.count("drawMap"), 1) << c.name;
        // Three drawing calls and the filter button's update make 4. The total also rules out
        // effects that are not named here, such as clearing the cache.
        EXPECT_EQ(effects.total(), 3 + unconditionalCalls) << c.name;
        EXPECT_EQ(SettingsForm::fromSettings(), form) << c.name << ": the values follow";
    }
    // The end state after all rounds: fill holes went from its default true to false, and the map
    // mode from 1 to 1 - 1 = 0.
    EXPECT_FALSE(MapViewSettings::fillHoles());
    EXPECT_FALSE(MapViewSettings::isDarkMapMode());
    EXPECT_EQ(UserDefaults::standard().integerForKey("mapMode"), 0);
}

// Without a map screen the new value reaches the store only. The value in use stays as it was and
// no effect is called, not even the filter button's update.
TEST(SettingsSaving, TheBackgroundIsRedrawnWithTheMapScreenOnly) {
    SettingsForm form = SettingsForm::fromSettings();
    form.drawBackground = false;
    CountingSettingsEffects withoutMap(false);
    saveSettings(form, false, withoutMap);
    EXPECT_FALSE(UserDefaults::standard().boolForKey("drawBackground"));
    EXPECT_TRUE(MapViewSettings::drawBackground()) << "kept until the next start";
    EXPECT_EQ(withoutMap.total(), 0);

    // The store already holds false from the first save, yet the redraw still happens. The change
    // is therefore not judged by the store alone, or it would be lost once a map screen is there.
    CountingSettingsEffects effects;
    saveSettings(form, false, effects);
    EXPECT_FALSE(MapViewSettings::drawBackground());
    EXPECT_EQ(effects.count("drawBackground"), 1);
    EXPECT_EQ(effects.count("updateBackgroundTransform"), 1);
}

// The four marks are two flags in the settings and two calls to the effects. Together they make
// the grids, the selection and the sorted map give up results based on the old weight.
TEST(SettingsSaving, ANewWeightSetsItsFourMarks) {
    SettingsForm form = SettingsForm::fromSettings();
    form.featureWeigthing = 2.5f;
    CountingSettingsEffects effects;
    saveSettings(form, true, effects);
    EXPECT_TRUE(GridSettings::similarityParametersChanged());
    EXPECT_TRUE(CollectionSelection::forceSelectionChanged());
    EXPECT_EQ(effects.count("dropSortedMap"), 1);
    EXPECT_EQ(effects.count("setForceResortingOfMap"), 1);
    EXPECT_FLOAT_EQ(Settings::featureWeigthing.value(), 2.5f);
    EXPECT_FLOAT_EQ(float(UserDefaults::standard().doubleForKey("featureWeigthing")), 2.5f);

    // The form is the same object, but the value in use is 2.5 by now, so the counter has to stay
    // at 1.
    saveSettings(form, true, effects);
    EXPECT_EQ(effects.count("dropSortedMap"), 1) << "the same weight again changes nothing";
}

// NaN is unequal even to itself, so a plain comparison of the old and the new weight would see a
// change at each of the three saves and drop the sorted map each time. Read as 1, the weight
// compares equal.
TEST(SettingsSaving, AStoredNaNWeightIsNoChangeAtEverySave) {
    UserDefaults::standard().setDouble("featureWeigthing",
                                       std::numeric_limits<double>::quiet_NaN());
    CountingSettingsEffects effects;
    for (int i = 0; i < 3; ++i)
        saveSettings(SettingsForm::fromSettings(), true, effects);
    EXPECT_EQ(effects.count("dropSortedMap"), 0);
    EXPECT_EQ(effects.count("setForceResortingOfMap"), 0);
    EXPECT_FALSE(GridSettings::similarityParametersChanged());

    SettingsForm form = SettingsForm::fromSettings();
    // Now the NaN comes from the form itself and does not pass through the read rule, so saving
    // has to catch it. The weight in use stays 1.
    form.featureWeigthing = std::numeric_limits<float>::quiet_NaN();
    saveSettings(form, true, effects);
    EXPECT_EQ(effects.count("dropSortedMap"), 0) << "a NaN from the slider is not stored";
    EXPECT_FLOAT_EQ(Settings::featureWeigthing.value(), 1.0f);
}

// The second save repeats the same unit, so the count must stay at 1. Each reload affects the
// grids, which is why an unchanged unit must not cause one.
TEST(SettingsSaving, ANewDistanceUnitReloadsTheGridsOnceTheSameNone) {
    SettingsForm form = SettingsForm::fromSettings();
    form.distancesIndex = 1;
    CountingSettingsEffects effects;
    saveSettings(form, false, effects);
    EXPECT_EQ(GridSettings::distanceUnitType(), 1);
    EXPECT_EQ(effects.count("reloadGridCollectionViews"), 1);
    saveSettings(form, false, effects);
    EXPECT_EQ(effects.count("reloadGridCollectionViews"), 1);
}

// Step 2 differs from the default 1, so the first save refreshes the filter screens and the second
// finds nothing to do.
TEST(SettingsSaving, ANewRowSizeRefreshesTheFilters) {
    SettingsForm form = SettingsForm::fromSettings();
    form.selectionImageSizeIndex = 2;
    CountingSettingsEffects effects;
    saveSettings(form, false, effects);
    saveSettings(form, false, effects);
    EXPECT_EQ(FilterSettings::selectionIconSizeStep(), 2);
    EXPECT_EQ(effects.count("refreshFilterScreens"), 1);
}

// -1 stands for a control without a selected segment. Four settings then get their default:
// feature type 2, ssm 0, viewer mode 0 and distance unit 0. The filter button mode and the icon
// size step keep what they had.
TEST(SettingsSaving, ControlsWithoutASelectionStoreTheReadRulesDefaults) {
    UserDefaults& defaults = UserDefaults::standard();
    SettingsForm form = SettingsForm::fromSettings();
    form.featureTypeIndex = -1;
    form.ssmIndex = -1;
    form.imageViewerModeIndex = -1;
    form.distancesIndex = -1;
    form.filterButtonIndex = -1;
    form.selectionImageSizeIndex = -1;
    // Set to 2 because the default is 0: only then can a kept value be told apart from one that
    // was reset.
    Settings::filterButtonMode.store(2);
    CountingSettingsEffects effects;
    saveSettings(form, false, effects);
    EXPECT_EQ(defaults.integerForKey("featureType"), 2);
    EXPECT_EQ(Settings::featureType.value(), 2);
    EXPECT_EQ(defaults.integerForKey("ssmVersion"), 0);
    EXPECT_EQ(defaults.integerForKey("imageViewerMode"), 0);
    EXPECT_EQ(GridSettings::distanceUnitType(), 0);
    EXPECT_EQ(Settings::filterButtonMode.value(), 2) << "kept";
    EXPECT_EQ(FilterSettings::selectionIconSizeStep(), 1) << "kept";
    // The size step is kept and the distance unit was 0 before, so neither setting has changed and
    // no screen is refreshed.
    EXPECT_EQ(effects.count("refreshFilterScreens"), 0);
    EXPECT_EQ(effects.count("reloadGridCollectionViews"), 0);

    // Indices past the upper end are treated like -1: 4 is stored as 2, and 5 as 0.
    form.featureTypeIndex = 4;
    form.ssmIndex = 5;
    saveSettings(form, false, effects);
    EXPECT_EQ(defaults.integerForKey("featureType"), 2);
    EXPECT_EQ(defaults.integerForKey("ssmVersion"), 0);
}

// The second argument of saveSettings decides which of the two viewer mode controls counts. With
// true the expert index 2 is stored; with false the other control's -1 is used, and that is stored
// as 0.
TEST(SettingsSaving, TheViewerModeComesFromTheControlOfTheShownSections) {
    SettingsForm form = SettingsForm::fromSettings();
    form.imageViewerExpertModeIndex = 2;
    form.imageViewerModeIndex = -1;
    CountingSettingsEffects effects;
    saveSettings(form, true, effects);
    EXPECT_EQ(Settings::imageViewerMode.value(), 2);
    saveSettings(form, false, effects);
    EXPECT_EQ(Settings::imageViewerMode.value(), 0) << "mode 2 saved without the expert sections";
    EXPECT_EQ(UserDefaults::standard().integerForKey("imageViewerMode"), 0);
}

// Changes several switches in one save, each away from its default, so a switch that does not
// reach its key shows up as a default left in place.
TEST(SettingsSaving, ADisabledImageCacheIsEmptiedAndTheSwitchesReachTheirKeys) {
    SettingsForm form = SettingsForm::fromSettings();
    form.disableImageCache = true;
    form.clearHistory = true;
    form.collectionSortIndex = 0;
    form.prefixSort = true;
    form.limitZoom = false;
    form.recalculateFeatures = true;
    CountingSettingsEffects effects;
    saveSettings(form, false, effects);
    EXPECT_FALSE(MapViewSettings::imageCacheEnabled());
    EXPECT_EQ(effects.count("clearImageCache"), 1);
    // The key has the opposite sense of the switch: clearHistory on is stored as storeHistory off.
    // The image cache above is reversed in the same way.
    EXPECT_FALSE(UserDefaults::standard().boolForKey("storeHistory"));
    EXPECT_EQ(FilterSettings::filterSortType(), FilterSortType::byName);
    EXPECT_TRUE(FilterSettings::usePrefixSort());
    EXPECT_FALSE(Settings::limitZoom.value());
    EXPECT_TRUE(Settings::recalculateFeatures.read());
}

}  // namespace
}  // namespace vorla::test
