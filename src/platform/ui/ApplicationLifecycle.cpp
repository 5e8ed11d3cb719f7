/*
 * Filters application signals and window events through a few flags, so that the delegate hears of
 * a change only when the state really differs. Focus changes and quitting arrive as signals of the
 * application object, minimising, hiding and showing through an event filter on the watched
 * window. Once the quit is handled, both paths fall silent.
 */
#include "platform/ui/ApplicationLifecycle.h"

#include <QEvent>
#include <QGuiApplication>

namespace vorla {

ApplicationLifecycle::ApplicationLifecycle(ApplicationDelegate& delegate) : delegate_(delegate) {
    if (auto* app = qGuiApp) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &ApplicationLifecycle::handleApplicationStateChanged);
        connect(app, &QCoreApplication::aboutToQuit, this, &ApplicationLifecycle::handleQuit);
    }
}

void ApplicationLifecycle::finishLaunching() {
    if (launched_)
        return;
    launched_ = true;
    delegate_.applicationDidFinishLaunching();
}

void ApplicationLifecycle::watchWindow(QWidget* window) {
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window_)
        window_->installEventFilter(this);
}

void ApplicationLifecycle::handleApplicationStateChanged(Qt::ApplicationState state) {
    if (terminated_)
        return;
    // Inactive, hidden and suspended all count as not active, so going from inactive to hidden
    // reports nothing more.
    bool active = state == Qt::ApplicationActive;
    if (active == active_)
        return;
    active_ = active;
    if (active) {
        delegate_.applicationDidBecomeActive();
    } else {
        delegate_.applicationWillResignActive();
    }
}

void ApplicationLifecycle::handleQuit() {
    if (terminated_)
        return;
    // Set before the delegate runs, so events raised during its last work are dropped.
    terminated_ = true;
    delegate_.applicationWillTerminate();
}

bool ApplicationLifecycle::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || terminated_)
        return false;
    switch (event->type()) {
        case QEvent::Close:
            // Closing the main window quits; the quit saves, so the hide that
            // follows is not a trip to the background.
            closing_ = true;
            break;
        case QEvent::Hide:
            if (!closing_)
                enterBackground();
            break;
        case QEvent::Show:
            closing_ = false;
            // A window shown minimised stays in the background until it is restored.
            if (!window_->isMinimized())
                enterForeground();
            break;
        // This also arrives for changes such as maximising; enterForeground then does nothing, as
        // the window was not in the background.
        case QEvent::WindowStateChange:
            if (window_->isMinimized()) {
                enterBackground();
            } else if (window_->isVisible()) {
                enterForeground();
            }
            break;
        default:
            break;
    }
    // False lets the window handle the event itself.
    return false;
}

void ApplicationLifecycle::enterBackground() {
    // A hide before launch leaves the flag unset, so the following show reports no return to the
    // foreground.
    if (inBackground_ || !launched_)
        return;
    inBackground_ = true;
    delegate_.applicationDidEnterBackground();
}

void ApplicationLifecycle::enterForeground() {
    if (!inBackground_)
        return;
    inBackground_ = false;
    delegate_.applicationWillEnterForeground();
}

}  // namespace vorla
