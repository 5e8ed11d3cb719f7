#pragma once
// A panel that stands for the platform's blur: it draws a tinted, mostly
// opaque panel in the blur style's colours over what lies behind it (a light
// or dark frosted look, without the blur itself). Its `contentView` fills it
// and takes the panel's subviews. Without an effect it draws nothing.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIView.h"

#include <optional>

namespace vorla {

enum class UIBlurEffectStyle { extraLight = 0, light = 1, dark = 2, regular = 4, prominent = 5 };

struct UIBlurEffect {
    UIBlurEffectStyle style = UIBlurEffectStyle::regular;
};

class UIVisualEffectView : public UIView {
  public:
    explicit UIVisualEffectView(std::optional<UIBlurEffect> effect = std::nullopt,
                                const QRectF& frame = QRectF());

    const std::optional<UIBlurEffect>& effect() const { return effect_; }
    void setEffect(std::optional<UIBlurEffect> effect);
    UIView* contentView() const { return contentView_; }

    // The panel colour of a style.
    static QColor panelColor(UIBlurEffectStyle style);

    void draw(QPainter& painter, const QRectF& rect) override;

  private:
    std::optional<UIBlurEffect> effect_;
    UIView* contentView_;
};

}  // namespace vorla
