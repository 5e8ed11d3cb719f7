#pragma once
// The menu bar's commands, each bound to an action selector sent along the
// responder chain from the visible controller (the top of the window's
// navigation stack): the first responder that implements the action and
// agrees (`canPerformAction`) performs it. A command is enabled when there is
// such a responder and its `validateCommand` does not set the disabled
// attribute. This is decided again whenever the answer may have changed for
// the user: when a menu opens, when the responder chain changes (a push, pop,
// presentation or dismissal ended), and before every key press reaches the
// shortcuts, so that a command's shortcut follows the state that its
// validation reads.
//
// Main thread only (asserted in test builds).

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QAction;
class QMainWindow;
class QMenu;

namespace vorla {

class UIMainMenu : public QObject {
  public:
    explicit UIMainMenu(QMainWindow* window);

    QMenu* addMenu(const QString& title);
    QAction* addCommand(QMenu* menu, const QString& title, const QString& action,
                        const QKeySequence& shortcut);
    // Enables and titles every command for the visible controller now.
    void validate();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Command {
        QPointer<QAction> item;
        QString title;
        QString action;
    };

    QPointer<QMainWindow> window_;
    std::vector<Command> commands_;
};

}  // namespace vorla
