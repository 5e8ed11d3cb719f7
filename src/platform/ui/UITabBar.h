#pragma once
// A bar of exclusive tabs (title and image each); choosing one selects it and
// tells `didSelectItem`. The items can be replaced (for example without the
// last one) and the selection set in code (which tells nothing).
//
// Main thread only (asserted in test builds).

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QButtonGroup;
class QHBoxLayout;

namespace vorla {

struct UITabBarItem {
    QString title;
    QImage image;
    QImage selectedImage;
    int tag = 0;
};

class UITabBar : public QWidget {
  public:
    explicit UITabBar(QWidget* parent = nullptr);

    const std::vector<UITabBarItem>& items() const { return items_; }
    void setItems(std::vector<UITabBarItem> items);
    // The selected item's index, or -1.
    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int index);

    std::function<void(int index)> didSelectItem;

    QSize sizeHint() const override;
    static constexpr int height = 49;

  private:
    void rebuild();
    void refreshImages();

    std::vector<UITabBarItem> items_;
    int selected_ = -1;
    QHBoxLayout* layout_;
    QButtonGroup* group_;
};

}  // namespace vorla
