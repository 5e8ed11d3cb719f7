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

class UIToolbar : public UIBar {
  public:
    explicit UIToolbar(QWidget* parent = nullptr);

    const std::vector<UIBarButtonItem*>& items() const { return items_; }
    // The toolbar takes the items that have no owner yet.
    void setItems(std::vector<UIBarButtonItem*> items);

    QSize sizeHint() const override;

  private:
    void rebuild() override;
    void restyle() override;
    // One item's appearance changed.
    void refresh(UIBarButtonItem* item);

    std::vector<UIBarButtonItem*> items_;
    std::vector<QPointer<QWidget>> widgets_;
    std::vector<QMetaObject::Connection> connections_;
    QHBoxLayout* layout_;
};

}  // namespace vorla
