/*
 * Lays out a navigation bar from a stack of items, showing the last one and naming the one below
 * it on the back button. Any change to the items, to one of their properties or to the large title
 * preference leads to rebuild, which takes the old content down and fills the row again from left
 * to right. The bar never pops by itself: a press of the back button goes to the handler, and the
 * new stack comes back through setItems.
 */
#include "platform/ui/UINavigationBar.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/internal/BarButton.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorla {

UINavigationBar::UINavigationBar(QWidget* parent)
    : UIBar(Edge::bottom, parent),
      row_(new QWidget(this)),
      layout_(new QHBoxLayout(row_)),
      backButton_(new internal::BarButton(row_)),
      titleLabel_(new QLabel(row_)),
      largeTitle_(new QLabel(this)) {
    // The column holds the row, then the large title, then the search field that rebuild appends
    // when the top item has one.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(row_);
    row_->setFixedHeight(height);
    outer->addWidget(largeTitle_);
    largeTitle_->setFixedHeight(largeTitleHeight);
    largeTitle_->setContentsMargins(16, 0, 16, 8);
    largeTitle_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    QFont large = largeTitle_->font();
    large.setPixelSize(34);
    large.setBold(true);
    largeTitle_->setFont(large);
    largeTitle_->hide();
    // The fixed vertical policy ties the bar's height to its size hint, which the navigation
    // controller also reads to place the pages below it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout_->setContentsMargins(8, 0, 8, 0);
    layout_->setSpacing(8);
    backButton_->setAutoRaise(true);
    backButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(backButton_, &QToolButton::clicked, this, [this] { pressBackButton(); });
    titleLabel_->setAlignment(Qt::AlignCenter);
    QFont font = titleLabel_->font();
    font.setBold(true);
    titleLabel_->setFont(font);
    rebuild();
}

void UINavigationBar::setPrefersLargeTitles(bool prefers) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (prefers == prefersLargeTitles_)
        return;
    prefersLargeTitles_ = prefers;
    rebuild();
}

// An empty title gives no large row, so an untitled screen has no blank band under the bar.
bool UINavigationBar::showsLargeTitle() const {
    UINavigationItem* top = topItem();
    return prefersLargeTitles_ && top != nullptr &&
           top->largeTitleDisplayMode() != UINavigationItemLargeTitleDisplayMode::never &&
           !top->title().isEmpty();
}

// For items A, B, C this is B. The size is checked first because subtracting 2 from a smaller
// unsigned size would wrap around.
UINavigationItem* UINavigationBar::backItem() const {
    return items_.size() >= 2 ? items_[items_.size() - 2] : nullptr;
}

// The items are not owned: each must be non-null and stay alive until a later call replaces it.
void UINavigationBar::setItems(std::vector<UINavigationItem*> items) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // Old connections go first; otherwise an item that stays in the stack would be connected
    // twice, and one that left would still trigger rebuilds.
    for (const auto& connection : itemConnections_)
        disconnect(connection);
    itemConnections_.clear();
    items_ = std::move(items);
    for (UINavigationItem* item : items_)
        itemConnections_.push_back(
            connect(item, &UINavigationItem::changed, this, [this] { rebuild(); }));
    rebuild();
}

void UINavigationBar::setShouldPopHandler(std::function<bool(UINavigationItem&)> handler) {
    shouldPop_ = std::move(handler);
}

void UINavigationBar::pressBackButton() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    UINavigationItem* top = topItem();
    if (top == nullptr || backItem() == nullptr || !shouldPop_)
        return;
    // The answer is not used here, because the navigation controller's handler does the pop itself
    // before it returns.
    shouldPop_(*top);
}

