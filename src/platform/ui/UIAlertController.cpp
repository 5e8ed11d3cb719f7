/*
 * Builds a dialog or a popup menu from a list of actions and brings every way out of it together
 * in `finish`. Button clicks, menu items, Escape, a menu that hides and `choose` all end there;
 * the first call wins, hides what is open and hands the chosen action's handler to `dismiss`.
 * Actions are known by their index, and the lists of shown buttons and menu items run parallel to
 * them. The finished flag is not reset, so one object serves one presentation.
 */
#include "platform/ui/UIAlertController.h"

#include "platform/ui/Localization.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewport.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorla {

namespace {

// Buttons and menu items read "&" as the mark of a shortcut letter; the
// titles are plain text ("Create & Add").
QString plainText(const QString& title) {
    // "Create & Add" becomes "Create && Add", which Qt shows with a single ampersand.
    return QString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

UIAlertController::UIAlertController(QString title, QString message, UIAlertControllerStyle style)
    : alertTitle_(std::move(title)), message_(std::move(message)), style_(style) {}

UIAlertController::~UIAlertController() {
    // A parent widget may have deleted these already; the guarded pointers are then null and the
    // delete does nothing. The connections use the dialog or the menu as context, so the lambdas
    // that hold `this` end with them.
    delete dialog_.data();
    delete menu_.data();
}

int UIAlertController::addAction(UIAlertAction action) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    actions_.push_back(std::move(action));
    return int(actions_.size()) - 1;
}

void UIAlertController::setActionEnabled(int index, bool enabled) {
    if (index < 0 || index >= int(actions_.size()))
        return;
    // The flag is stored first, so a call before presenting also counts: the dialog and the menu
    // read it when they are built. Until then the two lists below are empty, which the size checks
    // allow for. A cancel action in a menu has a null entry.
    actions_[std::size_t(index)].enabled = enabled;
    if (std::size_t(index) < buttons_.size() && buttons_[std::size_t(index)])
        buttons_[std::size_t(index)]->setEnabled(enabled);
    if (std::size_t(index) < items_.size() && items_[std::size_t(index)])
        items_[std::size_t(index)]->setEnabled(enabled);
}

void UIAlertController::addTextField(std::function<void(QLineEdit*)> configure) {
    fieldSetups_.push_back(std::move(configure));
}

void UIAlertController::setSourceView(UIView* view, const QRectF& rect) {
    sourceView_ = view;
    sourceRect_ = rect;
}

void UIAlertController::setBarButtonItem(UIBarButtonItem* item) {
    barButtonItem_ = item;
}

void UIAlertController::setSourceWidget(QWidget* widget, const QRect& rect) {
    sourceWidget_ = widget;
    sourceWidgetRect_ = rect;
}

bool UIAlertController::presentOwnWay(UIViewController& presenter,
                                      std::function<void()> completion) {
    QWidget* parent = presenter.pageWidget();
    // A sheet without actions would be an empty menu, so it is shown as a dialog.
    if (style_ == UIAlertControllerStyle::alert || actions_.empty()) {
        showDialog(parent);
    } else {
        showMenu(parent);
    }
    // Queued, so the completion runs on a later turn of the event loop and not inside this call.
    if (completion)
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(completion),
                                  Qt::QueuedConnection);
    return true;
}

void UIAlertController::showDialog(QWidget* parent) {
    auto* dialog = new QDialog(parent != nullptr ? parent->window() : nullptr);
    dialog_ = dialog;
    dialog->setWindowTitle(alertTitle_);
    dialog->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(dialog);
    if (!alertTitle_.isEmpty()) {
        auto* title = new QLabel(alertTitle_, dialog);
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(true);
        layout->addWidget(title);
    }
    if (!message_.isEmpty()) {
        auto* message = new QLabel(message_, dialog);
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        layout->addWidget(message);
    }
    // These are plain pointers to fields that the dialog owns, so a new dialog starts with an
    // empty list.
    fields_.clear();
    for (const auto& setup : fieldSetups_) {
        auto* field = new QLineEdit(dialog);
        if (setup)
            setup(field);
        layout->addWidget(field);
        fields_.push_back(field);
    }
    auto* buttons = new QDialogButtonBox(dialog);
    // Filled with nulls up front so that a button's place is its action's index, as
    // `setActionEnabled` expects.
    buttons_.assign(actions_.size(), {});
    int cancel = -1;
    for (int i = 0; i < int(actions_.size()); ++i) {
        const UIAlertAction& action = actions_[std::size_t(i)];
        QDialogButtonBox::ButtonRole role = QDialogButtonBox::AcceptRole;
        if (action.style == UIAlertActionStyle::cancel) {
            role = QDialogButtonBox::RejectRole;
            cancel = i;
        } else if (action.style == UIAlertActionStyle::destructive) {
            role = QDialogButtonBox::DestructiveRole;
        }
        QPushButton* button = buttons->addButton(plainText(action.title), role);
        buttons_[std::size_t(i)] = button;
        button->setEnabled(action.enabled);
        // Qt makes push buttons in a dialog auto-default, which lets Return follow the focus; this
        // turns that off.
        button->setAutoDefault(false);
        if (action.style == UIAlertActionStyle::destructive)
            button->setStyleSheet(QStringLiteral("QPushButton { color: #ff3b30; }"));
        // `preferred_` starts at -1, which matches no button.
        if (i == preferred_)
            button->setDefault(true);
        // Each button reports its own index. The role only tells the box what kind of button it
        // is; the box's own accepted and rejected signals are not connected.
        QObject::connect(button, &QPushButton::clicked, dialog, [this, i] { finish(i); });
    }
    layout->addWidget(buttons);
    // Escape: the cancel action, or simply closing without one.
    QObject::connect(dialog, &QDialog::rejected, dialog, [this, cancel] { finish(cancel); });
    // Returns at once, so the fields, buttons and connections have to be in place before it.
    dialog->open();
}

