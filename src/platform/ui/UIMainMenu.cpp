#include "platform/ui/UIMainMenu.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIKeyCommand.h"
#include "platform/ui/UIViewController.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace vorla {

namespace {

UIResponder* chainStart() {
    UIApplication& application = UIApplication::shared();
    if (UIViewController* visible = application.visibleViewController())
        return visible;
    return &application;
}

}  // namespace

UIMainMenu::UIMainMenu(QMainWindow* window) : QObject(window), window_(window) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    connect(&UIApplication::shared(), &UIApplication::visibleViewControllerChanged, this,
            [this] { validate(); });
    // The desktop offers every key press to the focus widget as a shortcut
    // override before it looks for a shortcut; validating there lets the
    // shortcut map see the commands' present state.
    if (qApp != nullptr)
        qApp->installEventFilter(this);
}

bool UIMainMenu::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && !commands_.empty())
        validate();
    return false;
}

QMenu* UIMainMenu::addMenu(const QString& title) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    QMenu* menu = window_->menuBar()->addMenu(title);
    connect(menu, &QMenu::aboutToShow, this, [this] { validate(); });
    return menu;
}

QAction* UIMainMenu::addCommand(QMenu* menu, const QString& title, const QString& action,
                                const QKeySequence& shortcut) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    QAction* item = menu->addAction(title);
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
        // Live in the window as well: a hidden menu bar (or one the desktop
        // shows in its own panel) would otherwise take the shortcut along.
        window_->addAction(item);
    }
    connect(item, &QAction::triggered, this, [item, action] {
        UIResponder* target = chainStart()->targetForAction(action, item);
        if (target != nullptr)
            target->performAction(action, item);
    });
    commands_.push_back({item, title, action});
    validate();
    return item;
}

void UIMainMenu::validate() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    UIResponder* start = chainStart();
    for (const Command& command : commands_) {
        if (command.item == nullptr)
            continue;
        UIResponder* target = start->targetForAction(command.action, command.item);
        if (target == nullptr) {
            command.item->setEnabled(false);
            command.item->setVisible(true);
            continue;
        }
        UICommand asked(command.title, command.action);
        target->validateCommand(asked);
        command.item->setText(asked.title());
        command.item->setEnabled((asked.attributes() & UIMenuElementAttributes::disabled) == 0);
        command.item->setVisible((asked.attributes() & UIMenuElementAttributes::hidden) == 0);
        command.item->setCheckable(asked.state() != UIMenuElementState::off);
        command.item->setChecked(asked.state() == UIMenuElementState::on);
    }
}

}  // namespace vorla
