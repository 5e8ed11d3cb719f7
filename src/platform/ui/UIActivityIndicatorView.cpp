/*
 * Draws a wheel of eight spokes and turns it with a timer that moves a step counter and asks for a
 * redraw. Starting and stopping switch the animating flag, the timer and the visibility together;
 * `draw` reads the flag and the counter to choose each spoke's opacity. A new wheel is hidden and
 * still.
 */
#include "platform/ui/UIActivityIndicatorView.h"

#include "platform/ui/MainThread.h"

#include <QPainter>

#include <cmath>

namespace vorla {

namespace {

constexpr int spokeCount = 8;

bool isLarge(UIActivityIndicatorViewStyle style) {
    return style == UIActivityIndicatorViewStyle::large ||
           style == UIActivityIndicatorViewStyle::whiteLarge;
}

}  // namespace

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(QRectF(QPointF(0, 0), isLarge(style) ? QSizeF(37, 37) : QSizeF(20, 20))),
      style_(style) {
    setUserInteractionEnabled(false);
    setHidden(true);
    // The integer division gives 83 ms a step, so eight steps make a full turn in about 0.66 s.
    timer_.setInterval(1000 / 12);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        step_ = (step_ + 1) % spokeCount;
        setNeedsDisplay();
    });
}

void UIActivityIndicatorView::setStyle(UIActivityIndicatorViewStyle style) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    style_ = style;
    setNeedsDisplay();
}

QColor UIActivityIndicatorView::color() const {
    // A colour that was set wins over the style; setting an invalid one goes back to the style's
    // colour.
    if (color_.isValid())
        return color_;
    switch (style_) {
        case UIActivityIndicatorViewStyle::whiteLarge:
        case UIActivityIndicatorViewStyle::white:
            return Qt::white;
        default:
            return QColor(128, 128, 128);
    }
}

void UIActivityIndicatorView::setColor(const QColor& colour) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    color_ = colour;
    setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    hidesWhenStopped_ = hides;
    // While the wheel turns the choice is only stored, and `stopAnimating` applies it.
    if (!animating_)
        setHidden(hides);
}

void UIActivityIndicatorView::startAnimating() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (animating_)
        return;
    animating_ = true;
    setHidden(false);
    timer_.start();
}

void UIActivityIndicatorView::stopAnimating() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (!animating_)
        return;
    // `step_` is kept, so the next start goes on from the same spoke.
    animating_ = false;
    timer_.stop();
    if (hidesWhenStopped_)
        setHidden(true);
    setNeedsDisplay();
}

QSizeF UIActivityIndicatorView::intrinsicContentSize() const {
    return isLarge(style_) ? QSizeF(37, 37) : QSizeF(20, 20);
}

void UIActivityIndicatorView::draw(QPainter& painter, const QRectF& rect) {
    double radius = std::min(rect.width(), rect.height()) / 2;
    if (radius <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(rect.center());
    QColor base = color();
    double width = radius * 0.22;
    for (int i = 0; i < spokeCount; ++i) {
        // The leading spoke is solid; the ones behind it fade.
        int age = (step_ - i + spokeCount) % spokeCount;
        // With `step_` at 2, spoke 2 has age 0 and full opacity, spoke 1 has age 1 and 0.9, and
        // spoke 3 has age (2 - 3 + 8) % 8 = 7 and 0.3. Adding `spokeCount` keeps the remainder
        // from going negative. A stopped wheel has all spokes at half opacity.
        QColor spoke = base;
        spoke.setAlphaF(base.alphaF() * (animating_ ? 1.0 - age * 0.1 : 0.5));
        painter.save();
        painter.rotate(i * 360.0 / spokeCount);
        QPen pen(spoke, width, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        // For a radius of 10 the pen is 2.2 wide and the line runs from -4.5 to -8.9; the round
        // cap adds 1.1, so the spoke ends exactly at the rim.
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius + width / 2));
        painter.restore();
    }
    painter.restore();
}

}  // namespace vorla
