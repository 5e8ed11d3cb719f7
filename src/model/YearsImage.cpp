/*
 * Draws a year as white text on black, turns that drawing into a grey mask, and uses the mask to
 * thin out the icon's pixels where the text lies. make() runs the whole chain; the two helpers
 * report failure as an empty optional, which make() passes on. The mask keeps the icon's pixel
 * size throughout, because maskImage() refuses a mismatch.
 */
#include "model/YearsImage.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QTextOption>

namespace vorla::YearsImage {

std::optional<QImage> convertToGrayscale(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    QImage gray(image.size(), QImage::Format_Grayscale8);
    if (gray.isNull())
        return std::nullopt;
    gray.fill(Qt::black);
    QPainter painter(&gray);
    // The target rectangle is in pixels and the grey image has a ratio of 1, so a 2x image still
    // fills it.
    painter.drawImage(QRect(QPoint(0, 0), image.size()), image);
    painter.end();
    return gray;
}

std::optional<QImage> maskImage(const QImage& icon, const QImage& mask) {
    if (icon.isNull() || mask.isNull() || icon.size() != mask.size())
        return std::nullopt;
    QImage result = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage gray = mask.convertToFormat(QImage::Format_Grayscale8);
    if (result.isNull() || gray.isNull())
        return std::nullopt;
    for (int y = 0; y < result.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        const uchar* m = gray.constScanLine(y);
        for (int x = 0; x < result.width(); ++x) {
            const int keep = 255 - m[x];
            const QRgb p = line[x];
            // All four channels shrink by the same factor, which keeps the pixel premultiplied. A
            // mask sample of 128 gives keep 127, so an opaque pixel with red 200 ends with red 99
            // and alpha 127.
            line[x] = qRgba(qRed(p) * keep / 255, qGreen(p) * keep / 255, qBlue(p) * keep / 255,
                            qAlpha(p) * keep / 255);
        }
    }
    result.setDevicePixelRatio(icon.devicePixelRatio());
    return result;
}

std::optional<QImage> make(const QImage& icon, int year) {
    if (icon.isNull())
        return std::nullopt;
    // An opaque context of the icon's size and scale starts out black; the
    // year is drawn into it in white, in points.
    QImage context(icon.size(), QImage::Format_RGB32);
    // Must precede the painter, which then works in points: at ratio 2, y 12 to 32 covers pixel
    // rows 24 to 64.
    context.setDevicePixelRatio(icon.devicePixelRatio());
    context.fill(Qt::black);
    QPainter painter(&context);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.setClipRect(QRectF(0, 12, icon.deviceIndependentSize().width(), 20));
    QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(QRectF(0, 12, icon.deviceIndependentSize().width(), 20), QString::number(year),
                     option);
    painter.end();
    const auto gray = convertToGrayscale(context);
    if (!gray)
        return std::nullopt;
    return maskImage(icon, *gray);
}

}  // namespace vorla::YearsImage
