#include "platform/geo/LabelSprites.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <mutex>

namespace vorla {

namespace {

QString keyOf(const QString& text, const LabelStyle& style) {
    return style.font.key() + QLatin1Char('|') + QString::number(style.text.rgba(), 16) +
           QLatin1Char('|') + QString::number(style.halo.rgba(), 16) + QLatin1Char('|') + text;
}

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
    painter.strokePath(path,
                       QPen(style.halo, 2 * pad - 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, style.text);
    return image;
}

}  // namespace

QImage LabelSprites::sprite(const QString& text, const LabelStyle& style) {
    static std::mutex lock;
    static QHash<QString, QImage> sprites;
    QString key = keyOf(text, style);
    {
        std::lock_guard guard(lock);
        auto found = sprites.constFind(key);
        if (found != sprites.constEnd())
            return *found;
    }
    QImage image = draw(text, style);
    std::lock_guard guard(lock);
    if (sprites.size() >= capacity)
        sprites.clear();
    sprites.insert(key, image);
    return image;
}

}  // namespace vorla