// Gives the popup's position in global coordinates. The source view comes first, then the bar
// button's widget, then the source widget, each at a lower left corner, and last the middle of the
// fallback. An anchor that is gone or not on display is passed over; with none left the result is
// (0, 0).
QPoint UIAlertController::anchor(QWidget* fallback) const {
    if (sourceView_ != nullptr && sourceView_->viewport() != nullptr) {
        QRectF rect = sourceView_->convertRectToView(sourceRect_, nullptr);
        if (std::isfinite(rect.x()))
            return sourceView_->viewport()->viewport()->mapToGlobal(rect.bottomLeft().toPoint());
    }
    if (barButtonItem_ != nullptr && barButtonItem_->view() != nullptr) {
        QWidget* view = barButtonItem_->view();
        return view->mapToGlobal(QPoint(0, view->height()));
    }
    if (sourceWidget_ != nullptr)
        return sourceWidget_->mapToGlobal(sourceWidgetRect_.bottomLeft());
    if (fallback != nullptr)
        return fallback->mapToGlobal(fallback->rect().center());
    return {};
}

void UIAlertController::showMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu_ = menu;
    if (!alertTitle_.isEmpty() || !message_.isEmpty()) {
        // The heading shows the title, or the message if there is no title. It is disabled and has
        // no entry in `items_`, so it does not shift the indexes.
        QAction* heading = menu->addAction(alertTitle_.isEmpty() ? message_ : alertTitle_);
        heading->setEnabled(false);
        menu->addSeparator();
    }
    items_.assign(actions_.size(), {});
    int cancel = -1;
    for (int i = 0; i < int(actions_.size()); ++i) {
        const UIAlertAction& action = actions_[std::size_t(i)];
        // A popover has no cancel button: clicking outside cancels.
        if (action.style == UIAlertActionStyle::cancel) {
            // The index is kept for the hide signal below, and the null entry in `items_` keeps
            // later items in step with `actions_`. With several cancel actions the last one
            // counts.
            cancel = i;
            continue;
        }
        QAction* item = menu->addAction(plainText(action.title));
        items_[std::size_t(i)] = item;
        item->setEnabled(action.enabled);
        if (i == preferred_)
            menu->setDefaultAction(item);
        QObject::connect(item, &QAction::triggered, menu, [this, i] { finish(i); });
    }
    // A menu hides before the chosen item's `triggered` arrives, so finishing at once would turn
    // each choice into a cancel. The queued call comes after it and finds `finished_` set; only a
    // menu closed without a choice ends as cancelled.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [this, cancel] {
        // After a chosen item's own signal, if any.
        QMetaObject::invokeMethod(
            menu_, [this, cancel] { finish(cancel); }, Qt::QueuedConnection);
    });
    menu->popup(anchor(parent));
}

void UIAlertController::choose(int index) {
    // An index out of range goes through and closes the alert without a handler, as Escape does
    // when there is no cancel action.
    if (index >= 0 && index < int(actions_.size()) && !actions_[std::size_t(index)].enabled)
        return;
    finish(index);
}

void UIAlertController::finish(int index) {
    if (finished_)
        return;
    // Set before hiding: hiding the menu sends `aboutToHide`, which queues another `finish`.
    finished_ = true;
    if (dialog_ != nullptr)
        dialog_->hide();
    if (menu_ != nullptr)
        menu_->hide();
    // The action is copied and the lambda does not capture `this`, so the handler does not depend
    // on the alert's own list when it runs.
    UIAlertAction chosen;
    bool hasAction = index >= 0 && index < int(actions_.size());
    if (hasAction)
        chosen = actions_[std::size_t(index)];
    // The handler follows the dismissal; the text fields are still there.
    dismiss(true, [chosen, hasAction] {
        if (hasAction && chosen.handler)
            chosen.handler(chosen);
    });
}

}  // namespace vorla
