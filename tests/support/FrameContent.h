#pragma once
// What a frame of the screen shows, judged from its pixels: the share that is
// one colour (the map's background), for the checks that the map never
// presents an empty window while it moves (shared by the map screen's tests
// and its benchmark), and how many pixels two frames differ in, for the
// checks that two ways of drawing show the same picture.

#include <QColor>
#include <QImage>

#include <cstdlib>

namespace vorla::test {

// The pixels of two same-sized frames that differ at all.
inline int differingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// The share (0 to 1) of the pixels of `frame` whose red, green and blue each
// lie within `tolerance` of `background`, judged on every `step`-th pixel of
// every `step`-th row. 1 for an empty frame.
inline double backgroundShare(const QImage& frame, const QColor& background, int tolerance = 12,
                              int step = 4) {
    const QImage pixels = frame.convertToFormat(QImage::Format_RGB32);
    if (pixels.isNull() || step < 1)
        return 1;
    long long total = 0;
    long long plain = 0;
    for (int y = 0; y < pixels.height(); y += step) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); x += step) {
            const QRgb p = line[x];
            ++total;
            if (std::abs(qRed(p) - background.red()) <= tolerance &&
                std::abs(qGreen(p) - background.green()) <= tolerance &&
                std::abs(qBlue(p) - background.blue()) <= tolerance)
                ++plain;
        }
    }
    return total == 0 ? 1 : static_cast<double>(plain) / static_cast<double>(total);
}

// A frame counts as empty when most of it is the background.
inline constexpr double emptyFrameShare = 0.8;

}  // namespace vorla::test
