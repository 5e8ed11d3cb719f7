/*
 * Holds either a blur or a vibrancy effect and shows it in two different ways: the blur as a panel
 * filled in draw, the vibrancy as a fade on the content view. Setting one kind clears the other,
 * so the two are never both set. Each setter then runs applyVibrancy, to bring the fade in line
 * with vibrancy_, and asks for a redraw, which reads effect_.
 */
#include "platform/ui/UIVisualEffectView.h"

#include "platform/ui/MainThread.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>

namespace vorla {

UIVisualEffectView::UIVisualEffectView(std::optional<UIBlurEffect> effect, const QRectF& frame)
    : UIView(frame),
      effect_(effect),
      contentView_(new UIView(QRectF(QPointF(0, 0), frame.size()))) {
    contentView_->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                      UIViewAutoresizing::flexibleHeight);
    addSubview(contentView_);
}

void UIVisualEffectView::setEffect(std::optional<UIBlurEffect> effect) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    effect_ = effect;
    // Passing nullopt removes only the blur; a vibrancy effect already set stays.
    if (effect)
        vibrancy_.reset();
    applyVibrancy();
    setNeedsDisplay();
}

void UIVisualEffectView::setVibrancyEffect(std::optional<UIVibrancyEffect> effect) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    vibrancy_ = effect;
    if (effect)
        effect_.reset();
    applyVibrancy();
    setNeedsDisplay();
}

void UIVisualEffectView::applyVibrancy() {
    // An effect on the content's item, not its alpha: the caller's alpha and
    // its animations stay as they are, and the 40 % applies on top.
    if (!vibrancy_) {
        // Removing the effect also deletes it, so a later vibrancy effect needs a new one.
        contentView_->setGraphicsEffect(nullptr);
        return;
    }
    // Going from one vibrancy effect to another keeps the installed fade, since its opacity is the
    // same constant for both.
    if (contentView_->graphicsEffect() == nullptr) {
        auto* fade = new QGraphicsOpacityEffect;
        fade->setOpacity(vibrancyOpacity);
        contentView_->setGraphicsEffect(fade);
    }
}

QColor UIVisualEffectView::panelColor(UIBlurEffectStyle style) {
    switch (style) {
        case UIBlurEffectStyle::extraLight:
            return QColor(252, 252, 252, 235);
        case UIBlurEffectStyle::light:
            return QColor(246, 246, 246, 215);
        case UIBlurEffectStyle::dark:
            return QColor(38, 38, 40, 220);
        case UIBlurEffectStyle::prominent:
            return QColor(250, 250, 250, 240);
        case UIBlurEffectStyle::regular:
            break;
    }
    // The regular style breaks out to here, and so would a value the enum does not name.
    return QColor(242, 242, 242, 225);
}

void UIVisualEffectView::draw(QPainter& painter, const QRectF& rect) {
    if (!effect_)
        return;
    QColor colour = panelColor(effect_->style);
    double radius = layer()->cornerRadius();
    if (radius > 0) {
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillPath(path, colour);
    } else {
        painter.fillRect(rect, colour);
    }
}

}  // namespace vorla
