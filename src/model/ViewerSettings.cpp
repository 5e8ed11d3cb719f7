#include "model/ViewerSettings.h"

#include "model/DefaultsFlag.h"

#include <atomic>

namespace vorla::ViewerSettings {

namespace {
std::atomic<long long> imageViewerMode{0};
DefaultsFlag fullScreenWhenZooming("enterFullScreenWhenZooming", true);
}  // namespace

long long defaultImageViewerMode() {
    return imageViewerMode.load();
}
void setDefaultImageViewerMode(long long mode) {
    imageViewerMode.store(mode);
}

bool enterFullScreenWhenZooming() {
    return fullScreenWhenZooming.value();
}
void setEnterFullScreenWhenZooming(bool enter) {
    fullScreenWhenZooming.set(enter);
}

}  // namespace vorla::ViewerSettings
