#include "platform/ui/UIBar.h"

#include "platform/ui/MainThread.h"

#include <QPainter>

namespace vorla {

UIBar::UIBar(Edge hairline, QWidget* parent) : QWidget(parent), hairline_(hairline) {}

QColor UIBar::tintColor() const {
    return tintColor_.isValid() ? tintColor_ : QColor(0, 122, 255);
}

void UIBar::setTintColor(const QColor& colour) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    tintColor_ = colour;
    rebuild();
}

void UIBar::setBarStyle(UIBarStyle style) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    barStyle_ = style;
    rebuild();
    update();
}

void UIBar::setTransparentBackground(bool transparent) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    transparent_ = transparent;
    update();
}

void UIBar::paintEvent(QPaintEvent*) {
    if (transparent_)
        return;
    QPainter painter(this);
    bool black = barStyle_ == UIBarStyle::black;
    painter.fillRect(rect(), black ? QColor(22, 22, 24) : QColor(248, 248, 248));
    painter.setPen(black ? QColor(60, 60, 60) : QColor(200, 200, 200));
    int y = hairline_ == Edge::top ? 0 : QWidget::height() - 1;
    painter.drawLine(0, y, width(), y);
}

}  // namespace vorla
