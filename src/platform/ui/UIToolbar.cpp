/*
 * Shows bar button items as a row of widgets, where widgets_[i] belongs to items_[i]. setItems
 * takes a new list and builds the row; later an item's appearanceChanged leads to refresh and a
 * new tint to restyle. Both update widgets in place through updateBarItemWidget and fall back to
 * rebuild when that reports false or the two lists do not match.
 */
#include "platform/ui/UIToolbar.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/UIBarButtonItem.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace vorla {

UIToolbar::UIToolbar(QWidget* parent) : UIBar(Edge::top, parent), layout_(new QHBoxLayout(this)) {
    layout_->setContentsMargins(8, 0, 8, 0);
    layout_->setSpacing(0);
    // The fixed vertical policy holds the bar at the height that sizeHint gives.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize UIToolbar::sizeHint() const {
    return {QWidget::sizeHint().width(), height};
}

void UIToolbar::setItems(std::vector<UIBarButtonItem*> items) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // An item present in both the old and the new list would otherwise stay connected twice and
    // refresh twice for each change.
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    items_ = std::move(items);
    for (UIBarButtonItem* item : items_) {
        // The bar adopts only items without a parent; others stay with their owner.
        if (item->parent() == nullptr)
            item->setParent(this);
        connections_.push_back(connect(item, &UIBarButtonItem::appearanceChanged, this,
                                       [this, item] { refresh(item); }));
    }
    rebuild();
}

void UIToolbar::refresh(UIBarButtonItem* item) {
    // One item changed: its widget follows in place, so that a new image
    // does not make every button of the bar anew.
    const auto it = std::find(items_.begin(), items_.end(), item);
    const auto index = std::size_t(it - items_.begin());
    // The two range checks must come before widgets_[index] is read: an item not found has the
    // index items_.size().
    if (it == items_.end() || index >= widgets_.size() ||
        !updateBarItemWidget(widgets_[index], item, tintColor()))
        rebuild();
}

void UIToolbar::restyle() {
    // The same items in a new tint: their widgets stay.
    bool fits = widgets_.size() == items_.size();
    for (std::size_t i = 0; fits && i < items_.size(); ++i)
        fits = updateBarItemWidget(widgets_[i], items_[i], tintColor());
    if (!fits)
        rebuild();
}

void UIToolbar::rebuild() {
    for (const QPointer<QWidget>& widget : widgets_) {
        if (widget == nullptr)
            continue;
        // A current item's custom view only leaves the layout, since makeBarItemWidget may need it
        // again below. Other widgets go through deleteLater, so a button whose own click led here
        // outlives that call.
        layout_->removeWidget(widget);
        bool custom = false;
        for (UIBarButtonItem* item : items_)
            if (item->customView() == widget)
                custom = true;
        if (!custom)
            widget->deleteLater();
    }
    widgets_.clear();
    // Deleting a layout item does not delete the widget it held.
    while (layout_->count() > 0)
        delete layout_->takeAt(0);
    for (UIBarButtonItem* item : items_) {
        QWidget* widget = makeBarItemWidget(item, tintColor(), this);
        item->setView(widget);
        widget->show();
        layout_->addWidget(widget);
        widgets_.emplace_back(widget);
    }
}

}  // namespace vorla
