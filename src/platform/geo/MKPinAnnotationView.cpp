/*
 * Sizes the pin's view once in the constructor and paints it from those bounds, back to front:
 * shadow, needle, head, then highlight, so each shape may cover the one before.
 */
#include "platform/geo/MKPinAnnotationView.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace vorla {

MKPinAnnotationView::MKPinAnnotationView(std::shared_ptr<MKAnnotation> annotation,
                                         const QString& reuseIdentifier)
    : MKAnnotationView(std::move(annotation), reuseIdentifier) {
    setBounds(QRectF(0, 0, size, size));
    setCenterOffset(QPointF(0, -size / 2));
}

void MKPinAnnotationView::draw(QPainter& painter, const QRectF&) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QRectF box = bounds();
    double middle = box.center().x();
    // With a size of 40 the radius is 8.8, so the head spans 2 to 19.6 from the top and the needle
    // runs on to the bottom edge at 40.
    double radius = size * 0.22;
    QPointF head(middle, box.top() + radius + 2);
    QPointF tip(middle, box.bottom());
    // The shadow falls to the right of the tip, on the ground.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawEllipse(QRectF(middle - 1, box.bottom() - 3, 9, 3));
    painter.setPen(QPen(QColor(90, 90, 96), 2, Qt::SolidLine, Qt::RoundCap));
    // The line starts at the head's centre; the head, painted later, hides that end.
    painter.drawLine(head, tip - QPointF(0, 1));
    // The gradient's centre sits up and left of the head's, matching the highlight below.
    QRadialGradient shade(head - QPointF(radius / 3, radius / 3), radius * 1.4);
    shade.setColorAt(0, pinTintColor_.lighter(150));
    shade.setColorAt(1, pinTintColor_.darker(130));
    painter.setPen(QPen(pinTintColor_.darker(160), 1));
    painter.setBrush(shade);
    painter.drawEllipse(head, radius, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 150));
    painter.drawEllipse(head - QPointF(radius / 3, radius / 3), radius / 4, radius / 4);
    painter.restore();
}

}  // namespace vorla
