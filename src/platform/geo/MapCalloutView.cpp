/*
 * Measures a bubble around two texts and an optional accessory, then paints it. The constructor
 * lays it out without an accessory, so it has a size from the start; a later layout with one
 * replaces that size. Layout leaves behind the bounds and the text's left edge, from which drawing
 * derives the text area again. Measuring and painting must therefore use the same fonts and
 * paddings.
 */
#include "platform/geo/MapCalloutView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vorla {

namespace {

QFont titleFont() {
    QFont font;
    font.setPointSizeF(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont subtitleFont() {
    QFont font;
    font.setPointSizeF(9.5);
    return font;
}

}  // namespace

MapCalloutView::MapCalloutView(const QString& title, const QString& subtitle)
    : title_(title), subtitle_(subtitle) {
    layOut(nullptr);
}

// An accessory 30 wide puts the text at 8 + 30 + 8 = 46. A text 400 wide would then need 454, so
// the width stops at 320 and drawing elides the text to 320 - 46 - 8 = 266.
void MapCalloutView::layOut(UIView* accessory) {
    QFontMetricsF titleMetrics(titleFont());
    QFontMetricsF subtitleMetrics(subtitleFont());
    double textWidth = std::max(titleMetrics.horizontalAdvance(title_),
                                subtitleMetrics.horizontalAdvance(subtitle_));
    double textHeight =
        titleMetrics.height() + (subtitle_.isEmpty() ? 0 : subtitleMetrics.height());
    double accessoryWidth = 0;
    double accessoryHeight = 0;
    if (accessory) {
        accessoryWidth = accessory->frame().width();
        accessoryHeight = accessory->frame().height();
    }
    double boxHeight = std::max(textHeight, accessoryHeight) + 2 * padding;
    textLeft_ = padding + (accessoryWidth > 0 ? accessoryWidth + padding : 0);
    double width = std::min(maximumWidth, textLeft_ + textWidth + padding);
    // Takes effect only for an accessory wider than 304: it may push the bubble past the maximum
    // width rather than stick out of it, and the text area shrinks to 0.
    width = std::max(width, 2 * padding + accessoryWidth);
    // Read before the resize and set again after it, so the bubble changes size about its middle.
    QPointF middle = center();
    setBounds(QRectF(0, 0, width, boxHeight + pointerHeight));
    setCenter(middle);
    if (accessory) {
        QRectF frame = accessory->frame();
        frame.moveTopLeft(QPointF(padding, (boxHeight - frame.height()) / 2));
        accessory->setFrame(frame);
    }
    setNeedsDisplay();
}

QRectF MapCalloutView::textRect() const {
    QRectF box = bounds().adjusted(0, 0, 0, -pointerHeight);
    return QRectF(textLeft_, padding, std::max(0.0, box.width() - textLeft_ - padding),
                  box.height() - 2 * padding);
}

void MapCalloutView::draw(QPainter& painter, const QRectF&) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Inset by half a point so that the 1-point outline stays within the bounds.
    QRectF box = bounds().adjusted(0.5, 0.5, -0.5, -0.5 - pointerHeight);
    QPainterPath bubble;
    bubble.addRoundedRect(box, 8, 8);
    QPainterPath pointer;
    double middle = box.center().x();
    // The pointer's base lies 1 above the box's bottom so that the two shapes overlap and unite
    // into one outline, with no line between them.
    pointer.moveTo(middle - pointerHeight, box.bottom() - 1);
    pointer.lineTo(middle, box.bottom() + pointerHeight);
    pointer.lineTo(middle + pointerHeight, box.bottom() - 1);
    pointer.closeSubpath();
    bubble = bubble.united(pointer);
    painter.setPen(QPen(QColor(0, 0, 0, 50), 1));
    painter.setBrush(QColor(255, 255, 255, 245));
    painter.drawPath(bubble);

    QRectF text = textRect();
    QFontMetricsF titleMetrics(titleFont());
    QFontMetricsF subtitleMetrics(subtitleFont());
    double used = titleMetrics.height() + (subtitle_.isEmpty() ? 0 : subtitleMetrics.height());
    // Centres the texts beside a taller accessory: texts 30 high next to one 50 high start 10
    // below the text area's top.
    double top = text.top() + std::max(0.0, (text.height() - used) / 2);
    painter.setPen(QColor(20, 20, 24));
    painter.setFont(titleFont());
    // Text is drawn from its baseline, hence the added ascent.
    painter.drawText(QPointF(text.left(), top + titleMetrics.ascent()),
                     titleMetrics.elidedText(title_, Qt::ElideRight, text.width()));
    if (!subtitle_.isEmpty()) {
        painter.setPen(QColor(90, 90, 96));
        painter.setFont(subtitleFont());
        painter.drawText(
            QPointF(text.left(), top + titleMetrics.height() + subtitleMetrics.ascent()),
            subtitleMetrics.elidedText(subtitle_, Qt::ElideRight, text.width()));
    }
    painter.restore();
}

}  // namespace vorla
