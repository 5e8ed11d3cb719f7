/*
 * The constructor fills one shared bitmap through drawFavoriteBadge while that is still null, then
 * hands it to the view's layer.
 */
#include "grid/FavoriteView.h"

#include "platform/ui/CALayer.h"
#include "platform/ui/UIGraphicsImageContext.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"

#include <QPainter>

namespace vorla {

namespace {

QImage& sharedImage() {
    static QImage image;
    return image;
}

}  // namespace

QImage drawFavoriteBadge(const QSizeF& size, double scale) {
    UIGraphicsImageContext context(size, false, scale);
    // The shadow belongs to the context's state, so it has to be set before the heart is drawn.
    context.setShadow(QPointF(0, 0), 5, QColor::fromRgbF(0.3f, 0.3f, 0.3f, 1.0f));
    const QImage heart = UIImage::named(QStringLiteral("Heart-white"));
    if (heart.isNull())
        return context.image();
    const QSizeF heartSize = heart.deviceIndependentSize();
    context.draw([&](QPainter& painter) {
        // Half the leftover space goes on each side: a heart 20 points wide in a badge of 30
        // starts at x = 5.
        painter.drawImage(QRectF(QPointF((size.width() - heartSize.width()) * 0.5,
                                         (size.height() - heartSize.height()) * 0.5),
                                 heartSize),
                          heart);
    });
    return context.image();
}

FavoriteView::FavoriteView(const QRectF& frame) : UIView(frame) {
    QImage& image = sharedImage();
    // A null result isn't final: this badge stays without contents and the next one made draws
    // again.
    if (image.isNull())
        image = drawFavoriteBadge(bounds().size(), UIScreen::main().scale());
    if (!image.isNull())
        layer()->setContents(image);
}

}  // namespace vorla
