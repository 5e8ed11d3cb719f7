#pragma once
// The application as the screens see it: the last responder of every chain,
// the window's root controller, app-wide ignoring of interaction events, the
// idle timer and memory warnings.
//
// - setRootViewController: the controller's page fills the window; it appears
//   when the window is shown. The key commands of the visible controller (the
//   top of the root navigation stack, or what it presents) are live as window
//   shortcuts and change when it changes; each sends its action along the
//   responder chain from the controller that declared it.
// - beginIgnoringInteractionEvents / endIgnoringInteractionEvents nest; while
//   ignoring, no touch, click, key or wheel input reaches the program's
//   windows, and running touches are cancelled when it starts.
// - isIdleTimerDisabled: while true the desktop's screen saver is held off
//   (see IdleTimerInhibitor).
// - memory warnings: `postMemoryWarning` tells every controller whose view is
//   loaded (didReceiveMemoryWarning), on the main thread; the pressure monitor
//   posts them once `startMemoryPressureMonitor` ran (the program calls it at
//   start; tests post their own).
// - open: hands an address to the desktop (the system browser, the file's
//   program) when isOpenableURL allows it (http, https, files of the
//   program's resources); any other address is refused and logged. The
//   completion, when given, runs queued on the main thread with whether the
//   address was handed over. Tests install a handler in place of the
//   desktop's (setOpenURLHandler; none: the desktop again).
// - a change of the desktop's palette between light and dark tells every
//   loaded controller that inherits the desktop's style
//   (traitCollectionDidChange with the traits before).
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIResponder.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QWidget;

namespace vorla {

class IdleTimerInhibitor;
class MemoryPressureMonitor;
class UIViewController;

class UIApplication : public QObject, public UIResponder {
    Q_OBJECT

  public:
    static UIApplication& shared();

    void setRootViewController(QWidget* window, UIViewController* controller);
    QWidget* window() const;
    // The controller on top: the root's visible controller.
    UIViewController* visibleViewController() const;

    void beginIgnoringInteractionEvents();
    void endIgnoringInteractionEvents();
    bool isIgnoringInteractionEvents() const { return ignoring_ > 0; }

    using OpenURLHandler = std::function<bool(const QUrl&)>;
    bool open(const QUrl& url, std::function<void(bool success)> completion = {});
    void setOpenURLHandler(OpenURLHandler handler) { openHandler_ = std::move(handler); }

    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled);
    // Replaces the screen-saver connection (tests); the application owns it.
    void setIdleTimerInhibitor(std::unique_ptr<IdleTimerInhibitor> inhibitor);

    void postMemoryWarning();
    // Polls the kernel's memory pressure (see MemoryPressureMonitor); once.
    void startMemoryPressureMonitor();

    // Rebuilds the live key commands (after the visible controller changed).
    void updateKeyCommands();
    // Containers call this when the chain may start elsewhere (a push or pop
    // ended, a presentation or dismissal ended): the live key commands are
    // rebuilt and visibleViewControllerChanged is emitted.
    void responderChainChanged();

  signals:
    // The visible controller may have changed (a push, pop, presentation or
    // dismissal ended, a new root).
    void visibleViewControllerChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    UIApplication();
    ~UIApplication() override;

    QPointer<QWidget> window_;
    QPointer<UIViewController> root_;
    std::vector<QPointer<QAction>> keyActions_;
    int ignoring_ = 0;
    bool idleTimerDisabled_ = false;
    std::unique_ptr<IdleTimerInhibitor> inhibitor_;
    bool rootAppeared_ = false;
    std::unique_ptr<MemoryPressureMonitor> pressure_;
    OpenURLHandler openHandler_;
    int desktopStyle_ = -1;  // the last UIUserInterfaceStyle seen, -1 before
};

}  // namespace vorla
