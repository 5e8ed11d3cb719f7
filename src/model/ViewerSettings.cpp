#include "model/ViewerSettings.h"

#include "model/Settings.h"

#include <atomic>

namespace vorla::ViewerSettings {

namespace {
std::atomic<long long> defaultMode{0};

// The map keeps no span of 0: a span never written (or written as 0) opens
// the map at street level instead.
double usableSpan(double stored) {
    return stored == 0 ? minimumMapSpan : stored;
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
    return usableSpan(Settings::mapSpanLatitude.read());
}
double mapSpanLongitude() {
    return usableSpan(Settings::mapSpanLongitude.read());
}
void setMapSpan(double latitudeDelta, double longitudeDelta) {
    Settings::mapSpanLatitude.write(latitudeDelta);
    Settings::mapSpanLongitude.write(longitudeDelta);
}

long long mapType() {
    return Settings::mapType.read();
}
void setMapType(long long type) {
    Settings::mapType.write(type);
}

}  // namespace vorla::ViewerSettings
