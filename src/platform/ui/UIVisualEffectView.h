#pragma once
// A panel that stands for the platform's blur: it draws a tinted, mostly
// opaque panel in the blur style's colours over what lies behind it (a light
// or dark frosted look, without the blur itself). Its `contentView` fills it
// and takes the panel's subviews. Without an effect it draws nothing.
//
// A vibrancy effect (for a view inside a blur's content) draws no panel:
// its content view shows at 40 % opacity, so a white fill in it marks the
// blur below the way the platform's vibrant fills do. The content view's own
// alpha stays the caller's.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIView.h"

#include <optional>

namespace vorla {

enum class UIBlurEffectStyle { extraLight = 0, light = 1, dark = 2, regular = 4, prominent = 5 };

struct UIBlurEffect {
    UIBlurEffectStyle style = UIBlurEffectStyle::regular;
};

struct UIVibrancyEffect {
    UIBlurEffect blurEffect;
};

class UIVisualEffectView : public UIView {
  public:
    explicit UIVisualEffectView(std::optional<UIBlurEffect> effect = std::nullopt,
                                const QRectF& frame = QRectF());

    const std::optional<UIBlurEffect>& effect() const { return effect_; }
    void setEffect(std::optional<UIBlurEffect> effect);
    const std::optional<UIVibrancyEffect>& vibrancyEffect() const { return vibrancy_; }
    // Replaces a blur effect (and a blur effect set later replaces it).
    void setVibrancyEffect(std::optional<UIVibrancyEffect> effect);
    static constexpr double vibrancyOpacity = 0.4;
    UIView* contentView() const { return contentView_; }

    // The panel colour of a style.
    static QColor panelColor(UIBlurEffectStyle style);

    void draw(QPainter& painter, const QRectF& rect) override;

  private:
    void applyVibrancy();

    std::optional<UIBlurEffect> effect_;
    std::optional<UIVibrancyEffect> vibrancy_;
    UIView* contentView_;
};

}  // namespace vorla
