#pragma once
// What the navigation bar shows for one controller: its title (or a title
// widget), its left and right bar button items, and the back button the next
// controller shows for it. Changes reach the bar at once.
//
// Main thread only (asserted in test builds).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

namespace vorla {

class UIBarButtonItem;
class UISearchController;
class UIView;
class ViewTreeWidget;

enum class UINavigationItemLargeTitleDisplayMode { automatic = 0, always = 1, never = 2 };

class UINavigationItem : public QObject {
    Q_OBJECT

  public:
    QString title() const { return title_; }
    void setTitle(const QString& title);
    ~UINavigationItem() override;

    // A widget instead of the title (taken over by the bar while shown).
    QWidget* titleView() const { return titleView_; }
    void setTitleView(QWidget* view);
    // A view tree instead of the title, shown in a small transparent
    // viewport of the view's frame size (taken over with it).
    void setTitleView(UIView* view);
    UIView* titleTreeView() const;
    const std::vector<UIBarButtonItem*>& leftBarButtonItems() const { return left_; }
    void setLeftBarButtonItems(std::vector<UIBarButtonItem*> items);
    const std::vector<UIBarButtonItem*>& rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(std::vector<UIBarButtonItem*> items);
    void setRightBarButtonItem(UIBarButtonItem* item);
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides);
    // The back button's title when this item lies below the top (empty: the
    // title).
    // A search field the bar shows below the title while the item is on top.
    UISearchController* searchController() const;
    void setSearchController(UISearchController* controller);
    UINavigationItemLargeTitleDisplayMode largeTitleDisplayMode() const { return largeTitle_; }
    void setLargeTitleDisplayMode(UINavigationItemLargeTitleDisplayMode mode);

  signals:
    void changed();

  private:
    QString title_;
    QPointer<QWidget> titleView_;
    QPointer<ViewTreeWidget> titleTree_;
    std::vector<UIBarButtonItem*> left_;
    std::vector<UIBarButtonItem*> right_;
    bool hidesBackButton_ = false;
    QPointer<UISearchController> searchController_;
    UINavigationItemLargeTitleDisplayMode largeTitle_ =
        UINavigationItemLargeTitleDisplayMode::automatic;
};

}  // namespace vorla
