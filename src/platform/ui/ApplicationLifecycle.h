#pragma once
// Turns the desktop's events into the delegate's life-cycle calls:
// - did finish launching: `finishLaunching`, called once the delegate exists
//   and before the first window is shown;
// - did become active / will resign active: the application gains or loses the
//   keyboard focus;
// - did enter background / will enter foreground: the watched main window is
//   minimised or hidden / shown or restored again;
// - will terminate: the application is about to quit (once).
// Each transition is reported once, in order: a window that is hidden while it
// is minimised does not enter the background twice, and a window closed to quit
// the program goes straight to "will terminate".
//
// Create and use on the main thread.

#include "platform/ui/ApplicationDelegate.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace vorla {

class ApplicationLifecycle : public QObject {
  public:
    explicit ApplicationLifecycle(ApplicationDelegate& delegate);

    void finishLaunching();
    void watchWindow(QWidget* window);

    // Entry points of the desktop events; public so tests can drive them.
    void handleApplicationStateChanged(Qt::ApplicationState state);
    void handleQuit();

    bool isInBackground() const { return inBackground_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void enterBackground();
    void enterForeground();

    ApplicationDelegate& delegate_;
    QPointer<QWidget> window_;
    bool launched_ = false;
    bool active_ = false;
    bool inBackground_ = false;
    bool closing_ = false;
    bool terminated_ = false;
};

}  // namespace vorla
