#pragma once
// The one table of user-defaults keys: every key the program reads or writes is
// a row here, and code reaches the store only through these rows, never by a
// key string of its own. See model/Setting.h for what each kind does.
//
// Adding a key is one line in the section of the folder that owns it:
//
//     inline KIND<TYPE> name{"key", DEFAULT, CHECK};
//
// with a comment line above it when the name does not say enough (no comment
// at the end of the line: aligned end comments make neighbouring rows change).
//
// - KIND: OnceSetting (an application-wide value, read once on first use) or
//   LiveSetting (read from the store at every use).
// - TYPE: bool, long long, double, float or QString.
// - name: the key itself ("storeHistory" is `Settings::storeHistory`), in
//   lowerCamelCase ("ServiceKey" is `serviceKey`).
// - DEFAULT: the value when the key is absent or its stored value fails CHECK.
// - CHECK (may be left out): a function `bool (const TYPE&)`, such as
//   inRange<0, 2>; a stored value it rejects counts as absent.
//
// A value of another type than the stored one (a Boolean kept as an integer
// index, an enumeration, a value held in one byte) is an accessor of its owner
// over the row, so the store is still read once. SettingsTest checks that no
// key appears twice and that every default passes its own check.

#include "model/Setting.h"

#include <QString>

namespace vorla::Settings {

// Application state (model)
// Whether the history of viewed images is kept in "history.plist".
inline OnceSetting<bool> storeHistory{"storeHistory", true};
// Set: the next start computes every feature vector again; that start clears it.
inline LiveSetting<bool> recalculateFeatures{"recalculateFeatures", false};
// The days of use: the last one as "yyyy-MM-dd", and their number.
inline LiveSetting<QString> lastAppUsageDay{"lastAppUsageDay", QStringLiteral("0000-00-00")};
inline LiveSetting<long long> appUsageCount{"appUsageCount", 0};
// The expert sections show while it equals the access code; never written.
inline LiveSetting<QString> serviceKey{"ServiceKey", QString()};

// Map view (mapview)
// 1: the dark map (black background, opaque drawing); other values: the light map.
inline OnceSetting<long long> mapMode{"mapMode", 1};
// Filler copies are drawn and selectable.
inline OnceSetting<bool> fillHoles{"fillHoles", true};
inline OnceSetting<bool> adjustHorizonDisabled{"adjustHorizonDisabled", false};
// Without the horizon adjustment: a tilt limit of 40 instead of 60 degrees.
inline OnceSetting<bool> limitTiltAngle{"limitTiltAngle", false};
// The background mini-map is drawn and placed.
inline OnceSetting<bool> drawBackground{"drawBackground", true};
// The mini-map is magnified with linear instead of nearest-neighbour filtering.
inline OnceSetting<bool> smoothBackground{"smoothBackground", false};
// The high-resolution size set; read again whenever a map view is made.
inline LiveSetting<bool> highResolution{"highResolution", false};

// Map screen (mapscreen)
// Zooming out stops where the map still covers the screen.
inline OnceSetting<bool> limitZoom{"limitZoom", true};
// 0: the blurred plate with the dark picture, 1: with the light one, 2: the transparent button.
inline OnceSetting<long long> filterButtonMode{"filterButtonMode", 0};
// The kind of collection the map and the filter work with (CollectionSelection).
inline OnceSetting<long long> selectedCollectionType{"selectedCollectionType", 0, inRange<0, 2>};
// The sorter's parameters: the compared slice of the vector, the variant and
// the weight of the descriptor values.
inline OnceSetting<long long> featureType{"featureType", 2, inRange<0, 3>};
inline OnceSetting<long long> ssmVersion{"ssmVersion", 0, inRange<0, 4>};
// A stored NaN would differ from itself and make every comparison of the
// weight report a change: only finite values count.
inline OnceSetting<float> featureWeigthing{"featureWeigthing", 1.0f, isFinite<float>};
// The tutorial: its introduction and its usage steps have been seen.
inline LiveSetting<bool> userHasSeenIntro{"userHasSeenIntro", false};
inline LiveSetting<bool> userHasSeenUsage{"userHasSeenUsage", false};
// The review request has been made (no store exists: it is only recorded).
inline LiveSetting<bool> userHasBeenAskedForReview{"userHasBeenAskedForReview", false};

// Image views and viewer (imageviews, viewer)
inline OnceSetting<bool> enterFullScreenWhenZooming{"enterFullScreenWhenZooming", true};
// Absent or outside 0 to 2: ViewerSettings::defaultImageViewerMode (see valueOr).
inline OnceSetting<long long> imageViewerMode{"imageViewerMode", 0, inRange<0, 2>};
// The slideshow's interval in seconds; the image container makes 0 or less 3.
inline OnceSetting<double> slideshowTime{"slideshowTime", 3.0};
// The back swipe stays off on the viewer (ViewerSettings).
inline OnceSetting<bool> disableSwipeBackGesture{"disableSwipeBackGesture", true};
// The information dialog lists the image's pixel and file sizes.
inline OnceSetting<bool> showImageSizeInfo{"showImageSizeInfo", false};
// The notice about favourites kept by the program itself is not shown again.
inline LiveSetting<bool> noFavoriteInfo{"noFavoriteInfo", false};
// The geographic map's span in degrees and its map type; a span of 0 stands
// for 0.01 where it is used (ViewerSettings), and so does a non-finite one.
inline LiveSetting<double> mapSpanLatitude{"MapSpanLatitude", 0.0, isFinite<double>};
inline LiveSetting<double> mapSpanLongitude{"MapSpanLongitude", 0.0, isFinite<double>};
inline LiveSetting<long long> mapType{"MapType", 0};

// Library (library)

// Grid (grid)
// 0: metric, 1: imperial, 2: no distance labels (GridSettings).
inline OnceSetting<long long> distanceUnitType{"distanceUnitType", 0, inRange<0, 2>};
// The album that "Add to Album" of the viewer and the grid preselects.
inline LiveSetting<QString> lastAddAlbumIdentifier{"lastAddAlbumIdentifier", QString()};

// Filter (filter)
// The raw segment index of the filter lists' order; FilterSettings maps it.
inline OnceSetting<long long> filterSortType{"filterSortType", 1};
inline OnceSetting<bool> usePrefixSort{"usePrefixSort", false};
// 0 small, 1 medium, 2 large filter rows; taken as stored.
inline OnceSetting<long long> selectionIconSizeStep{"selectionIconSizeStep", 1};

// Settings screens (settings)

}  // namespace vorla::Settings
