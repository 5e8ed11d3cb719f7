/*
 * Turns `inhibit` and `uninhibit` into D-Bus calls and keeps the cookie from the service's answer,
 * since UnInhibit has to name it. What the caller wants (`wanted_`) is held apart from what the
 * bus has granted (`cookie_`) or still owes (`waiting_`): a call changes the wish at once, and the
 * reply handler settles any difference when the answer arrives. The factories pick this version or
 * one that does nothing, by whether the connection is up at that moment.
 */
#include "platform/ui/IdleTimerInhibitor.h"

#include "platform/system/DebugLog.h"
#include "platform/ui/MainThread.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <optional>

namespace vorla {

namespace {

const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString interface = QStringLiteral("org.freedesktop.ScreenSaver");

class NoInhibitor : public IdleTimerInhibitor {
  public:
    void inhibit() override {}
    void uninhibit() override {}
};

class ScreenSaverInhibitor : public IdleTimerInhibitor {
  public:
    explicit ScreenSaverInhibitor(const QDBusConnection& connection) : connection_(connection) {}

    ~ScreenSaverInhibitor() override {
        wanted_ = false;
        release();
    }

    void inhibit() override {
        VORLA_UI_ASSERT_MAIN_THREAD();
        wanted_ = true;
        // One hold at a time: a second cookie would overwrite the first, which could then no
        // longer be released. So inhibit, uninhibit, inhibit before the answer sends a single
        // Inhibit and keeps its cookie.
        if (cookie_ || waiting_)
            return;
        QDBusMessage call =
            QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Inhibit"));
        call << QStringLiteral("Vorla") << QStringLiteral("Slideshow");
        waiting_ = true;
        auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call));
        // The watcher has no parent and can finish after this object is gone; the handler tests
        // this pointer before it touches a member.
        std::weak_ptr<bool> alive = alive_;
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [this, alive](QDBusPendingCallWatcher* done) {
                             done->deleteLater();
                             if (alive.expired())
                                 return;
                             // Cleared before the error check, so that a later `inhibit` asks
                             // again after a failure.
                             waiting_ = false;
                             QDBusPendingReply<uint> reply = *done;
                             if (reply.isError()) {
                                 logOnce(reply.error().message());
                                 return;
                             }
                             cookie_ = reply.value();
                             // An `uninhibit` made during the wait found no cookie to give back.
                             if (!wanted_)
                                 release();
                         });
    }

    void uninhibit() override {
        VORLA_UI_ASSERT_MAIN_THREAD();
        wanted_ = false;
        release();
    }

  private:
    void release() {
        if (!cookie_)
            return;
        QDBusMessage call =
            QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("UnInhibit"));
        call << *cookie_;
        // Forgotten at once, so a repeated release sends nothing.
        cookie_.reset();
        connection_.asyncCall(call);
    }

    static void logOnce(const QString& message) {
        static bool logged = false;
        if (logged)
            return;
        logged = true;
        debugLog(
            QStringLiteral("Idle timer: the screen saver cannot be held off: %1").arg(message));
    }

    QDBusConnection connection_;
    std::optional<uint> cookie_;
    bool waiting_ = false;
    bool wanted_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::unique_ptr<IdleTimerInhibitor> IdleTimerInhibitor::makeDefault() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        debugLog("Idle timer: no session bus; the screen saver is left alone");
        return std::make_unique<NoInhibitor>();
    }
    return makeForConnection(bus);
}

std::unique_ptr<IdleTimerInhibitor> IdleTimerInhibitor::makeForConnection(
    const QDBusConnection& connection) {
    if (!connection.isConnected())
        return std::make_unique<NoInhibitor>();
    return std::make_unique<ScreenSaverInhibitor>(connection);
}

}  // namespace vorla
