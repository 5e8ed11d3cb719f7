#include "platform/ui/internal/ContentsTiles.h"

#include "platform/ui/internal/ProjectedRows.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <deque>
#include <vector>

namespace vorla::internal {

namespace {

struct Tile {
    QRect inner;    // the image pixels this tile stands for
    QRect outer;    // inner plus a pixel of overlap, so filtering meets no seam
    QImage pixels;  // shares the source image's buffer
};

struct TiledImage {
    qint64 key = 0;
    int tileSize = 0;
    QImage source;  // keeps the shared buffer alive
    std::vector<Tile> tiles;
};

// The few large images drawn lately; a map view shows one at a time.
std::deque<TiledImage>& tiledImages() {
    static std::deque<TiledImage> cache;
    return cache;
}

const TiledImage& tilesFor(const QImage& image, int tileSize) {
    auto& cache = tiledImages();
    for (const TiledImage& entry : cache)
        if (entry.key == image.cacheKey() && entry.tileSize == tileSize)
            return entry;
    TiledImage entry;
    entry.key = image.cacheKey();
    entry.tileSize = tileSize;
    entry.source = image;
    int step = tileSize - 2;
    int bytesPerPixel = image.depth() / 8;
    for (int y = 0; y < image.height(); y += step) {
        for (int x = 0; x < image.width(); x += step) {
            Tile tile;
            tile.inner =
                QRect(x, y, std::min(step, image.width() - x), std::min(step, image.height() - y));
            tile.outer = tile.inner.adjusted(-1, -1, 1, 1).intersected(image.rect());
            const uchar* start = entry.source.constBits() +
                                 qsizetype(tile.outer.y()) * image.bytesPerLine() +
                                 qsizetype(tile.outer.x()) * bytesPerPixel;
            tile.pixels = QImage(start, tile.outer.width(), tile.outer.height(),
                                 image.bytesPerLine(), image.format());
            entry.tiles.push_back(std::move(tile));
        }
    }
    cache.push_front(std::move(entry));
    while (cache.size() > 2)
        cache.pop_back();
    return cache.front();
}

}  // namespace

int ContentsTiles::maximumTextureSize() {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (context == nullptr)
        return 0;
    GLint size = 0;
    context->functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

void ContentsTiles::draw(QPainter& painter, const QImage& image, const QRectF& target) {
    QPaintEngine* engine = painter.paintEngine();
    if (engine != nullptr && engine->type() == QPaintEngine::OpenGL2 && image.depth() >= 8) {
        static int limit = maximumTextureSize();
        if (limit > 2 && (image.width() > limit || image.height() > limit)) {
            double sx = target.width() / image.width();
            double sy = target.height() / image.height();
            for (const Tile& tile : tilesFor(image, limit).tiles) {
                QRectF part(target.x() + tile.inner.x() * sx, target.y() + tile.inner.y() * sy,
                            tile.inner.width() * sx, tile.inner.height() * sy);
                QRectF source(tile.inner.topLeft() - tile.outer.topLeft(), tile.inner.size());
                painter.drawImage(part, tile.pixels, source);
            }
            return;
        }
    }
    // Through a tilt the raster engine would sample every pixel through the
    // projection; row by row it scales instead (VORLA_PERSPECTIVE_ROWS=0
    // turns that off, to compare).
    if (perspectiveRowsEnabled() && drawProjectedRows(painter, image, target))
        return;
    painter.drawImage(target, image);
}

}  // namespace vorla::internal
