/*
 * Paints the badge with QPainter into an image that the first view fills in and later ones reuse
 * as layer contents.
 */
#include "grid/CheckMarkView.h"

#include "platform/ui/CALayer.h"
#include "platform/ui/UIGraphicsImageContext.h"
#include "platform/ui/UIScreen.h"

#include <QPainter>
#include <QPainterPath>

namespace vorla {

namespace {

QImage& sharedImage() {
    static QImage image;
    return image;
}

}  // namespace

QImage drawCheckMarkBadge(const QSizeF& size, double scale) {
    UIGraphicsImageContext context(size, false, scale);
    context.draw([&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QRectF r = QRectF(QPointF(0, 0), size).adjusted(3, 3, -3, -3);
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(QColor::fromRgbF(0.078f, 0.435f, 0.875f, 1.0f));
        painter.drawEllipse(r);
        QPainterPath tick;
        const auto at = [&r](double x, double y) {
            return QPointF(r.left() + x * r.width(), r.top() + y * r.height());
        };
        // The points are fractions of the inset square. In a 30 point badge that square starts at
        // 3 and is 24 wide, so the tick runs from (9.5, 16) through (13, 19.5) to (21, 11.5).
        tick.moveTo(at(0.27083, 0.54167));
        tick.lineTo(at(0.41667, 0.6875));
        tick.lineTo(at(0.75, 0.35417));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 1.3, Qt::SolidLine, Qt::SquareCap));
        painter.drawPath(tick);
    });
    return context.image();
}

CheckMarkView::CheckMarkView(const QRectF& frame) : UIView(frame) {
    QImage& image = sharedImage();
    // A null image counts as not drawn yet, so the next badge tries again with its own size.
    if (image.isNull())
        image = drawCheckMarkBadge(bounds().size(), UIScreen::main().scale());
    if (!image.isNull())
        layer()->setContents(image);
}

const QImage& CheckMarkView::checkMarkImage() {
    return sharedImage();
}

}  // namespace vorla
