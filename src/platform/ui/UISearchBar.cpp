/*
 * Puts a search field over a row of scope buttons, and adds a controller that turns the field's
 * signals and focus events into an active state. Both listen to the same QLineEdit separately: the
 * bar passes the user's edits to its callbacks, while the controller connects to the field
 * directly and so also sees text set by code. The bar connects first, so textDidChange runs before
 * updateSearchResults for the same edit. Each change of the active state is followed by update(),
 * which hands the controller itself to the updater.
 */
#include "platform/ui/UISearchBar.h"

#include "platform/ui/MainThread.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorla {

UISearchBar::UISearchBar(QWidget* parent)
    : QWidget(parent),
      field_(new QLineEdit(this)),
      scopeRow_(new QWidget(this)),
      scopeLayout_(new QHBoxLayout(scopeRow_)),
      scopeGroup_(new QButtonGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(field_);
    layout->addWidget(scopeRow_);
    scopeLayout_->setContentsMargins(0, 0, 0, 0);
    scopeLayout_->setSpacing(0);
    // Hidden explicitly, because a child that was never hidden would appear together with the bar;
    // setShowsScopeBar and rebuildScopes decide later.
    scopeRow_->hide();
    field_->setClearButtonEnabled(true);
    scopeGroup_->setExclusive(true);
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (settingText_)
            return;
        if (textDidChange)
            textDidChange(text);
        if (text.isEmpty() && cancelButtonClicked)
            cancelButtonClicked();
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (searchButtonClicked)
            searchButtonClicked();
    });
    // idClicked comes from clicks and not from setChecked, so a selection made in code stays
    // silent. A click on the button already chosen emits it too, hence the comparison.
    connect(scopeGroup_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == selectedScope_)
            return;
        selectedScope_ = id;
        if (selectedScopeButtonIndexDidChange)
            selectedScopeButtonIndexDidChange(id);
    });
}

// The field goes first, while the bar is still whole: its focus-out then
// reaches whoever watches the field (the search controller) before anything
// of the bar is taken down.
UISearchBar::~UISearchBar() {
    delete field_;
    field_ = nullptr;
}

QString UISearchBar::text() const {
    return field_->text();
}

void UISearchBar::setText(const QString& text) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // QLineEdit emits textChanged inside setText, so the flag has to span the call. It silences
    // the bar's callbacks, not the controller's own connection.
    settingText_ = true;
    field_->setText(text);
    settingText_ = false;
}

QString UISearchBar::placeholder() const {
    return field_->placeholderText();
}

void UISearchBar::setPlaceholder(const QString& text) {
    field_->setPlaceholderText(text);
}

void UISearchBar::setScopeButtonTitles(const QStringList& titles) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    scopes_ = titles;
    rebuildScopes();
}

void UISearchBar::setSelectedScopeButtonIndex(int index) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // The index is kept even when no button has it yet: setting 1 before the titles arrive checks
    // the second button once rebuildScopes runs.
    selectedScope_ = index;
    if (QAbstractButton* button = scopeGroup_->button(index))
        button->setChecked(true);
}

void UISearchBar::setShowsScopeBar(bool shows) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    showsScopeBar_ = shows;
    scopeRow_->setVisible(shows && !scopes_.isEmpty());
}

void UISearchBar::rebuildScopes() {
    // buttons() returns a copy of the list, so the group can shrink inside the loop. Deleting a
    // button also takes it out of the layout.
    for (QAbstractButton* button : scopeGroup_->buttons()) {
        scopeGroup_->removeButton(button);
        delete button;
    }
    for (int i = 0; i < scopes_.size(); ++i) {
        auto* button = new QToolButton(scopeRow_);
        button->setText(scopes_[i]);
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The id is the position in scopes_, so the id from idClicked serves directly as the scope
        // index.
        scopeGroup_->addButton(button, i);
        scopeLayout_->addWidget(button);
    }
    setSelectedScopeButtonIndex(selectedScope_);
    scopeRow_->setVisible(showsScopeBar_ && !scopes_.isEmpty());
}

UISearchController::UISearchController(QObject* parent) : QObject(parent), bar_(new UISearchBar) {
    QObject::connect(bar_->searchField(), &QLineEdit::textChanged, this, [this] {
        if (!active_ && !bar_->text().isEmpty())
            active_ = true;
        update();
    });
    // Return in an empty field ends the search; so does leaving it empty by
    // the keyboard (eventFilter).
    QObject::connect(bar_->searchField(), &QLineEdit::returnPressed, this, [this] {
        if (bar_->text().isEmpty())
            setActive(false);
    });
    bar_->searchField()->installEventFilter(this);
}

bool UISearchController::eventFilter(QObject* watched, QEvent* event) {
    // A field being destroyed is a QLineEdit no more, and is left alone.
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field != nullptr && bar_ != nullptr && field == bar_->searchField()) {
        if (event->type() == QEvent::FocusIn && !active_) {
            active_ = true;
            update();
        } else if (event->type() == QEvent::FocusOut && active_ && bar_->text().isEmpty()) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A click elsewhere keeps it, so that the buttons that show
            // while searching can be clicked.
            if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason &&
                reason != Qt::ActiveWindowFocusReason)
                setActive(false);
        }
    }
    // The base class returns false, so the field still handles its own focus events.
    return QObject::eventFilter(watched, event);
}

UISearchController::~UISearchController() {
    // The filter is removed before the bar is deleted, so the dying field's focus-out cannot reach
    // a controller that is being torn down. If a parent widget has already destroyed the bar, the
    // QPointer is null.
    if (bar_ != nullptr && bar_->searchField() != nullptr)
        bar_->searchField()->removeEventFilter(this);
    if (bar_ != nullptr && bar_->parent() == nullptr)
        delete bar_.data();
}

void UISearchController::setActive(bool active) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (active == active_)
        return;
    // Set before setFocus: the FocusIn it causes then finds the controller active, and update() is
    // not run a second time.
    active_ = active;
    if (active)
        bar_->searchField()->setFocus();
    update();
}

void UISearchController::dismiss(bool, std::function<void()> completion) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // The updater hears of the end within this call. The completion is queued on this object, so
    // Qt drops it if the controller is destroyed first.
    setActive(false);
    if (completion)
        QMetaObject::invokeMethod(this, std::move(completion), Qt::QueuedConnection);
}

void UISearchController::update() {
    if (updateSearchResults)
        updateSearchResults(*this);
}

}  // namespace vorla
