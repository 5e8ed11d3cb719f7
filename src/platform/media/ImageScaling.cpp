/*
 * Works out target sizes and produces scaled, converted or text-free images, holding no state
 * between calls. In the decoders, coverSize picks the least size to decode, scaleImage brings the
 * decoded pixels to it, and withoutTexts runs last on what Qt's reader returned. Empty sizes and
 * null images are passed through or answered with an empty size, never treated as errors.
 */
#include "platform/media/ImageScaling.h"

#include <QColorSpace>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorla {

namespace {

int roundedSide(int side, double factor) {
    return std::max(1, static_cast<int>(std::lround(side * factor)));
}

}  // namespace

QSize scaledSizeForTarget(QSize source, QSize target, ScaleFit fit, bool allowUpscale) {
    if (source.isEmpty() || target.isEmpty())
        return {};
    const double sx = double(target.width()) / source.width();
    const double sy = double(target.height()) / source.height();
    double factor = fit == ScaleFit::fit ? std::min(sx, sy) : std::max(sx, sy);
    if (!allowUpscale)
        factor = std::min(factor, 1.0);
    // The side that decides the factor must come out at the target exactly,
    // whatever the floating-point error of the division.
    QSize result(roundedSide(source.width(), factor), roundedSide(source.height(), factor));
    // Exact comparison works because the factor is a copy of one ratio; when capped at 1.0 below
    // both, neither side is replaced.
    if (factor == sx)
        result.setWidth(target.width());
    if (factor == sy)
        result.setHeight(target.height());
    return result;
}

QSize coverSize(QSize source, QSize wanted) {
    if (source.isEmpty())
        return {};
    if (wanted.isEmpty())
        return source;
    // The larger ratio makes both sides reach the wanted size: 4000x3000 for 1000x600 gives
    // max(0.25, 0.2), so 1000x750.
    const double factor = std::max(double(wanted.width()) / source.width(),
                                   double(wanted.height()) / source.height());
    if (factor >= 1.0)
        return source;
    // Rounding up keeps a fractional side from falling short of the wanted size.
    return QSize(std::min(source.width(), static_cast<int>(std::ceil(source.width() * factor))),
                 std::min(source.height(), static_cast<int>(std::ceil(source.height() * factor))));
}

QImage scaleImage(const QImage& image, QSize size, bool smooth) {
    if (image.isNull() || size.isEmpty() || image.size() == size)
        return image;
    return image.scaled(size, Qt::IgnoreAspectRatio,
                        smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
}

QImage toDisplayFormat(const QImage& image) {
    if (image.isNull())
        return image;
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return image.format() == format ? image : image.convertToFormat(format);
}

QImage withoutTexts(QImage image) {
    if (image.textKeys().isEmpty())
        return image;
    // QImage has no way to drop a text: every copy, scaled or converted
    // ones too, takes them along.
    QImage bare(image.size(), image.format());
    // When the allocation fails, the picture is kept with its texts rather than lost.
    if (bare.isNull())
        return image;
    // Strides may differ between the two images, so rows are copied singly and by the shorter
    // stride.
    const auto rowBytes = std::size_t(std::min(bare.bytesPerLine(), image.bytesPerLine()));
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(bare.scanLine(y), image.constScanLine(y), rowBytes);
    // Indexed pixels are only positions in this table, so they need it to keep their colours.
    bare.setColorTable(image.colorTable());
    bare.setColorSpace(image.colorSpace());
    bare.setDotsPerMeterX(image.dotsPerMeterX());
    bare.setDotsPerMeterY(image.dotsPerMeterY());
    bare.setDevicePixelRatio(image.devicePixelRatio());
    bare.setOffset(image.offset());
    return bare;
}

}  // namespace vorla
