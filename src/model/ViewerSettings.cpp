#include "model/ViewerSettings.h"

#include "model/Settings.h"

#include <atomic>

namespace vorla::ViewerSettings {

namespace {
std::atomic<long long> defaultMode{0};
}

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

}  // namespace vorla::ViewerSettings
