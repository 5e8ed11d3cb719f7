#pragma once
// An alert (a dialog with a title, a message, optional text fields and a row
// of buttons) or an action sheet (a menu at an anchor: a view's rectangle, a
// bar button item's widget, or the middle of the presenting screen). Present
// it with `UIViewController::present`; it never runs a nested event loop: the
// dialog opens window-modal and the menu pops up, and the call returns at
// once.
//
// Choosing an action closes the alert, then runs the action's handler (with
// the action) on the next turn. A disabled action cannot be chosen;
// `setActionEnabled` also switches the button or menu item of an alert on
// screen. The preferred action is the dialog's default
// button (Return); a cancel action answers Escape, and for an action sheet a
// click outside the menu. Destructive actions are drawn in red.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIViewController.h"

#include <QPointer>
#include <QRect>
#include <QRectF>

#include <functional>
#include <vector>

class QAction;
class QDialog;
class QLineEdit;
class QMenu;
class QPushButton;

namespace vorla {

class UIBarButtonItem;

enum class UIAlertControllerStyle { actionSheet = 0, alert = 1 };
enum class UIAlertActionStyle { defaultStyle = 0, cancel = 1, destructive = 2 };

struct UIAlertAction {
    QString title;
    UIAlertActionStyle style = UIAlertActionStyle::defaultStyle;
    std::function<void(const UIAlertAction&)> handler;
    bool enabled = true;
};

class UIAlertController : public UIViewController {
  public:
    UIAlertController(QString title, QString message, UIAlertControllerStyle style);
    ~UIAlertController() override;

    QString alertTitle() const { return alertTitle_; }
    QString message() const { return message_; }
    UIAlertControllerStyle preferredStyle() const { return style_; }

    // Returns the action's index.
    int addAction(UIAlertAction action);
    const std::vector<UIAlertAction>& actions() const { return actions_; }
    // Also enables or disables the button of an alert on screen.
    void setActionEnabled(int index, bool enabled);
    void setPreferredAction(int index) { preferred_ = index; }
    int preferredAction() const { return preferred_; }

    void addTextField(std::function<void(QLineEdit*)> configure = {});
    // The text fields (alerts only), valid while the alert is shown and in the
    // handlers.
    const std::vector<QLineEdit*>& textFields() const { return fields_; }

    // Where an action sheet points.
    void setSourceView(UIView* view, const QRectF& rect);
    void setBarButtonItem(UIBarButtonItem* item);
    void setSourceWidget(QWidget* widget, const QRect& rect);

    // The open dialog or menu (tests).
    QDialog* dialog() const { return dialog_; }
    QMenu* menu() const { return menu_; }
    // Chooses an action as the user would (nothing for a disabled one).
    void choose(int index);

  private:
    bool presentOwnWay(UIViewController& presenter, std::function<void()> completion) override;
    void showDialog(QWidget* parent);
    void showMenu(QWidget* parent);
    QPoint anchor(QWidget* fallback) const;
    void finish(int index);

    QString alertTitle_;
    QString message_;
    UIAlertControllerStyle style_;
    std::vector<UIAlertAction> actions_;
    int preferred_ = -1;
    std::vector<std::function<void(QLineEdit*)>> fieldSetups_;
    std::vector<QLineEdit*> fields_;
    QPointer<QDialog> dialog_;
    QPointer<QMenu> menu_;
    // The shown button or menu item of each action, by index.
    std::vector<QPointer<QPushButton>> buttons_;
    std::vector<QPointer<QAction>> items_;
    QPointer<UIView> sourceView_;
    QRectF sourceRect_;
    QPointer<UIBarButtonItem> barButtonItem_;
    QPointer<QWidget> sourceWidget_;
    QRect sourceWidgetRect_;
    bool finished_ = false;
};

}  // namespace vorla
