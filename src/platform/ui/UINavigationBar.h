#pragma once
// The bar above a navigation controller's screens: a back button (when a
// controller lies below the top and the top item does not hide it), the top
// item's left items, its title or title widget in the middle, and its right
// items; below them the top item's search field, if it has one. Pressing the back button asks the
// navigation controller
// (`navigationBarShouldPopItem`) whether to pop; pops made in code are not
// asked.
//
// Large titles: while the bar prefers them and the top item's display mode
// is not never (automatic counts as always), the top item's title shows as a
// bold 34-point row under the bar's row, and the bar is that much taller
// (`largeTitleHeight`).
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIBar.h"

#include <QPointer>

#include <functional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace vorla {

class UINavigationItem;
class UIBarButtonItem;

class UINavigationBar : public UIBar {
  public:
    explicit UINavigationBar(QWidget* parent = nullptr);

    // The items, bottom first; the last is shown.
    const std::vector<UINavigationItem*>& items() const { return items_; }
    void setItems(std::vector<UINavigationItem*> items);
    UINavigationItem* topItem() const { return items_.empty() ? nullptr : items_.back(); }
    UINavigationItem* backItem() const;

    bool prefersLargeTitles() const { return prefersLargeTitles_; }
    void setPrefersLargeTitles(bool prefers);
    // Whether the large title row shows now.
    bool showsLargeTitle() const;
    static constexpr int largeTitleHeight = 52;

    // Asked when the back button is pressed; true pops.
    void setShouldPopHandler(std::function<bool(UINavigationItem&)> handler);
    // Presses the back button (as the user would).
    void pressBackButton();

  private:
    void rebuild() override;

    std::vector<UINavigationItem*> items_;
    std::vector<QMetaObject::Connection> itemConnections_;
    std::function<bool(UINavigationItem&)> shouldPop_;
    QWidget* row_;
    QHBoxLayout* layout_;
    QToolButton* backButton_;
    QLabel* titleLabel_;
    QLabel* largeTitle_;
    QPointer<QWidget> titleView_;
    QPointer<QWidget> searchBar_;
    std::vector<QPointer<QWidget>> itemWidgets_;
    bool prefersLargeTitles_ = false;
};

}  // namespace vorla
