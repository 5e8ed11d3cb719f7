/*
 * Draws a checkbox with painter calls and turns it into two shared images. The box is placed from
 * the view's bounds and the preferred language, and the mark is placed from the box's origin, so
 * both shift together. The image function draws a temporary view into an image context and keeps
 * the result.
 */
#include "filter/CheckboxView.h"

#include "platform/ui/Localization.h"
#include "platform/ui/UIGraphicsImageContext.h"
#include "platform/ui/UIScreen.h"

#include <QPainter>
#include <QPainterPath>

namespace vorla {

CheckboxView::CheckboxView(const QRectF& frame) : UIView(frame) {}

// In bounds of 44 by 44 the centred origin is (12, 12); German moves it to (10, 12), other
// languages to (13, 12).
QPointF CheckboxView::boxOrigin(const QRectF& bounds, const QString& languageCode) const {
    const double x = bounds.x() + (bounds.width() - borderWidth) / 2;
    const double y = bounds.y() + (bounds.height() - borderHeight) / 2;
    return {x + (languageCode == QStringLiteral("de") ? borderOffestDE : borderOffestEN), y};
}

void CheckboxView::draw(QPainter& painter, const QRectF&) {
    const QPointF origin = boxOrigin(bounds(), preferredLanguageCode());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(borderColor.value_or(tintColor()), borderLineWidth));
    painter.drawRoundedRect(QRectF(origin, QSizeF(borderWidth, borderHeight)), cornerRadius,
                            cornerRadius);
    if (!isChecked)
        return;
    QPen mark(checkColor.value_or(tintColor()), checkLineWidth, Qt::SolidLine, Qt::RoundCap,
              Qt::RoundJoin);
    painter.setPen(mark);
    // The points are fixed offsets from the box's origin and do not follow `borderWidth` or
    // `borderHeight`. The last one, (21, -1), lies just outside a box of 20.
    QPainterPath path(origin + QPointF(5, 7));
    path.lineTo(origin + QPointF(10, 13));
    path.lineTo(origin + QPointF(21, -1));
    painter.drawPath(path);
}

QImage checkboxImage(bool checked, const QColor& tint) {
    // Rendered once each; every row shows the same two images.
    static QImage made[2];
    // `checked` alone picks the slot, so a stored image is returned whatever the tint.
    QImage& image = made[checked ? 1 : 0];
    if (!image.isNull())
        return image;
    CheckboxView view(QRectF(0, 0, 44, 44));
    view.isChecked = checked;
    view.borderColor = checked ? QColor::fromRgbF(0.8f, 0.8f, 0.8f) : tint;
    UIGraphicsImageContext context(QSizeF(44, 44), false, UIScreen::main().scale());
    context.draw([&view](QPainter& painter) { view.draw(painter, view.bounds()); });
    image = context.image();
    return image;
}

}  // namespace vorla
