/*
 * Keeps a row of checkable buttons in step with a list of items, each button's id in the group
 * being its item's index. setItems rebuilds the buttons and restores the selection through
 * setSelectedIndex; a click arrives through the group's signal. Both ways end in refreshImages,
 * but only the click calls didSelectItem.
 */
#include "platform/ui/UITabBar.h"

#include "platform/ui/MainThread.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPixmap>
#include <QToolButton>

namespace vorla {

UITabBar::UITabBar(QWidget* parent)
    : QWidget(parent), layout_(new QHBoxLayout(this)), group_(new QButtonGroup(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    group_->setExclusive(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // idClicked comes from clicks and not from setChecked, so selecting in code stays silent. A
    // click on the tab already selected is reported again.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        selected_ = id;
        refreshImages();
        if (didSelectItem)
            didSelectItem(id);
    });
}

QSize UITabBar::sizeHint() const {
    return {QWidget::sizeHint().width(), height};
}

void UITabBar::setItems(std::vector<UITabBarItem> items) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    items_ = std::move(items);
    // With tab 4 of five selected, a list of four clears the selection; tab 2 would stay selected
    // by position, whatever item is there now.
    if (selected_ >= int(items_.size()))
        selected_ = -1;
    rebuild();
}

void UITabBar::setSelectedIndex(int index) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    selected_ = index >= 0 && index < int(items_.size()) ? index : -1;
    if (QAbstractButton* button = group_->button(selected_))
        button->setChecked(true);
    refreshImages();
}

void UITabBar::rebuild() {
    // buttons() returns a list of its own, so the group can be emptied while looping over it.
    for (QAbstractButton* button : group_->buttons()) {
        group_->removeButton(button);
        delete button;
    }
    for (int i = 0; i < int(items_.size()); ++i) {
        auto* button = new QToolButton(this);
        button->setText(items_[std::size_t(i)].title);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        group_->addButton(button, i);
        layout_->addWidget(button);
    }
    setSelectedIndex(selected_);
}

void UITabBar::refreshImages() {
    for (int i = 0; i < int(items_.size()); ++i) {
        auto* button = static_cast<QToolButton*>(group_->button(i));
        if (button == nullptr)
            continue;
        const UITabBarItem& item = items_[std::size_t(i)];
        // An item without a selected image keeps its normal one when chosen.
        const QImage& shown =
            i == selected_ && !item.selectedImage.isNull() ? item.selectedImage : item.image;
        button->setIcon(shown.isNull() ? QIcon() : QIcon(QPixmap::fromImage(shown)));
    }
}

}  // namespace vorla
