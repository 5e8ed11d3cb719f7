#pragma once
// What navigation bars and toolbars share: the tint colour of their items
// (the system blue unless set), the default (light) or black bar style, the
// interface style, and the bar's background with a hairline (its shadow)
// along the edge that faces the content (below a navigation bar, above a
// toolbar). A change of tint or style restyles the bar's items.
//
// - Dark: a black bar style, or the interface style dark (the bar's own
//   `overrideUserInterfaceStyle`, else that of the view tree hosting the
//   bar, else the desktop's). Dark bars draw a dark background and light
//   titles.
// - Background image: none (the default) draws the standard background; an
//   empty image draws none at all (the bar is transparent); any other image
//   is stretched over the bar. Shadow image likewise: none draws the
//   hairline, an empty image no hairline, another image along the edge.
//   `setTransparentBackground(true)` sets both to the empty image.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UITraitCollection.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <optional>

namespace vorla {

enum class UIBarStyle { defaultStyle = 0, black = 1 };

class UIBar : public QWidget {
  public:
    QColor tintColor() const;
    void setTintColor(const QColor& colour);
    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style);
    UIUserInterfaceStyle overrideUserInterfaceStyle() const { return overrideStyle_; }
    void setOverrideUserInterfaceStyle(UIUserInterfaceStyle style);
    // Whether the bar draws dark (see above).
    bool isDark() const;
    // What titles and plain texts of the bar are drawn in.
    QColor textColor() const;

    const std::optional<QImage>& backgroundImage() const { return background_; }
    void setBackgroundImage(std::optional<QImage> image);
    const std::optional<QImage>& shadowImage() const { return shadow_; }
    void setShadowImage(std::optional<QImage> image);
    // The background is the empty image.
    bool hasTransparentBackground() const { return background_ && background_->isNull(); }
    void setTransparentBackground(bool transparent);

    static constexpr int height = 44;

  protected:
    enum class Edge { top, bottom };
    UIBar(Edge hairline, QWidget* parent);

    // Makes the item widgets again.
    virtual void rebuild() = 0;
    // After a change of tint or style: the item widgets take it; by default
    // they are made again.
    virtual void restyle();
    void paintEvent(QPaintEvent* event) override;

  private:
    Edge hairline_;
    QColor tintColor_;
    UIBarStyle barStyle_ = UIBarStyle::defaultStyle;
    UIUserInterfaceStyle overrideStyle_ = UIUserInterfaceStyle::unspecified;
    std::optional<QImage> background_;
    std::optional<QImage> shadow_;
};

}  // namespace vorla
