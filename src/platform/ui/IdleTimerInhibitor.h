#pragma once
// Holds off the desktop's screen saver while the application's idle timer is
// disabled (a slideshow runs): the freedesktop ScreenSaver service on the
// session bus ("org.freedesktop.ScreenSaver", Inhibit and UnInhibit). Without
// a session bus or the service it does nothing (logged once).
//
// Main thread only. Calls are asynchronous: `uninhibit` before the service has
// answered `inhibit` releases the hold as soon as the answer comes.

#include <QDBusConnection>
#include <QString>

#include <memory>

namespace vorla {

class IdleTimerInhibitor {
  public:
    virtual ~IdleTimerInhibitor() = default;
    virtual void inhibit() = 0;
    virtual void uninhibit() = 0;

    // The screen-saver service on the session bus (a no-op without one).
    static std::unique_ptr<IdleTimerInhibitor> makeDefault();
    // The service on a given connection (tests use a private bus).
    static std::unique_ptr<IdleTimerInhibitor> makeForConnection(const QDBusConnection& connection);
};

}  // namespace vorla
