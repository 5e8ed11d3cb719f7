// The program's settings values as a user's store gives them: every key the
// program knows, the empty store's values and hand-edited ones. Each case runs
// in its own process (the values are read once), so each sets the store up
// before its first read.

#include "model/CollectionSelection.h"
#include "model/ExpertAccess.h"
#include "model/FilterSettings.h"
#include "model/GridSettings.h"
#include "model/MapViewSettings.h"
#include "model/Settings.h"
#include "model/ViewerSettings.h"
#include "platform/system/UserDefaults.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

namespace vorla {
namespace {

TEST(SettingsValues, TheTableHoldsExactlyTheProgramsKeys) {
    const QStringList expected = {
        "mapMode",
        "fillHoles",
        "adjustHorizonDisabled",
        "limitTiltAngle",
        "drawBackground",
        "smoothBackground",
        "highResolution",
        "slideshowTime",
        "limitZoom",
        "filterButtonMode",
        "selectedCollectionType",
        "featureType",
        "ssmVersion",
        "featureWeigthing",
        "filterSortType",
        "usePrefixSort",
        "selectionIconSizeStep",
        "distanceUnitType",
        "enterFullScreenWhenZooming",
        "disableSwipeBackGesture",
        "showImageSizeInfo",
        "imageViewerMode",
        "storeHistory",
        "recalculateFeatures",
        "userHasSeenIntro",
        "userHasSeenUsage",
        "noFavoriteInfo",
        "lastAppUsageDay",
        "appUsageCount",
        "userHasBeenAskedForReview",
        "ServiceKey",
        "MapSpanLatitude",
        "MapSpanLongitude",
        "MapType",
        "lastAddAlbumIdentifier",
    };
    // Collected as a set because the comparison is about membership; the order of the table plays
    // no part.
    QSet<QString> keys;
    for (const SettingDescription* setting : SettingDescription::allSettings())
        keys.insert(setting->key());
    const QSet<QString> wanted(expected.begin(), expected.end());
    // The set drops repeats, so a key listed twice makes it smaller than the list.
    EXPECT_EQ(wanted.size(), expected.size()) << "a key listed twice";
    // The differences are taken in both directions and reported key by key, so a failure names the
    // key to add to the table or to this list.
    for (const QString& key : wanted - keys)
        ADD_FAILURE() << "no row for " << key.toStdString();
    for (const QString& key : keys - wanted)
        ADD_FAILURE() << "a row the program does not know: " << key.toStdString();
}

// A named check held as a function: the setting is read when expectAll calls it, not when the list
// is built.
struct ValueCase {
    const char* name;
    std::function<bool()> holds;
};

void expectAll(const std::vector<ValueCase>& cases) {
    // EXPECT_TRUE does not stop the loop, so one run reports each default that is off, by its
    // name.
    for (const ValueCase& c : cases)
        EXPECT_TRUE(c.holds()) << c.name;
}

// Nothing may write to the store before these checks. Changing a default in the program means
// changing its row here.
TEST(SettingsValues, AnEmptyStoreGivesTheDefaults) {
    const UserDefaults& defaults = UserDefaults::standard();
    expectAll({
        {"dark map", [] { return MapViewSettings::isDarkMapMode(); }},
        {"holes filled", [] { return MapViewSettings::fillHoles(); }},
        {"horizon adjusted", [] { return MapViewSettings::adjustHorizon(); }},
        {"tilt not limited", [] { return !MapViewSettings::limitTiltAngle(); }},
        {"background drawn", [] { return MapViewSettings::drawBackground(); }},
        {"background unsmoothed", [] { return !MapViewSettings::smoothBackground(); }},
        {"low resolution", [] { return !MapViewSettings::isHighResolution(); }},
        {"slideshow 3 s", [] { return Settings::slideshowTime.value() == 3.0; }},
        {"zoom limited", [] { return Settings::limitZoom.value(); }},
        {"filter button mode 0", [] { return Settings::filterButtonMode.value() == 0; }},
        {"years",
         [] { return CollectionSelection::selectedCollectionType() == CollectionType::years; }},
        {"feature type 2", [] { return Settings::featureType.value() == 2; }},
        {"sorting variant 0", [] { return Settings::ssmVersion.value() == 0; }},
        {"weight 1", [] { return Settings::featureWeigthing.value() == 1.0f; }},
        {"by date decreasing",
         [] { return FilterSettings::filterSortType() == FilterSortType::byDateDecreasing; }},
        {"no prefix sort", [] { return !FilterSettings::usePrefixSort(); }},
        {"medium rows", [] { return FilterSettings::selectionIconSizeStep() == 1; }},
        {"metric",
         [] { return GridSettings::distanceUnitType() == GridSettings::metricDistances; }},
        {"similarity unchanged", [] { return !GridSettings::similarityParametersChanged(); }},
        {"full screen when zooming", [] { return ViewerSettings::enterFullScreenWhenZooming(); }},
        {"swipe back disabled", [] { return ViewerSettings::disableSwipeBackGesture(); }},
        {"no image sizes", [] { return !ViewerSettings::showImageSizeInfo(); }},
        {"favourite notice shown", [] { return !ViewerSettings::noFavoriteInfo(); }},
        {"span 0.01", [] { return ViewerSettings::mapSpanLatitude() == 0.01; }},
        {"span 0.01 wide", [] { return ViewerSettings::mapSpanLongitude() == 0.01; }},
        {"map type 0", [] { return ViewerSettings::mapType() == 0; }},
        {"history stored", [] { return Settings::storeHistory.value(); }},
        {"no album preselected", [] { return !Settings::lastAddAlbumIdentifier.stored(); }},
        {"no expert sections", [&defaults] { return !ExpertAccess::isGranted(defaults); }},
    });
}

// What a user's hand-edited Vorla.conf may hold: the rows' rules apply and
// nothing else breaks.
TEST(SettingsValues, HandEditedValuesFollowTheRowsRules) {
    // All the writes come before the first getter, because a value that is read once would ignore
    // a later write.
    UserDefaults& defaults = UserDefaults::standard();
    // An index of 3 fails the row's check and reads as 0, the metric default.
    defaults.setInteger("distanceUnitType", 3);
    defaults.setInteger("filterSortType", 5);
    // Text holding a number is converted, so "7" reads as 7. It also passes the row's check,
    // although 7 is far above the default step of 1.
    defaults.setString("selectionIconSizeStep", "7");
    // The boolean reader takes the text "yes" as true, which differs from the default false and so
    // shows that the text was used.
    defaults.setString("usePrefixSort", "yes");
    // The two spans are judged separately: latitude 0 is refused and reads as 0.01, while
    // longitude 0.2 is kept.
    defaults.setDouble("MapSpanLatitude", 0);
    defaults.setDouble("MapSpanLongitude", 0.2);
    // An integer does not count as text here, so stored() is empty and read() gives the empty
    // default.
    defaults.setInteger("lastAddAlbumIdentifier", 42);
    defaults.setString("showImageSizeInfo", "sometimes");
    EXPECT_EQ(GridSettings::distanceUnitType(), 0);
    EXPECT_EQ(FilterSettings::filterSortType(), FilterSortType::byDateDecreasing);
    // Falling back does not repair the store: the getter reports byDateDecreasing while the key
    // still holds 5.
    EXPECT_EQ(defaults.integerForKey("filterSortType"), 5) << "the store keeps the raw index";
    EXPECT_EQ(FilterSettings::selectionIconSizeStep(), 7);
    EXPECT_TRUE(FilterSettings::usePrefixSort());
    EXPECT_EQ(ViewerSettings::mapSpanLatitude(), 0.01);
    EXPECT_EQ(ViewerSettings::mapSpanLongitude(), 0.2);
    EXPECT_FALSE(Settings::lastAddAlbumIdentifier.stored().has_value());
    EXPECT_EQ(Settings::lastAddAlbumIdentifier.read(), QString());
    EXPECT_FALSE(ViewerSettings::showImageSizeInfo());
}

// Spans no map can show and types the map lacks read as the first showing's.
TEST(SettingsValues, MapSpansAndTypesOutsideTheirRangesReadAsTheDefaults) {
    UserDefaults& defaults = UserDefaults::standard();
    const double inf = std::numeric_limits<double>::infinity();
    // Each row holds the stored latitude and longitude, then the two expected readings. The limits
    // themselves pass (180 and 360), as does a tiny positive span such as 1e-9, while 0, negative,
    // NaN, infinite and larger values read as 0.01.
    const std::vector<std::tuple<double, double, double, double>> spans = {
        {0, 0.2, 0.01, 0.2},  {std::nan(""), -1, 0.01, 0.01}, {200, 400, 0.01, 0.01},
        {180, 360, 180, 360}, {inf, -inf, 0.01, 0.01},        {0.5, 1e-9, 0.5, 1e-9},
    };
    // The same two keys are rewritten on each pass, so this works only because the spans are read
    // from the store anew at each call.
    for (const auto& [latitude, longitude, readLatitude, readLongitude] : spans) {
        defaults.setDouble("MapSpanLatitude", latitude);
        defaults.setDouble("MapSpanLongitude", longitude);
        EXPECT_EQ(ViewerSettings::mapSpanLatitude(), readLatitude) << latitude;
        EXPECT_EQ(ViewerSettings::mapSpanLongitude(), readLongitude) << longitude;
    }
    // Pairs of stored and expected type: 0 to 2 are kept, and 3, 7 and -1 read as 0.
    for (const auto& [stored, read] : std::vector<std::pair<long long, long long>>{
             {0, 0}, {1, 1}, {2, 2}, {3, 0}, {7, 0}, {-1, 0}}) {
        defaults.setInteger("MapType", stored);
        EXPECT_EQ(ViewerSettings::mapType(), read) << stored;
    }
}

// A stored 0 has to be told from an absent key: the empty store gives byDateDecreasing, but index
// 0 is a valid choice of its own.
TEST(SettingsValues, AStoredSortIndexOfZeroMeansByName) {
    UserDefaults::standard().setInteger("filterSortType", 0);
    EXPECT_EQ(FilterSettings::filterSortType(), FilterSortType::byName);
}

// Tests the conversion directly, without the store. Indices 0 to 2 have their own orders, and the
// others tried (3, 5 and -1) become byDateDecreasing, the same order an empty store gives.
TEST(SettingsValues, EveryRawSortIndexMapsToAnOrder) {
    const std::vector<std::pair<long long, FilterSortType>> cases = {
        {0, FilterSortType::byName},           {1, FilterSortType::byDateDecreasing},
        {2, FilterSortType::byDateIncreasing}, {3, FilterSortType::byDateDecreasing},
        {5, FilterSortType::byDateDecreasing}, {-1, FilterSortType::byDateDecreasing},
    };
    for (const auto& [raw, order] : cases)
        EXPECT_EQ(filterSortTypeFromRawValue(raw), order) << raw;
}

// A NaN weight is unequal to itself: kept, it would make every comparison of
// the weight report a change and drop the sorted map at each closing of the
// settings.
TEST(SettingsValues, ANaNWeightReadsAsOne) {
    // The write has to precede the first value() call, which fixes the weight for the rest of the
    // process.
    UserDefaults::standard().setDouble("featureWeigthing", std::nan(""));
    const float weight = Settings::featureWeigthing.value();
    EXPECT_EQ(weight, 1.0f);
    EXPECT_EQ(weight, Settings::featureWeigthing.value());
}

TEST(SettingsValues, AnInfiniteWeightReadsAsOne) {
    // Infinity equals itself, unlike NaN, so a check that merely compared the weight with itself
    // would let it through.
    UserDefaults::standard().setDouble("featureWeigthing",
                                       -std::numeric_limits<double>::infinity());
    EXPECT_EQ(Settings::featureWeigthing.value(), 1.0f);
}

TEST(SettingsValues, ANaNWrittenByHandReadsAsOne) {
    // Here the value arrives as text, the form a hand edit leaves, and not as a stored double.
    UserDefaults::standard().setString("featureWeigthing", "nan");
    EXPECT_EQ(Settings::featureWeigthing.value(), 1.0f);
}

TEST(SettingsValues, TheOwnersWriteKeyAndValueTogether) {
    UserDefaults& defaults = UserDefaults::standard();
    // Each value set here differs from what the empty store gives, so a setter that did nothing
    // would show up below.
    FilterSettings::setFilterSortType(FilterSortType::byDateIncreasing);
    FilterSettings::setUsePrefixSort(true);
    FilterSettings::setSelectionIconSizeStep(2);
    GridSettings::setDistanceUnitType(GridSettings::noDistances);
    ViewerSettings::setDisableSwipeBackGesture(false);
    ViewerSettings::setShowImageSizeInfo(true);
    ViewerSettings::setNoFavoriteInfo(true);
    // Two different spans, so that swapped latitude and longitude would be noticed.
    ViewerSettings::setMapSpan(0.5, 0.25);
    ViewerSettings::setMapType(2);
    GridSettings::setSimilarityParametersChanged(true);

    // Most settings are checked twice, through the getter and through the raw key. The getter
    // alone would also pass if a setter changed just the value in memory, and the change would
    // then be lost at the next start.
    EXPECT_EQ(FilterSettings::filterSortType(), FilterSortType::byDateIncreasing);
    // The store holds the raw index, and byDateIncreasing is 2. Renumbering the orders would
    // change the meaning of values already stored.
    EXPECT_EQ(defaults.integerForKey("filterSortType"), 2);
    EXPECT_TRUE(FilterSettings::usePrefixSort());
    EXPECT_TRUE(defaults.boolForKey("usePrefixSort"));
    EXPECT_EQ(FilterSettings::selectionIconSizeStep(), 2);
    EXPECT_EQ(defaults.integerForKey("selectionIconSizeStep"), 2);
    // noDistances is index 2, which passes the check that turned a stored 3 into 0 in the
    // hand-edited case.
    EXPECT_EQ(GridSettings::distanceUnitType(), 2);
    EXPECT_EQ(defaults.integerForKey("distanceUnitType"), 2);
    EXPECT_FALSE(ViewerSettings::disableSwipeBackGesture());
    EXPECT_FALSE(defaults.boolForKey("disableSwipeBackGesture"));
    EXPECT_TRUE(ViewerSettings::showImageSizeInfo());
    EXPECT_TRUE(defaults.boolForKey("showImageSizeInfo"));
    EXPECT_TRUE(ViewerSettings::noFavoriteInfo());
    EXPECT_EQ(ViewerSettings::mapSpanLatitude(), 0.5);
    EXPECT_EQ(ViewerSettings::mapSpanLongitude(), 0.25);
    EXPECT_EQ(ViewerSettings::mapType(), 2);
    EXPECT_TRUE(GridSettings::similarityParametersChanged());
    // This flag lives in memory alone: the setter changes what the getter returns but leaves no
    // key of this name in the store.
    EXPECT_FALSE(defaults.hasObjectForKey("similarityParametersChanged"));
}

}  // namespace
}  // namespace vorla
