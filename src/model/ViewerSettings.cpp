#include "model/ViewerSettings.h"

#include "platform/system/UserDefaults.h"

#include <atomic>

namespace vorla::ViewerSettings {

namespace {

std::atomic<long long> imageViewerMode{0};

std::atomic<bool>& fullScreenWhenZooming() {
    static std::atomic<bool> value = [] {
        UserDefaults& defaults = UserDefaults::standard();
        const QString key = QStringLiteral("enterFullScreenWhenZooming");
        return !defaults.hasObjectForKey(key) || defaults.boolForKey(key);
    }();
    return value;
}

}  // namespace

long long defaultImageViewerMode() {
    return imageViewerMode.load();
}
void setDefaultImageViewerMode(long long mode) {
    imageViewerMode.store(mode);
}

bool enterFullScreenWhenZooming() {
    return fullScreenWhenZooming().load();
}
void setEnterFullScreenWhenZooming(bool enter) {
    fullScreenWhenZooming().store(enter);
}

}  // namespace vorla::ViewerSettings
