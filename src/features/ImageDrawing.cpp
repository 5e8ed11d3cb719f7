#include "features/ImageDrawing.h"

#include <QPainter>

namespace vorla {

QImage redrawImage(const QImage& image, int width, int height) {
    if (image.isNull() || width <= 0 || height <= 0)
        return {};
    // Scaling premultiplied pixels keeps transparent pixels' colour from
    // bleeding into their neighbours; QImage's smooth scaling averages areas
    // when it shrinks, where a painter's bilinear filter would skip pixels.
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (source.isNull())
        return {};
    if (source.width() != width || source.height() != height) {
        source = source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (source.isNull())
            return {};
    }
    source.setDevicePixelRatio(1.0);

    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, source);
    painter.end();
    return canvas;
}

std::optional<std::vector<std::uint8_t>> argbPremultipliedBytes(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull())
        return std::nullopt;
    // Qt keeps a pixel as one native 32-bit word, which lies in memory as
    // blue, green, red, alpha on little-endian machines: write the bytes out
    // one by one to get the fixed order.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(pixels.width()) * pixels.height() * 4);
    std::uint8_t* out = bytes.data();
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x, out += 4) {
            out[0] = static_cast<std::uint8_t>(qAlpha(line[x]));
            out[1] = static_cast<std::uint8_t>(qRed(line[x]));
            out[2] = static_cast<std::uint8_t>(qGreen(line[x]));
            out[3] = static_cast<std::uint8_t>(qBlue(line[x]));
        }
    }
    return bytes;
}

}  // namespace vorla
