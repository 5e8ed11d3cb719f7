/*
 * Holds what a navigation bar shows for one screen and tells listeners when it changes. The
 * setters run on the main thread, store the new value and emit `changed()`, which carries no
 * details, so a listener reads the item again. Bar button items without a parent become children
 * of this object, and a title given as a `UIView` is wrapped in a widget that this object disposes
 * of.
 */
#include "platform/ui/UINavigationItem.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/ViewTreeWidget.h"

namespace vorla {

void UINavigationItem::setTitle(const QString& title) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    title_ = title;
    emit changed();
}

// A tree with a parent widget is left to that parent, which deletes its children.
UINavigationItem::~UINavigationItem() {
    // A view-tree title that no bar holds any more would be left over.
    if (titleTree_ != nullptr && titleTree_->parentWidget() == nullptr)
        delete titleTree_;
}

void UINavigationItem::setTitleView(QWidget* view) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // Passing the current tree again keeps it. Deletion is deferred, so a bar still holding the
    // old tree during `changed()` has a live widget.
    if (titleTree_ != nullptr && titleTree_ != view) {
        titleTree_->hide();
        titleTree_->deleteLater();
        titleTree_ = nullptr;
    }
    titleView_ = view;
    emit changed();
}

void UINavigationItem::setTitleView(UIView* view) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    auto* tree = view != nullptr ? new ViewTreeWidget(view) : nullptr;
    // `titleTree_` is set only after this call: set earlier, it would equal `view` there, and the
    // previous tree would never be deleted. A null view clears both fields.
    setTitleView(static_cast<QWidget*>(tree));
    titleTree_ = tree;
}

void UINavigationItem::setLargeTitleDisplayMode(UINavigationItemLargeTitleDisplayMode mode) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (mode == largeTitle_)
        return;
    largeTitle_ = mode;
    emit changed();
}

UIView* UINavigationItem::titleTreeView() const {
    return titleTree_ != nullptr ? titleTree_->view() : nullptr;
}

void UINavigationItem::setLeftBarButtonItems(std::vector<UIBarButtonItem*> items) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    left_ = std::move(items);
    // Entries must not be null. An item that already has a parent keeps it; replaced items adopted
    // here live on as children until this object goes.
    for (UIBarButtonItem* item : left_)
        if (item->parent() == nullptr)
            item->setParent(this);
    emit changed();
}

void UINavigationItem::setRightBarButtonItems(std::vector<UIBarButtonItem*> items) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    right_ = std::move(items);
    for (UIBarButtonItem* item : right_)
        if (item->parent() == nullptr)
            item->setParent(this);
    emit changed();
}

void UINavigationItem::setRightBarButtonItem(UIBarButtonItem* item) {
    // Null becomes an empty list, since the list setter dereferences each entry.
    setRightBarButtonItems(item != nullptr ? std::vector<UIBarButtonItem*>{item}
                                           : std::vector<UIBarButtonItem*>{});
}

UISearchController* UINavigationItem::searchController() const {
    return searchController_;
}

void UINavigationItem::setSearchController(UISearchController* controller) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    searchController_ = controller;
    emit changed();
}

void UINavigationItem::setHidesBackButton(bool hides) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    hidesBackButton_ = hides;
    emit changed();
}

}  // namespace vorla
