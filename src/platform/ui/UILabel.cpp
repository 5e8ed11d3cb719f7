/*
 * Measures and paints a text in one font and colour. Each setter stores its value and asks for a
 * redraw, which later reaches draw; sizeThatFits measures with the same font, so a view given that
 * size has room for what draw paints. A line count of 1 takes a separate path in both: one line
 * without wrapping.
 */
#include "platform/ui/UILabel.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace vorla {

Qt::Alignment horizontalAlignment(NSTextAlignment alignment) {
    switch (alignment) {
        case NSTextAlignment::center:
            return Qt::AlignHCenter;
        case NSTextAlignment::right:
            return Qt::AlignRight;
        case NSTextAlignment::justified:
            return Qt::AlignJustify;
        default:
            return Qt::AlignLeft;
    }
}

UILabel::UILabel(const QRectF& frame)
    : UIView(frame), font_(UIFont::systemFont(UIFont::labelFontSize)) {
    setUserInteractionEnabled(false);
}

void UILabel::setText(const QString& text) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (text == text_)
        return;
    text_ = text;
    setNeedsDisplay();
}

void UILabel::setFont(const QFont& font) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    font_ = font;
    setNeedsDisplay();
}

// Resolved at each call, not stored, so an unset colour follows the interface style in force when
// draw runs.
QColor UILabel::textColor() const {
    // The platform's adaptive label colour: black, white in a dark interface.
    return textColor_.isValid() ? textColor_ : UIColor::label(traitCollection().userInterfaceStyle);
}

void UILabel::setTextColor(const QColor& colour) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    textColor_ = colour;
    setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment alignment) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    alignment_ = alignment;
    setNeedsDisplay();
}

void UILabel::setNumberOfLines(int lines) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // A negative count becomes 0, which means no limit.
    numberOfLines_ = std::max(0, lines);
    setNeedsDisplay();
}

QSizeF UILabel::sizeThatFits(const QSizeF& size) const {
    QFontMetricsF metrics(font_);
    if (text_.isEmpty())
        return {0, 0};
    if (numberOfLines_ == 1) {
        // The offered width is ignored here. Rounding up (41.2 becomes 42) keeps draw from eliding
        // a text that was given its own measured width.
        return {std::ceil(metrics.horizontalAdvance(text_)), std::ceil(metrics.height())};
    }
    // A width of zero or less means unbounded, so lines break only where the text itself has
    // breaks.
    double width = size.width() > 0 ? size.width() : std::numeric_limits<int>::max() / 4.0;
    QRectF measured = metrics.boundingRect(QRectF(0, 0, width, 1e7), int(Qt::TextWordWrap), text_);
    double height = measured.height();
    // Limit 2 with a line spacing of 17 caps the height at 34; a shorter text keeps its own
    // height.
    if (numberOfLines_ > 0)
        height = std::min(height, numberOfLines_ * metrics.lineSpacing());
    return {std::ceil(measured.width()), std::ceil(height)};
}

QSizeF UILabel::intrinsicContentSize() const {
    return sizeThatFits(QSizeF(0, 0));
}

void UILabel::draw(QPainter& painter, const QRectF& rect) {
    if (text_.isEmpty())
        return;
    painter.setFont(font_);
    painter.setPen(textColor());
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    Qt::Alignment align = horizontalAlignment(alignment_) | Qt::AlignVCenter;
    QFontMetricsF metrics(font_);
    if (numberOfLines_ == 1) {
        QString shown = metrics.elidedText(text_, Qt::ElideRight, rect.width());
        painter.drawText(rect, int(align) | int(Qt::TextSingleLine), shown);
        return;
    }
    painter.save();
    // Wrapped text taller than rect would paint outside it; save and restore keep this clip from
    // outliving the call.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawText(rect, int(align) | int(Qt::TextWordWrap), text_);
    painter.restore();
}

}  // namespace vorla
