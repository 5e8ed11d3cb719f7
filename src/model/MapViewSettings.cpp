#include "model/MapViewSettings.h"

#include "platform/system/DebugLog.h"
#include "platform/system/UserDefaults.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace vorla {

MapResolutionSizes MapResolutionSizes::normal() {
    return {QSizeF(40, 40), 2, 2, 2.5, 1.25, 640, 5, 2, 40};
}

MapResolutionSizes MapResolutionSizes::highResolution() {
    return {QSizeF(80, 80), 4, 1, 1.25, 0.625, 375, 10, 4, 80};
}

double mainScreenScale() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return screen->devicePixelRatio();
    }
    return 1.0;
}

namespace {

// The user-defaults keys of the map's settings.
const QString mapModeKey = QStringLiteral("mapMode");
const QString fillHolesKey = QStringLiteral("fillHoles");
const QString adjustHorizonDisabledKey = QStringLiteral("adjustHorizonDisabled");
const QString limitTiltAngleKey = QStringLiteral("limitTiltAngle");
const QString drawBackgroundKey = QStringLiteral("drawBackground");
const QString smoothBackgroundKey = QStringLiteral("smoothBackground");
const QString highResolutionKey = QStringLiteral("highResolution");

// A Boolean read once from its key on first use; `read` turns a present key
// into the value, `fallback` stands when the key is absent.
class StoredFlag {
  public:
    using Reader = bool (*)(const UserDefaults&, const QString&);

    StoredFlag(const QString& key, bool fallback, Reader read)
        : key_(key), fallback_(fallback), read_(read) {}

    bool value() {
        std::call_once(loaded_, [this] { reload(); });
        return value_.load();
    }
    void set(bool value) {
        std::call_once(loaded_, [] {});
        value_.store(value);
    }
    void reload() {
        const UserDefaults& defaults = UserDefaults::standard();
        value_.store(defaults.hasObjectForKey(key_) ? read_(defaults, key_) : fallback_);
    }
    void reloadNow() {
        std::call_once(loaded_, [] {});
        reload();
    }

  private:
    const QString key_;
    const bool fallback_;
    const Reader read_;
    std::once_flag loaded_;
    std::atomic<bool> value_{false};
};

bool readBool(const UserDefaults& defaults, const QString& key) {
    return defaults.boolForKey(key);
}
bool readNegated(const UserDefaults& defaults, const QString& key) {
    return !defaults.boolForKey(key);
}
bool readIsOne(const UserDefaults& defaults, const QString& key) {
    return defaults.integerForKey(key) == 1;
}

StoredFlag& darkMapMode() {
    static StoredFlag flag(mapModeKey, true, readIsOne);
    return flag;
}
StoredFlag& fillHolesFlag() {
    static StoredFlag flag(fillHolesKey, true, readBool);
    return flag;
}
StoredFlag& adjustHorizonFlag() {
    static StoredFlag flag(adjustHorizonDisabledKey, true, readNegated);
    return flag;
}
StoredFlag& limitTiltAngleFlag() {
    static StoredFlag flag(limitTiltAngleKey, false, readBool);
    return flag;
}
StoredFlag& drawBackgroundFlag() {
    static StoredFlag flag(drawBackgroundKey, true, readBool);
    return flag;
}
StoredFlag& smoothBackgroundFlag() {
    static StoredFlag flag(smoothBackgroundKey, false, readBool);
    return flag;
}
StoredFlag& highResolutionFlag() {
    static StoredFlag flag(highResolutionKey, false, readBool);
    return flag;
}

std::atomic<bool> cacheEnabled{true};

struct DrawingScale {
    std::once_flag initialised;
    std::atomic<double> value{1.0};

    double get() {
        std::call_once(initialised, [this] { value.store(mainScreenScale()); });
        return value.load();
    }
    void set(double scale) {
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
    return darkMapMode().value();
}
void setDarkMapMode(bool dark) {
    darkMapMode().set(dark);
}
bool fillHoles() {
    return fillHolesFlag().value();
}
void setFillHoles(bool fill) {
    fillHolesFlag().set(fill);
}
bool adjustHorizon() {
    return adjustHorizonFlag().value();
}
void setAdjustHorizon(bool adjust) {
    adjustHorizonFlag().set(adjust);
}
bool limitTiltAngle() {
    return limitTiltAngleFlag().value();
}
void setLimitTiltAngle(bool limit) {
    limitTiltAngleFlag().set(limit);
}
bool drawBackground() {
    return drawBackgroundFlag().value();
}
void setDrawBackground(bool draw) {
    drawBackgroundFlag().set(draw);
}
bool smoothBackground() {
    return smoothBackgroundFlag().value();
}
void setSmoothBackground(bool smooth) {
    smoothBackgroundFlag().set(smooth);
}
bool isHighResolution() {
    return highResolutionFlag().value();
}
void setHighResolution(bool high) {
    highResolutionFlag().set(high);
}
void reloadHighResolution() {
    highResolutionFlag().reloadNow();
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
    drawingScaleValue.set(std::max(minDrawingScale, std::min(maxDrawingScale, mainScreenScale())));
}

MapResolutionSizes sizes() {
    std::lock_guard lock(sizesMutex);
    return currentSizes;
}

void applyResolutionSettings() {
    const bool high = isHighResolution();
    debugLog(QStringLiteral("applyResolutionSettings: highResolution = %1").arg(high));
    std::lock_guard lock(sizesMutex);
    currentSizes = high ? MapResolutionSizes::highResolution() : MapResolutionSizes::normal();
}

}  // namespace MapViewSettings

}  // namespace vorla
