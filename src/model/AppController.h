#pragma once
// Loads the event adapter plug-in and re-posts its events as notifications on
// the default notification centre: "AppEventScrollWheel" (user info "flags",
// "scrollingDeltaX", "scrollingDeltaY") and "AppEventFlagsChanged" ("flags").
//
// Threading: `start` on the main thread, once, during launch. The plug-in calls
// the handler on the main thread; posting is synchronous, so observers run
// there before the handler returns.

#include "platform/ui/AppAdapterInterface.h"
#include "platform/ui/AppEvent.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace vorla {

class AppController {
  public:
    static inline const QString scrollWheelNotification = QStringLiteral("AppEventScrollWheel");
    static inline const QString flagsChangedNotification = QStringLiteral("AppEventFlagsChanged");

    // The wheel notification's payload: what `post` packs for a wheel event,
    // and the one way to read it back, as the event it came from; none
    // unless "flags", "scrollingDeltaX" and "scrollingDeltaY" are all there
    // as 32-bit integers.
    static QVariantMap scrollWheelUserInfo(const AppEvent& event);
    static std::optional<AppEvent> scrollWheelEvent(const QVariantMap& userInfo);
    // The plug-in's file, looked up in the program's plug-in folder only.
    static inline const QString pluginFileName = QStringLiteral("libAppAdapter.so");

    AppController() = default;

    AppAdapterInterface::EventHandler eventHandler;

    // Sets the posting handler, loads the plug-in and starts it. A missing or
    // unloadable plug-in leaves the program without wheel and modifier events.
    void start();

    // Posts the notification for one event; other types post nothing.
    static void post(const AppEvent& event);
};

}  // namespace vorla
