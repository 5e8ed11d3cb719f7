#pragma once
// Draws a contents image into a target rectangle. On an OpenGL paint engine an
// image larger than the largest texture is drawn in tiles that share the
// image's pixels (no copy); everywhere else it is drawn in one call.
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
