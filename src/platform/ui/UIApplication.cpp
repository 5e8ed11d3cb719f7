/*
 * Holds the state that the whole user interface shares: the window and its root controller, the
 * window's shortcuts, the count that blocks input and the idle timer switch. It also filters the
 * application's events, and there it catches the window's first showing, a change of the desktop's
 * light or dark style, and input to be held back. The visible controller is worked out on request
 * from the root, so a change in the chain has to be reported through `responderChainChanged` for
 * the shortcuts to follow.
 */
#include "platform/ui/UIApplication.h"

#include "platform/system/DebugLog.h"
#include "platform/system/FileLocations.h"
#include "platform/ui/IdleTimerInhibitor.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/MemoryPressureMonitor.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITraitCollection.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/URLOpening.h"
#include "platform/ui/internal/TouchDispatcher.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QWidget>

namespace vorla {

UIApplication& UIApplication::shared() {
    // Never destroyed: controllers may still ask for it while the program
    // ends.
    static UIApplication* application = new UIApplication;
    return *application;
}

UIApplication::UIApplication() {
    // The constructor runs once, so the first call of `shared` has to come after the QApplication
    // is made; before that no filter is installed and the event handling below does not run.
    if (qApp != nullptr)
        qApp->installEventFilter(this);
    // Kept as the style to compare with when the palette changes.
    desktopStyle_ = int(UITraitCollection::current().userInterfaceStyle);
}

UIApplication::~UIApplication() = default;

void UIApplication::setRootViewController(QWidget* window, UIViewController* controller) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (window == nullptr || controller == nullptr)
        return;
    window_ = window;
    root_ = controller;
    // A new root has not appeared yet, whatever the one before it did.
    rootAppeared_ = false;
    controller->setParent(window);
    QWidget* page = controller->pageWidget();
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        main->setCentralWidget(page);
    } else {
        if (window->layout() == nullptr) {
            auto* layout = new QVBoxLayout(window);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        window->layout()->addWidget(page);
    }
    UIScreen::main().setWindow(window);
    // A window already on screen may send no further Show event, so the appearance calls are made
    // here; for a hidden window `eventFilter` makes them at its first Show. The flag is set before
    // the calls so that they are not made twice.
    if (window->isVisible()) {
        rootAppeared_ = true;
        controller->beginAppearanceTransition(true, false);
        controller->endAppearanceTransition();
    }
    updateKeyCommands();
    emit visibleViewControllerChanged();
}

QWidget* UIApplication::window() const {
    return window_;
}

UIViewController* UIApplication::visibleViewController() const {
    UIViewController* top = root_;
    // Goes down from the root: a navigation controller leads to its top controller, another
    // controller to the one it presents. If the root navigation controller has A on top and A
    // presents B, the result is B. An empty navigation controller is itself the result, and
    // without a root it is null.
    while (top != nullptr) {
        if (auto* navigation = dynamic_cast<UINavigationController*>(top)) {
            UIViewController* inner = navigation->topViewController();
            if (inner == nullptr)
                break;
            top = inner;
            continue;
        }
        if (top->presentedViewController() == nullptr)
            break;
        top = top->presentedViewController();
    }
    return top;
}

void UIApplication::updateKeyCommands() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // The old actions may be the ones whose shortcut runs right now: they
    // leave the window and go dead at once, and are deleted later.
    for (const QPointer<QAction>& action : keyActions_) {
        if (action == nullptr)
            continue;
        if (window_ != nullptr)
            window_->removeAction(action);
        action->setEnabled(false);
        action->deleteLater();
    }
    // Emptied before the window check, so that without a window no old action stays listed.
    keyActions_.clear();
    if (window_ == nullptr)
        return;
    // The commands of the visible controller and of the controllers that
    // hold it.
    for (UIResponder* responder = visibleViewController(); responder != nullptr;
         responder = responder->nextResponder()) {
        auto* controller = dynamic_cast<UIViewController*>(responder);
        // The chain can hold responders that are not controllers; they are passed over and the
        // walk goes on upwards.
        if (controller == nullptr)
            continue;
        for (const UIKeyCommand& command : controller->keyCommands()) {
            QKeySequence keys = command.keySequence();
            if (keys.isEmpty())
                continue;
            // The window is the parent, so actions still there at its end go with it; the guarded
            // pointers in `keyActions_` then turn null.
            auto* action = new QAction(command.title, window_);
            action->setShortcut(keys);
            action->setShortcutContext(Qt::WindowShortcut);
            // The action can outlive its controller until the next rebuild; the shortcut then does
            // nothing.
            QPointer<UIViewController> target(controller);
            QString selector = command.action;
            connect(action, &QAction::triggered, action, [target, selector, action] {
                if (target != nullptr)
                    target->sendAction(selector, action);
            });
            window_->addAction(action);
            keyActions_.emplace_back(action);
        }
    }
}

