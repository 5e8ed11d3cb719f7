#include "model/ViewerSettings.h"

#include "model/Settings.h"

#include <atomic>
#include <cmath>

namespace vorla::ViewerSettings {

namespace {
std::atomic<long long> defaultMode{0};

// The map keeps no span of 0: a span never written (or written as 0) opens
// the map at street level instead. So does a span no map can show (not
// finite, negative, or wider than the world), which a hand-edited file or a
// map that reported a degenerate region could leave.
double usableSpan(double stored, double widest) {
    return std::isfinite(stored) && stored > 0 && stored <= widest ? stored : minimumMapSpan;
}
}  // namespace

long long defaultImageViewerMode() {
    return defaultMode.load();
}
void setDefaultImageViewerMode(long long mode) {
    defaultMode.store(mode);
}

bool enterFullScreenWhenZooming() {
    return Settings::enterFullScreenWhenZooming.value();
}
void setEnterFullScreenWhenZooming(bool enter) {
    Settings::enterFullScreenWhenZooming.set(enter);
}

bool disableSwipeBackGesture() {
    return Settings::disableSwipeBackGesture.value();
}
void setDisableSwipeBackGesture(bool disable) {
    Settings::disableSwipeBackGesture.store(disable);
}

bool showImageSizeInfo() {
    return Settings::showImageSizeInfo.value();
}
void setShowImageSizeInfo(bool show) {
    Settings::showImageSizeInfo.store(show);
}

bool noFavoriteInfo() {
    return Settings::noFavoriteInfo.read();
}
void setNoFavoriteInfo(bool suppress) {
    Settings::noFavoriteInfo.write(suppress);
}

double mapSpanLatitude() {
    return usableSpan(Settings::mapSpanLatitude.read(), 180);
}
double mapSpanLongitude() {
    return usableSpan(Settings::mapSpanLongitude.read(), 360);
}
void setMapSpan(double latitudeDelta, double longitudeDelta) {
    Settings::mapSpanLatitude.write(latitudeDelta);
    Settings::mapSpanLongitude.write(longitudeDelta);
}

long long mapType() {
    // Only the map's three types were ever written; anything else is the
    // standard map rather than an index the segmented control lacks.
    const long long stored = Settings::mapType.read();
    return stored >= 0 && stored <= 2 ? stored : 0;
}
void setMapType(long long type) {
    Settings::mapType.write(type);
}

}  // namespace vorla::ViewerSettings
