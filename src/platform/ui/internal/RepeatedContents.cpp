#include "platform/ui/internal/RepeatedContents.h"

#include "platform/ui/internal/ProjectedRows.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

namespace vorla::internal {

namespace {

int remainder(long long value, int size) {
    return static_cast<int>(((value % size) + size) % size);
}

// Whole copies side by side, at least this many pixels wide and high, so that
// a small image is not drawn once per copy.
constexpr int blockPixels = 256;

struct Blocks {
    qint64 key = 0;
    QImage source;  // keeps the key's image alive, so the key is not reused
    int width = 0;  // of the copies, without the margin
    int height = 0;
    QImage pixels;  // the copies with a pixel of their neighbours around them
};

// The blocks of the few repeated images drawn lately; a map view shows one.
const Blocks& blocksFor(const QImage& image) {
    static std::deque<Blocks> cache;
    for (const Blocks& entry : cache)
        if (entry.key == image.cacheKey())
            return entry;
    Blocks entry;
    entry.key = image.cacheKey();
    entry.source = image;
    entry.width = image.width() * std::max(1, (blockPixels + image.width() - 1) / image.width());
    entry.height =
        image.height() * std::max(1, (blockPixels + image.height() - 1) / image.height());
    entry.pixels = repeatedRegion(image, {0, 0}, QRect(-1, -1, entry.width + 2, entry.height + 2));
    cache.push_front(std::move(entry));
    while (cache.size() > 2)
        cache.pop_back();
    return cache.front();
}

void drawBlocks(QPainter& painter, const QImage& image, const CALayerContentsRepeat& repeat,
                const QRectF& target) {
    const Blocks& blocks = blocksFor(image);
    if (blocks.pixels.isNull())
        return;
    const QRect whole(QPoint(0, 0), repeat.size);
    const double sx = target.width() / repeat.size.width();
    const double sy = target.height() / repeat.size.height();
    for (int by = -repeat.phase.y(); by < repeat.size.height(); by += blocks.height) {
        for (int bx = -repeat.phase.x(); bx < repeat.size.width(); bx += blocks.width) {
            const QRect part = QRect(bx, by, blocks.width, blocks.height) & whole;
            if (part.isEmpty())
                continue;
            const QRectF into(target.x() + part.x() * sx, target.y() + part.y() * sy,
                              part.width() * sx, part.height() * sy);
            const QRectF from(1 + part.x() - bx, 1 + part.y() - by, part.width(), part.height());
            painter.drawImage(into, blocks.pixels, from);
        }
    }
}

// The repeat's pixels about the rows drawn lately: consecutive device rows
// mostly show the same image rows.
struct RowBuffer {
    QRect region;
    QImage pixels;
};

}  // namespace

QImage repeatedRegion(const QImage& image, QPoint phase, const QRect& region) {
    if (image.isNull() || region.isEmpty())
        return {};
    const QImage source =
        image.depth() % 8 == 0 ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(region.size(), source.format());
    if (out.isNull())
        return {};
    out.setColorTable(source.colorTable());
    const int width = source.width();
    const int height = source.height();
    const std::size_t bytes = static_cast<std::size_t>(source.depth() / 8);
    for (int y = 0; y < region.height(); ++y) {
        const uchar* from = source.constScanLine(
            remainder(static_cast<long long>(region.y()) + y + phase.y(), height));
        uchar* to = out.scanLine(y);
        int column = remainder(static_cast<long long>(region.x()) + phase.x(), width);
        for (int x = 0; x < region.width();) {
            const int count = std::min(width - column, region.width() - x);
            std::memcpy(to + static_cast<std::size_t>(x) * bytes,
                        from + static_cast<std::size_t>(column) * bytes,
                        static_cast<std::size_t>(count) * bytes);
            x += count;
            column = 0;
        }
    }
    return out;
}

void RepeatedContents::draw(QPainter& painter, const QImage& image,
                            const CALayerContentsRepeat& repeat, const QRectF& target) {
    if (image.isNull() || repeat.size.isEmpty() || target.isEmpty())
        return;
    if (perspectiveRowsEnabled()) {
        const QRect whole(QPoint(0, 0), repeat.size);
        RowBuffer buffer;
        const bool drawn = drawProjectedBands(
            painter, repeat.size, target, true, [&](QPainter& onRow, const QRectF& band) {
                // The pixels the band covers and one more on every side: all
                // that filtering can reach.
                const QRect needed = QRect(QPoint(static_cast<int>(std::floor(band.left())) - 1,
                                                  static_cast<int>(std::floor(band.top())) - 1),
                                           QPoint(static_cast<int>(std::ceil(band.right())),
                                                  static_cast<int>(std::ceil(band.bottom())))) &
                                     whole;
                if (needed.isEmpty())
                    return;
                if (!buffer.region.contains(needed)) {
                    // A little more to the sides and below, for the rows that
                    // follow.
                    buffer.region = needed.adjusted(-16, 0, 16, 2) & whole;
                    buffer.pixels = repeatedRegion(image, repeat.phase, buffer.region);
                }
                // Whole pixels of shift: the engine maps the band to the very
                // pixels it would take from the whole image. Where the band
                // reaches the image's left or top edge, the buffer starts
                // there too, so the engine cuts the band as it would.
                onRow.drawImage(band, buffer.pixels,
                                band.translated(-buffer.region.x(), -buffer.region.y()));
            });
        if (drawn)
            return;
    }
    drawBlocks(painter, image, repeat, target);
}

}  // namespace vorla::internal
