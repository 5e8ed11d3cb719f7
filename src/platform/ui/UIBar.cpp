/*
 * Keeps a bar's tint, style and background and paints the bar itself, leaving its items to the
 * subclass. The tint and style setters go through restyle, which by default ends in the subclass's
 * rebuild, while the image setters only schedule a repaint. Painting asks isDark each time, so no
 * resolved look is cached.
 */
#include "platform/ui/UIBar.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/UIWidgetView.h"

#include <QPainter>

#include <algorithm>

namespace vorla {

UIBar::UIBar(Edge hairline, QWidget* parent) : QWidget(parent), hairline_(hairline) {}

// An invalid colour counts as unset, so setting one brings the default blue back.
QColor UIBar::tintColor() const {
    return tintColor_.isValid() ? tintColor_ : QColor(0, 122, 255);
}

void UIBar::setTintColor(const QColor& colour) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    tintColor_ = colour;
    restyle();
}

void UIBar::setBarStyle(UIBarStyle style) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    barStyle_ = style;
    restyle();
    update();
}

void UIBar::setOverrideUserInterfaceStyle(UIUserInterfaceStyle style) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    overrideStyle_ = style;
    restyle();
    update();
}

void UIBar::restyle() {
    rebuild();
}

bool UIBar::isDark() const {
    // The first rule that applies decides: a black bar stays dark even when the override asks for
    // light.
    if (barStyle_ == UIBarStyle::black)
        return true;
    if (overrideStyle_ != UIUserInterfaceStyle::unspecified)
        return overrideStyle_ == UIUserInterfaceStyle::dark;
    if (const UIWidgetView* host = UIWidgetView::hostingView(this))
        return host->traitCollection().userInterfaceStyle == UIUserInterfaceStyle::dark;
    return UITraitCollection::current().userInterfaceStyle == UIUserInterfaceStyle::dark;
}

QColor UIBar::textColor() const {
    return isDark() ? QColor(Qt::white) : QColor(Qt::black);
}

void UIBar::setBackgroundImage(std::optional<QImage> image) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    background_ = std::move(image);
    update();
}

void UIBar::setShadowImage(std::optional<QImage> image) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    shadow_ = std::move(image);
    update();
}

// Passing false sets both images to none, so custom ones set earlier are dropped too.
void UIBar::setTransparentBackground(bool transparent) {
    setBackgroundImage(transparent ? std::optional<QImage>(QImage()) : std::nullopt);
    setShadowImage(transparent ? std::optional<QImage>(QImage()) : std::nullopt);
}

void UIBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    bool dark = isDark();
    if (!background_) {
        painter.fillRect(rect(), dark ? QColor(22, 22, 24) : QColor(248, 248, 248));
    } else if (!background_->isNull()) {
        painter.drawImage(QRect(rect()), *background_);
    }
    // QWidget::height() is spelled out because the class's own constant `height` hides it; a bar
    // 50 high gets its bottom hairline at y 49.
    int y = hairline_ == Edge::top ? 0 : QWidget::height() - 1;
    if (!shadow_) {
        painter.setPen(dark ? QColor(60, 60, 60) : QColor(200, 200, 200));
        painter.drawLine(0, y, width(), y);
    } else if (!shadow_->isNull()) {
        int h = std::max(1, shadow_->height());
        int top = hairline_ == Edge::top ? 0 : QWidget::height() - h;
        painter.drawImage(QRect(0, top, width(), h), *shadow_);
    }
}

}  // namespace vorla