bool UIApplication::open(const QUrl& url, std::function<void(bool success)> completion) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    bool opened = false;
    // The check comes before both ways of opening, so a handler that was set does not get a
    // refused URL either. The log line leaves out the user name and password.
    if (!isOpenableURL(url, FileLocations::resourceDirectory())) {
        debugLog(QStringLiteral("UIApplication: refused to open %1")
                     .arg(url.toDisplayString(QUrl::RemoveUserInfo)));
    } else {
        // A handler that was set takes the place of the desktop's service, and its answer becomes
        // the result.
        opened = openHandler_ ? openHandler_(url) : QDesktopServices::openUrl(url);
    }
    // Runs on a later turn, for a refused URL too, with the same result that this call returns.
    if (completion)
        QMetaObject::invokeMethod(
            this, [completion = std::move(completion), opened] { completion(opened); },
            Qt::QueuedConnection);
    return opened;
}

void UIApplication::responderChainChanged() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // The shortcuts are rebuilt before the signal, so its receivers already find those of the new
    // visible controller.
    updateKeyCommands();
    emit visibleViewControllerChanged();
}

void UIApplication::beginIgnoringInteractionEvents() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // Calls nest, and only the step from 0 to 1 cancels the touches under way, whose release the
    // filter would hold back. After two begins and one end the count is 1 and input is still
    // blocked.
    if (ignoring_++ == 0)
        internal::TouchDispatcher::shared().cancelAll();
}

void UIApplication::endIgnoringInteractionEvents() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // An end without a begin is ignored; a negative count would make the next begin fail to block.
    if (ignoring_ > 0)
        --ignoring_;
}

void UIApplication::setIdleTimerDisabled(bool disabled) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (disabled == idleTimerDisabled_)
        return;
    idleTimerDisabled_ = disabled;
    // Made at the first real change, unless one was set before.
    if (inhibitor_ == nullptr)
        inhibitor_ = IdleTimerInhibitor::makeDefault();
    if (disabled) {
        inhibitor_->inhibit();
    } else {
        inhibitor_->uninhibit();
    }
}

void UIApplication::setIdleTimerInhibitor(std::unique_ptr<IdleTimerInhibitor> inhibitor) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // The old inhibitor lets go before it is replaced, and the new one takes over the current
    // state. Null is accepted: the next change of the setting then makes the default one.
    if (inhibitor_ != nullptr && idleTimerDisabled_)
        inhibitor_->uninhibit();
    inhibitor_ = std::move(inhibitor);
    if (inhibitor_ != nullptr && idleTimerDisabled_)
        inhibitor_->inhibit();
}

void UIApplication::postMemoryWarning() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // A warning may lead a controller to delete others, so the loop runs over a copy of guarded
    // pointers and skips those that have gone.
    std::vector<QPointer<UIViewController>> controllers;
    for (UIViewController* controller : UIViewController::loadedControllers())
        controllers.emplace_back(controller);
    for (const auto& controller : controllers)
        if (controller != nullptr)
            controller->didReceiveMemoryWarning();
}

void UIApplication::startMemoryPressureMonitor() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (pressure_ != nullptr)
        return;
    pressure_ = std::make_unique<MemoryPressureMonitor>();
    pressure_->start();
}

bool UIApplication::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ApplicationPaletteChange:
            // The filter sits on the application and sees the events of its other objects too,
            // hence the test of `watched`.
            if (watched == qApp) {
                UITraitCollection before = UITraitCollection::current();
                // The current traits already have the new style here, so the stored one is put
                // back to describe the state before the change.
                before.userInterfaceStyle = UIUserInterfaceStyle(desktopStyle_);
                UIUserInterfaceStyle now = UITraitCollection::current().userInterfaceStyle;
                if (int(now) != desktopStyle_) {
                    // Stored before the controllers are told, so a palette change that arrives
                    // meanwhile is compared with the new style. One that leaves the style as it
                    // was tells them nothing.
                    desktopStyle_ = int(now);
                    UIViewController::desktopStyleChanged(before);
                }
            }
            return false;
        case QEvent::Show:
            // Only the first Show counts; hiding and showing the window again does not repeat the
            // root's appearance.
            if (watched == window_ && !rootAppeared_ && root_ != nullptr) {
                rootAppeared_ = true;
                root_->beginAppearanceTransition(true, false);
                root_->endAppearanceTransition();
            }
            return false;
        // Returning true from an event filter stops the event, so these kinds are dropped while
        // the count is above zero and pass otherwise.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::NativeGesture:
            // While ignoring, input reaches nothing; everything else (paint,
            // timers, resizes) goes on.
            return ignoring_ > 0;
        default:
            return false;
    }
}

}  // namespace vorla
