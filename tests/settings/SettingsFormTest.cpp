// What the settings screen's controls show for the store as it is: the
// defaults of an empty store and the read rules of hand-edited values. Each
// case runs in its own process with an empty store of its own.

#include "model/CollectionSelection.h"
#include "model/ExpertAccess.h"
#include "model/FilterSettings.h"
#include "model/Settings.h"
#include "model/ViewerSettings.h"
#include "platform/system/UserDefaults.h"
#include "settings/SettingsForm.h"

#include <gtest/gtest.h>

#include <limits>

namespace vorla {
namespace {

// The expected form is filled in by hand instead of relying on what a fresh SettingsForm holds, so
// a changed initial value in the struct cannot hide a changed default in the read rules.
TEST(SettingsForm, AnEmptyStoreShowsEveryDefault) {
    SettingsForm expected;
    expected.mapModeIndex = 1;
    expected.fillHoles = true;
    expected.adjustHorizonDisabled = false;
    expected.limitTiltAngle = false;
    expected.drawBackground = true;
    expected.smoothBackground = false;
    expected.highResolution = false;
    expected.slideshowTime = 3;
    expected.limitZoom = true;
    expected.filterButtonIndex = 0;
    expected.featureTypeIndex = 2;
    expected.ssmIndex = 0;
    expected.featureWeigthing = 1;
    expected.collectionSortIndex = 1;
    expected.prefixSort = false;
    expected.selectionImageSizeIndex = 1;
    expected.distancesIndex = 0;
    expected.fullScreenZoom = true;
    expected.disableSwipeBack = true;
    expected.showImageSizeInfo = false;
    expected.imageViewerModeIndex = 0;
    expected.imageViewerExpertModeIndex = 0;
    expected.clearHistory = false;
    expected.recalculateFeatures = false;
    expected.disableImageCache = false;
    EXPECT_EQ(SettingsForm::fromSettings(), expected);
    // These three are not part of the form, so comparing the forms does not cover them.
    EXPECT_EQ(CollectionSelection::selectedCollectionType(), CollectionType::years);
    EXPECT_FALSE(ExpertAccess::isGranted(UserDefaults::standard()));
    EXPECT_TRUE(CollectionSelection::hasSelectedCollections())
        << "the go-to-map buttons work before the filter was opened";
}

// Shows both ways of treating a number outside its range: some keys fall back to a default when
// read, others hand the stored number to the control unchanged.
TEST(SettingsForm, OutOfRangeValuesReadByTheirRules) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setInteger("featureType", 7);
    defaults.setInteger("ssmVersion", 5);
    defaults.setInteger("distanceUnitType", 3);
    defaults.setInteger("filterSortType", 5);
    defaults.setInteger("selectedCollectionType", -1);
    defaults.setInteger("imageViewerMode", 4);
    // 0 is a valid mode and differs from the empty store's 1, so it shows that the stored value is
    // really read among the fallbacks around it.
    defaults.setInteger("mapMode", 0);
    // Taken as stored: the controls show no selection for them.
    defaults.setInteger("filterButtonMode", 9);
    defaults.setInteger("selectionIconSizeStep", 7);
    // The NaN weight is the exception in this group: it reads as 1, not as stored.
    defaults.setDouble("featureWeigthing", std::numeric_limits<double>::quiet_NaN());
    // Mode 4 falls back to this default. It is set to 1 because an empty store gives 0, and a
    // fallback to a fixed 0 would otherwise look the same.
    ViewerSettings::setDefaultImageViewerMode(1);

    const SettingsForm form = SettingsForm::fromSettings();
    EXPECT_EQ(form.featureTypeIndex, 2);
    EXPECT_EQ(form.ssmIndex, 0);
    EXPECT_EQ(form.distancesIndex, 0);
    EXPECT_EQ(form.collectionSortIndex, 1);
    EXPECT_EQ(CollectionSelection::selectedCollectionType(), CollectionType::years);
    EXPECT_EQ(form.imageViewerExpertModeIndex, 1) << "the default viewer mode";
    EXPECT_EQ(form.mapModeIndex, 0);
    EXPECT_EQ(form.filterButtonIndex, 9);
    EXPECT_EQ(form.selectionImageSizeIndex, 7);
    EXPECT_EQ(form.featureWeigthing, 1.0f);
}

// The lower end is not clamped to the nearest index: -1 gives 2, just as 7 does above the range,
// and not 0.
TEST(SettingsForm, FeatureTypeBelowTheRangeReadsAsTwo) {
    UserDefaults::standard().setInteger("featureType", -1);
    EXPECT_EQ(SettingsForm::fromSettings().featureTypeIndex, 2);
}

// Values of the wrong type or of absurd size must still let the whole form be read.
TEST(SettingsForm, HandEditedTextsAndHugeValuesGiveDefaultsOrRules) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setString("slideshowTime", "fast");
    defaults.setString("mapMode", "dark");
    defaults.setString("fillHoles", "maybe");
    // Far beyond what an integer can hold. No expectation looks at the resulting index; what
    // counts is that reading the form gets past the value.
    defaults.setDouble("filterButtonMode", 1e30);
    defaults.setInteger("ServiceKey", 42);
    defaults.setInteger("lastAddAlbumIdentifier", 17);
    // A span of 0 is replaced by 0.01, while the 0.2 of the other axis comes back unchanged, so
    // the two axes are corrected separately.
    defaults.setDouble("MapSpanLatitude", 0);
    defaults.setDouble("MapSpanLongitude", 0.2);

    const SettingsForm form = SettingsForm::fromSettings();
    // Only ranges are required for the texts "fast" and "dark", which leaves open which number
    // within them a text turns into.
    EXPECT_GE(form.slideshowTime, 0.0f);
    EXPECT_TRUE(form.mapModeIndex == 0 || form.mapModeIndex == 1);
    EXPECT_FALSE(ExpertAccess::isGranted(defaults)) << "a number is no access code";
    // The identifier is expected as text, so the number 17 counts as nothing stored.
    EXPECT_FALSE(Settings::lastAddAlbumIdentifier.stored().has_value());
    EXPECT_DOUBLE_EQ(ViewerSettings::mapSpanLatitude(), 0.01);
    EXPECT_DOUBLE_EQ(ViewerSettings::mapSpanLongitude(), 0.2);
}

// -5 must come out as -5, neither raised to 0 nor replaced by the default of 3.
TEST(SettingsForm, ANegativeOrHugeSlideshowTimeIsShownAsStored) {
    // The slider clamps what it shows; the form keeps the value for it.
    UserDefaults::standard().setDouble("slideshowTime", -5);
    EXPECT_FLOAT_EQ(SettingsForm::fromSettings().slideshowTime, -5.0f);
}

// One stored mode feeds two controls. Mode 2 exists in the expert control and stays 2 there, while
// the control with two segments gets -1, which means no segment is selected.
TEST(SettingsForm, ViewerModeTwoShowsAsNoSelectionInTheTwoSegmentControl) {
    UserDefaults::standard().setInteger("imageViewerMode", 2);
    const SettingsForm form = SettingsForm::fromSettings();
    EXPECT_EQ(form.imageViewerModeIndex, -1);
    EXPECT_EQ(form.imageViewerExpertModeIndex, 2);
    // The mapping on its own: 0 and 1 are kept, and a mode past the two segments gives -1.
    EXPECT_EQ(twoSegmentViewerModeIndex(0), 0);
    EXPECT_EQ(twoSegmentViewerModeIndex(1), 1);
    EXPECT_EQ(twoSegmentViewerModeIndex(3), -1);
}

}  // namespace
}  // namespace vorla
