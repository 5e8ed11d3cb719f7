#pragma once
// The image viewer's application-wide values that other parts set or read
// before the viewer exists. Safe from any thread.
// - defaultImageViewerMode: the mode used when "imageViewerMode" is absent or
//   holds 3 or more; initially 0; set to 1 on the very first launch and by the
//   map screen when photo access has not been decided yet.
// - enterFullScreenWhenZooming: the read-once setting of that name
//   (model/Settings.h); the settings screen writes the key and this value.
// - disableSwipeBackGesture (true when absent) and showImageSizeInfo (false
//   when absent): read once; their setters write the key and the value.
// - noFavoriteInfo: the local-favourite notice is suppressed; read from the
//   store at every use (false when absent).
// - The geographic map's span and map type, read from the store at every
//   use: a stored span of 0 (or none), one that is not finite, negative, or
//   wider than 180 degrees of latitude or 360 of longitude gives 0.01
//   degrees; the setters write what they get; mapType is 0 when absent or
//   outside 0 to 2.

namespace vorla::ViewerSettings {

long long defaultImageViewerMode();
void setDefaultImageViewerMode(long long mode);

bool enterFullScreenWhenZooming();
void setEnterFullScreenWhenZooming(bool enter);

bool disableSwipeBackGesture();
void setDisableSwipeBackGesture(bool disable);
bool showImageSizeInfo();
void setShowImageSizeInfo(bool show);

bool noFavoriteInfo();
void setNoFavoriteInfo(bool suppress);

inline constexpr double minimumMapSpan = 0.01;
double mapSpanLatitude();
double mapSpanLongitude();
void setMapSpan(double latitudeDelta, double longitudeDelta);
long long mapType();
void setMapType(long long type);

}  // namespace vorla::ViewerSettings
