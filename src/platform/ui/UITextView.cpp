/*
 * Draws a word-wrapped text from the top of its inset area and measures the height that text
 * needs. The setters store a value and ask for a redraw; no measurement is cached, so each size
 * query lays the text out again through textHeight. That method and draw take the same insets and
 * line padding off the width, and must go on agreeing, or the measured height would no longer
 * match the drawn lines.
 */
#include "platform/ui/UITextView.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vorla {

UITextView::UITextView(const QRectF& frame)
    : UIView(frame), font_(UIFont::systemFont(UIFont::textViewFontSize)) {}

void UITextView::setBackgroundColor(const QColor& colour) {
    // Any call ends the adaptive fill, even one with an invalid colour, and nothing here turns it
    // on again.
    adaptiveBackground_ = false;
    UIView::setBackgroundColor(colour);
}

void UITextView::setText(const QString& text) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (text == text_)
        return;
    text_ = text;
    setNeedsDisplay();
}

void UITextView::setFont(const QFont& font) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    font_ = font;
    setNeedsDisplay();
}

QColor UITextView::textColor() const {
    // The platform's adaptive label colour: black, white in a dark interface.
    return textColor_.isValid() ? textColor_ : UIColor::label(traitCollection().userInterfaceStyle);
}

void UITextView::setTextColor(const QColor& colour) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    textColor_ = colour;
    setNeedsDisplay();
}

void UITextView::setTextAlignment(NSTextAlignment alignment) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    alignment_ = alignment;
    setNeedsDisplay();
}

void UITextView::setTextContainerInset(const QMarginsF& inset) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    inset_ = inset;
    setNeedsDisplay();
}

double UITextView::textHeight(double width) const {
    if (text_.isEmpty())
        return 0;
    QFontMetricsF metrics(font_);
    // A width of 320 with the default insets leaves 320 - 0 - 0 - 2 * 5 = 310 for a line. The
    // lower limit of 1 keeps the rectangle valid when insets and padding use up the whole width.
    // The height of 1e7 only has to exceed that of a real text, so that the width alone decides
    // the wrapping.
    double lineWidth =
        std::max(1.0, width - inset_.left() - inset_.right() - 2 * lineFragmentPadding);
    QRectF measured =
        metrics.boundingRect(QRectF(0, 0, lineWidth, 1e7), int(Qt::TextWordWrap), text_);
    return std::ceil(measured.height());
}

QSizeF UITextView::contentSize() const {
    return {bounds().width(), textHeight(bounds().width()) + inset_.top() + inset_.bottom()};
}

QSizeF UITextView::sizeThatFits(const QSizeF& size) const {
    // A width of zero or less means no constraint, and the current width is used. An empty text
    // still gets the insets' height, 8 + 8 = 16 by default.
    double width = size.width() > 0 ? size.width() : bounds().width();
    return {width, textHeight(width) + inset_.top() + inset_.bottom()};
}

void UITextView::draw(QPainter& painter, const QRectF& rect) {
    // The system background follows the style the view is drawn with, so a
    // text view moved into a dark tree keeps its text readable.
    if (adaptiveBackground_)
        painter.fillRect(rect, UIColor::systemBackground(traitCollection().userInterfaceStyle));
    if (text_.isEmpty())
        return;
    QRectF area =
        rect.marginsRemoved(inset_).adjusted(lineFragmentPadding, 0, -lineFragmentPadding, 0);
    painter.save();
    // Intersecting keeps a clip already set on the painter, which a plain replacement would widen.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setFont(font_);
    painter.setPen(textColor());
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.drawText(
        area, int(horizontalAlignment(alignment_) | Qt::AlignTop) | int(Qt::TextWordWrap), text_);
    painter.restore();
}

}  // namespace vorla
