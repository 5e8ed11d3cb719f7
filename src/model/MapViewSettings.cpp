/*
 * Holds the map's drawing values in memory and hands them out. Most user settings pass straight
 * through to their entries in Settings, while the resolution flag, the cache switch, the drawing
 * scale and the size set live here as file-level state. Changing the resolution flag does not
 * touch the sizes: they follow only when applyResolutionSettings runs afterwards.
 */
#include "model/MapViewSettings.h"

#include "model/Settings.h"
#include "platform/system/DebugLog.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace vorla {

MapResolutionSizes MapResolutionSizes::normal() {
    // The values are positional, in the order the struct declares its fields, so reordering the
    // fields silently changes their meaning.
    return {QSizeF(40, 40), 2, 2, 2.5, 1.25, 640, 5, 2, 40};
}

MapResolutionSizes MapResolutionSizes::highResolution() {
    return {QSizeF(80, 80), 4, 1, 1.25, 0.625, 375, 10, 4, 80};
}

double mainScreenScale() {
    // Without a QGuiApplication there is no screen to ask, so the application's type is checked
    // first.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return screen->devicePixelRatio();
    }
    return 1.0;
}

namespace {

// The resolution setting in memory: read on first use and again on request.
struct HighResolution {
    std::once_flag loaded;
    std::atomic<bool> value{false};

    void load() {
        std::call_once(loaded, [this] { value.store(Settings::highResolution.read()); });
    }
};
HighResolution highResolution;

std::atomic<bool> cacheEnabled{true};

struct DrawingScale {
    std::once_flag initialised;
    std::atomic<double> value{1.0};

    double get() {
        std::call_once(initialised, [this] { value.store(mainScreenScale()); });
        return value.load();
    }
    void set(double scale) {
        // Uses up the flag with an empty call, so that a later first get cannot replace the
        // assigned scale with the screen's.
        std::call_once(initialised, [] {});
        value.store(scale);
    }
};
DrawingScale drawingScaleValue;

std::mutex sizesMutex;
MapResolutionSizes currentSizes = MapResolutionSizes::normal();  // guarded by sizesMutex

}  // namespace

namespace MapViewSettings {

bool isDarkMapMode() {
    return Settings::mapMode.value() == 1;
}
void setDarkMapMode(bool dark) {
    Settings::mapMode.set(dark ? 1 : 0);
}
bool fillHoles() {
    return Settings::fillHoles.value();
}
void setFillHoles(bool fill) {
    Settings::fillHoles.set(fill);
}
bool adjustHorizon() {
    // The stored flag has the opposite sense, so getter and setter both negate it.
    return !Settings::adjustHorizonDisabled.value();
}
void setAdjustHorizon(bool adjust) {
    Settings::adjustHorizonDisabled.set(!adjust);
}
bool limitTiltAngle() {
    return Settings::limitTiltAngle.value();
}
void setLimitTiltAngle(bool limit) {
    Settings::limitTiltAngle.set(limit);
}
bool drawBackground() {
    return Settings::drawBackground.value();
}
void setDrawBackground(bool draw) {
    Settings::drawBackground.set(draw);
}
bool smoothBackground() {
    return Settings::smoothBackground.value();
}
void setSmoothBackground(bool smooth) {
    Settings::smoothBackground.set(smooth);
}
bool isHighResolution() {
    highResolution.load();
    return highResolution.value.load();
}
void setHighResolution(bool high) {
    // Loading first uses up the once-flag; otherwise the next isHighResolution would read the
    // store and overwrite this value.
    highResolution.load();
    highResolution.value.store(high);
}
void reloadHighResolution() {
    highResolution.load();
    highResolution.value.store(Settings::highResolution.read());
}

bool imageCacheEnabled() {
    return cacheEnabled.load();
}
void setImageCacheEnabled(bool enabled) {
    cacheEnabled.store(enabled);
}

double drawingScale() {
    return drawingScaleValue.get();
}
void applyDrawingScaleLimits() {
    // Both limits are 2, so a screen scale of 1 is raised to 2 and one of 3 is lowered to 2.
    drawingScaleValue.set(std::max(minDrawingScale, std::min(maxDrawingScale, mainScreenScale())));
}

MapResolutionSizes sizes() {
    // The copy is made under the lock, so a caller gets one whole set, never a mix of two.
    std::lock_guard lock(sizesMutex);
    return currentSizes;
}

void applyResolutionSettings() {
    // The flag is read before locking, so a first read of the user defaults does not hold up
    // callers of sizes.
    const bool high = isHighResolution();
    debugLog(QStringLiteral("applyResolutionSettings: highResolution = %1").arg(high));
    std::lock_guard lock(sizesMutex);
    currentSizes = high ? MapResolutionSizes::highResolution() : MapResolutionSizes::normal();
}

}  // namespace MapViewSettings

}  // namespace vorla
