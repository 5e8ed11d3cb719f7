/*
 * Bridges wheel and modifier events from a plug-in to notification observers. start hands the
 * plug-in the static post, which turns these events into notifications. scrollWheelUserInfo and
 * scrollWheelEvent are the two directions of the wheel payload and must agree on keys and value
 * types.
 */
#include "model/AppController.h"

#include "platform/system/DebugLog.h"
#include "platform/system/FileLocations.h"
#include "platform/system/NotificationCenter.h"

#include <QFileInfo>
#include <QPluginLoader>

namespace vorla {

void AppController::start() {
    eventHandler = &AppController::post;

    // An absolute path, so the loader never searches the working directory or
    // the library path for a file of that name.
    QFileInfo file(FileLocations::pluginDirectory() + "/" + pluginFileName);
    if (!file.isFile()) {
        debugLog(QStringLiteral("AppAdapter plug-in not found at %1").arg(file.filePath()));
        return;
    }
    QPluginLoader loader(file.absoluteFilePath());
    QObject* instance = loader.instance();
    // A failed load gives a null instance and qobject_cast passes null through, so the check below
    // covers both that and a plug-in without the interface.
    auto* adapter = qobject_cast<AppAdapterInterface*>(instance);
    if (adapter == nullptr) {
        debugLog(QStringLiteral("AppAdapter plug-in not loaded: %1").arg(loader.errorString()));
        return;
    }
    // The loader's root instance lives until the program ends; the controller
    // keeps no reference to it.
    adapter->setEventHandler(eventHandler);
    // Comes after the handler is set, so that an event raised during start already has a receiver.
    adapter->start();
}

QVariantMap AppController::scrollWheelUserInfo(const AppEvent& event) {
    return {{QStringLiteral("flags"), event.flags},
            {QStringLiteral("scrollingDeltaX"), event.scrollingDeltaX},
            {QStringLiteral("scrollingDeltaY"), event.scrollingDeltaY}};
}

std::optional<AppEvent> AppController::scrollWheelEvent(const QVariantMap& userInfo) {
    const auto integer = [&](const QString& key) -> std::optional<int32_t> {
        const auto it = userInfo.find(key);
        // toInt would also convert a double or a numeric string; the exact type test refuses
        // these, so a double 2.0 yields none.
        if (it == userInfo.end() || it->typeId() != QMetaType::Int)
            return std::nullopt;
        return it->toInt();
    };
    const auto flags = integer(QStringLiteral("flags"));
    const auto dx = integer(QStringLiteral("scrollingDeltaX"));
    const auto dy = integer(QStringLiteral("scrollingDeltaY"));
    // Tests presence, not value: flags 0, dx 0 and dy -3 still make an event.
    if (!flags || !dx || !dy)
        return std::nullopt;
    AppEvent event;
    event.type = AppEvent::typeScrollWheel;
    event.flags = *flags;
    event.scrollingDeltaX = *dx;
    event.scrollingDeltaY = *dy;
    return event;
}

void AppController::post(const AppEvent& event) {
    if (event.type == AppEvent::typeScrollWheel) {
        NotificationCenter::defaultCenter().post(scrollWheelNotification,
                                                 scrollWheelUserInfo(event));
    } else if (event.type == AppEvent::typeFlagsChanged) {
        // This payload has no deltas, so scrollWheelEvent returns none for it.
        NotificationCenter::defaultCenter().post(flagsChangedNotification,
                                                 {{"flags", event.flags}});
    }
}

}  // namespace vorla
