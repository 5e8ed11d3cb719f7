/*
 * Has the style draw the tool button with its interaction states removed, and shows a press by
 * lower opacity instead.
 */
#include "platform/ui/internal/BarButton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolButton>

namespace vorla::internal {

namespace {

// How much of a pressed button's icon or title shows.
constexpr double pressedOpacity = 0.35;

}  // namespace

void BarButton::paintEvent(QPaintEvent*) {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The enabled state is not among the cleared flags, so the style can still draw a disabled
    // button differently.
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On |
                      QStyle::State_Raised | QStyle::State_HasFocus);
    option.activeSubControls = QStyle::SC_None;
    QPainter painter(this);
    if (isDown())
        painter.setOpacity(pressedOpacity);
    style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, this);
}

}  // namespace vorla::internal
