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
    auto* adapter = qobject_cast<AppAdapterInterface*>(instance);
    if (adapter == nullptr) {
        debugLog(QStringLiteral("AppAdapter plug-in not loaded: %1").arg(loader.errorString()));
        return;
    }
    // The loader's root instance lives until the program ends; the controller
    // keeps no reference to it.
    adapter->setEventHandler(eventHandler);
    adapter->start();
}

void AppController::post(const AppEvent& event) {
    if (event.type == AppEvent::typeScrollWheel) {
        NotificationCenter::defaultCenter().post(scrollWheelNotification,
                                                 {{"flags", event.flags},
                                                  {"scrollingDeltaX", event.scrollingDeltaX},
                                                  {"scrollingDeltaY", event.scrollingDeltaY}});
    } else if (event.type == AppEvent::typeFlagsChanged) {
        NotificationCenter::defaultCenter().post(flagsChangedNotification,
                                                 {{"flags", event.flags}});
    }
}

}  // namespace vorla