// Teardown comes first and relies on the members still describing the previous layout; the second
// half then overwrites them. Widgets are appended to the row in the order they are added, so the
// order of the steps is the order on screen.
void UINavigationBar::rebuild() {
    for (const QPointer<QWidget>& widget : itemWidgets_) {
        if (widget == nullptr)
            continue;
        layout_->removeWidget(widget);
        // Custom views belong to their items; the bar's own widgets go.
        bool custom = false;
        // All items are searched, not just the top one: after a push, the custom view of the item
        // now covered must be hidden and kept for the way back.
        for (UINavigationItem* item : items_)
            for (const auto* list : {&item->leftBarButtonItems(), &item->rightBarButtonItems()})
                for (UIBarButtonItem* button : *list)
                    if (button->customView() == widget)
                        custom = true;
        if (custom) {
            widget->hide();
        } else {
            // Deferred because a rebuild can be started from this very button's click, while its
            // signal is still being delivered.
            widget->deleteLater();
        }
    }
    itemWidgets_.clear();
    // This frees only the layout's entries and stretches; the back button, title label and title
    // view remain children of the row and are added again as needed.
    while (layout_->count() > 0)
        delete layout_->takeAt(0);
    if (titleView_ != nullptr)
        titleView_->hide();
    if (searchBar_ != nullptr) {
        // layout() is the bar's outer column, unlike layout_, which is the row.
        layout()->removeWidget(searchBar_);
        searchBar_->hide();
        searchBar_ = nullptr;
    }

    QColor tint = tintColor();
    QColor text = textColor();
    UINavigationItem* top = topItem();
    UINavigationItem* below = backItem();
    bool showBack = top != nullptr && below != nullptr && !top->hidesBackButton();
    backButton_->setVisible(showBack);
    if (showBack) {
        QString title = below->title();
        // Above an item titled Inbox the button shows that title after the arrow; an untitled item
        // gives the translated word for Back.
        backButton_->setText(
            QStringLiteral("\u2039 ") +
            (title.isEmpty() ? QCoreApplication::translate("Main", "Back") : title));
        backButton_->setStyleSheet(QStringLiteral("QToolButton { color: %1; }").arg(tint.name()));
        layout_->addWidget(backButton_);
    }
    auto addItems = [&](const std::vector<UIBarButtonItem*>& list) {
        for (UIBarButtonItem* item : list) {
            QWidget* widget = makeBarItemWidget(item, tint, row_);
            item->setView(widget);
            widget->show();
            layout_->addWidget(widget);
            // Remembered so that the next rebuild can take it down; the guarded pointer turns null
            // if the widget is deleted before then.
            itemWidgets_.emplace_back(widget);
        }
    };
    if (top != nullptr)
        addItems(top->leftBarButtonItems());
    // This stretch and the one after the title share the spare width equally, so the title is
    // centred between the two groups, not in the bar. Leaving out margins and spacing, a 400 wide
    // row with 100 on the left, 40 on the right and a title of 100 has 160 spare, which puts the
    // title's centre at 230 instead of 200.
    layout_->addStretch(1);
    titleView_ = top != nullptr ? top->titleView() : nullptr;
    if (titleView_ != nullptr) {
        titleView_->setParent(row_);
        // Changing a widget's parent hides it, and the teardown may have hidden it too, so it
        // needs an explicit show.
        titleView_->show();
        titleLabel_->hide();
        layout_->addWidget(titleView_);
    } else {
        titleLabel_->setText(top != nullptr ? top->title() : QString());
        titleLabel_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(text.name()));
        // The large title row names the screen; the row keeps its place.
        titleLabel_->setVisible(!showsLargeTitle());
        layout_->addWidget(titleLabel_);
    }
    layout_->addStretch(1);
    if (top != nullptr)
        addItems(top->rightBarButtonItems());
    largeTitle_->setVisible(showsLargeTitle());
    if (showsLargeTitle()) {
        largeTitle_->setText(top->title());
        largeTitle_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(text.name()));
    }
    if (top != nullptr && top->searchController() != nullptr) {
        searchBar_ = top->searchController()->searchBar();
        searchBar_->setParent(this);
        // Added last, so the field sits below the large title when both are visible.
        layout()->addWidget(searchBar_);
        searchBar_->show();
    }
}

}  // namespace vorla
