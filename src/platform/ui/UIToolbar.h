#pragma once
// A bar of bar button items (buttons, flexible and fixed spaces, custom
// widgets) in the tint colour, with the default (light) or black bar style
// and an optional transparent background. Its height is at most 44 points.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UINavigationBar.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QHBoxLayout;

namespace vorla {

class UIBarButtonItem;

class UIToolbar : public QWidget {
  public:
    explicit UIToolbar(QWidget* parent = nullptr);

    const std::vector<UIBarButtonItem*>& items() const { return items_; }
    // The toolbar takes the items that have no owner yet.
    void setItems(std::vector<UIBarButtonItem*> items);
    QColor tintColor() const;
    void setTintColor(const QColor& colour);
    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style);
    bool hasTransparentBackground() const { return transparent_; }
    void setTransparentBackground(bool transparent);

    QSize sizeHint() const override;

    static constexpr int height = 44;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void rebuild();

    std::vector<UIBarButtonItem*> items_;
    std::vector<QPointer<QWidget>> widgets_;
    std::vector<QMetaObject::Connection> connections_;
    QHBoxLayout* layout_;
    QColor tintColor_;
    UIBarStyle barStyle_ = UIBarStyle::defaultStyle;
    bool transparent_ = false;
};

}  // namespace vorla
