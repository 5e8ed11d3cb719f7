#pragma once
// Draws a contents image into a target rectangle. On an OpenGL paint engine an
// image larger than the largest texture is drawn in tiles that share the
// image's pixels (no copy). On the raster engine an image seen through a
// perspective that keeps device rows on image rows (a tilt about the
// horizontal axis) is drawn row by row (see ProjectedRows.h), unless the
// environment variable VORLA_PERSPECTIVE_ROWS is 0; everything else is drawn
// in one call.
//
// Main thread only (the painter's thread).

#include <QImage>
#include <QRectF>

class QPainter;

namespace vorla::internal {

class ContentsTiles {
  public:
    static void draw(QPainter& painter, const QImage& image, const QRectF& target);
    // The largest texture side of the current OpenGL context (0 without one).
    static int maximumTextureSize();
};

}  // namespace vorla::internal
