/*
 * Measures and draws map labels and keeps both results in tables that last as long as the program.
 * A lookup joins the style's key and the text, asks its table under the shared lock, and on a miss
 * does the work outside the lock before storing the result. A full table is emptied whole.
 */
#include "platform/geo/LabelSprites.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <mutex>

namespace vorla {

namespace {

std::mutex lock;

QImage draw(const QString& text, const LabelStyle& style) {
    QFontMetricsF metrics(style.font);
    int pad = LabelSprites::haloPadding;
    QSize size(static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + 2 * pad + 1,
               static_cast<int>(std::ceil(metrics.height())) + 2 * pad);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addText(QPointF(pad, pad + metrics.ascent()), style.font, text);
    // The halo goes first so that the fill covers its inner half. With a padding of 2 the pen is 3
    // wide and reaches 1.5 past the outline, inside the margin.
    painter.strokePath(path,
                       QPen(style.halo, 2 * pad - 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, style.text);
    return image;
}

}  // namespace

LabelStyle::LabelStyle(const QFont& font, const QColor& text, const QColor& halo)
    : font(font),
      text(text),
      halo(halo),
      key(font.key() + QLatin1Char('|') + QString::number(text.rgba(), 16) + QLatin1Char('|') +
          QString::number(halo.rgba(), 16) + QLatin1Char('|')) {}

double LabelSprites::width(const QString& text, const LabelStyle& style) {
    static QHash<QString, double> widths;
    QString key = style.key + text;
    {
        std::lock_guard guard(lock);
        auto found = widths.constFind(key);
        if (found != widths.constEnd())
            return *found;
    }
    double advance = QFontMetricsF(style.font).horizontalAdvance(text);
    std::lock_guard guard(lock);
    // This table may hold 8 * 1024 = 8192 widths before it starts afresh.
    if (widths.size() >= 8 * capacity)
        widths.clear();
    widths.insert(key, advance);
    return advance;
}

QImage LabelSprites::sprite(const QString& text, const LabelStyle& style) {
    static QHash<QString, QImage> sprites;
    QString key = style.key + text;
    {
        std::lock_guard guard(lock);
        auto found = sprites.constFind(key);
        if (found != sprites.constEnd())
            return *found;
    }
    // Drawn without the lock, so other threads are not held up. Two threads may draw the same text
    // at once; the later insert replaces an equal image.
    QImage image = draw(text, style);
    std::lock_guard guard(lock);
    if (sprites.size() >= capacity)
        sprites.clear();
    sprites.insert(key, image);
    return image;
}

}  // namespace vorla
