#pragma once
// Draws a layer's repeated contents: the image of `repeat.size` pixels that
// repeats `image` from `repeat.phase` (see CALayerContentsRepeat), into a
// target rectangle, without making that image.
//
// On the raster engine, through a transform that keeps device rows on image
// rows (scaled and moved, or tilted about the horizontal axis), it is drawn
// row by row (see ProjectedRows.h): each row's band is copied out of the
// copies into a small buffer of the repeat's pixels about the band, with a
// pixel of margin for filtering, and drawn from there, at the band's own
// coordinates moved by whole pixels: the same picture, pixel for pixel, as
// drawing the whole image row by row. Elsewhere (OpenGL, a turn about the
// view axis, VORLA_PERSPECTIVE_ROWS=0) it is drawn in blocks of whole copies
// with a pixel of the neighbouring copies around them, so that filtering
// meets no seam between blocks.
//
// Main thread only (the painter's thread).

#include "platform/ui/CALayer.h"

#include <QImage>
#include <QRectF>

class QPainter;

namespace vorla::internal {

class RepeatedContents {
  public:
    static void draw(QPainter& painter, const QImage& image, const CALayerContentsRepeat& repeat,
                     const QRectF& target);
};

// The pixels of `region` of the repeat of `image` from `phase`, in the
// image's format (for the row buffer and the blocks; free for its test).
QImage repeatedRegion(const QImage& image, QPoint phase, const QRect& region);

}  // namespace vorla::internal
