#pragma once
// What navigation bars and toolbars share: the tint colour of their items
// (the system blue unless set), the default (light) or black bar style, an
// optional transparent background, and the bar's background with a hairline
// along the edge that faces the content (below a navigation bar, above a
// toolbar). A change of tint or style rebuilds the bar's items.
//
// Main thread only (asserted in test builds).

#include <QColor>
#include <QWidget>

namespace vorla {

enum class UIBarStyle { defaultStyle = 0, black = 1 };

class UIBar : public QWidget {
  public:
    QColor tintColor() const;
    void setTintColor(const QColor& colour);
    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style);
    // A transparent background (the platform's empty background image).
    bool hasTransparentBackground() const { return transparent_; }
    void setTransparentBackground(bool transparent);

    static constexpr int height = 44;

  protected:
    enum class Edge { top, bottom };
    UIBar(Edge hairline, QWidget* parent);

    // Makes the item widgets again (after a tint or style change).
    virtual void rebuild() = 0;
    void paintEvent(QPaintEvent* event) override;

  private:
    Edge hairline_;
    QColor tintColor_;
    UIBarStyle barStyle_ = UIBarStyle::defaultStyle;
    bool transparent_ = false;
};

}  // namespace vorla
