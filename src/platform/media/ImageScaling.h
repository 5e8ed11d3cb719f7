#pragma once
// Size rules shared by every image request: one scale factor per image, so the
// aspect ratio is kept, and sizes rounded the same way everywhere, so the same
// request always yields the same pixel size.

#include <QImage>
#include <QSize>

namespace vorla {

enum class ScaleFit {
    fit,   // the whole image inside the target; one side equals the target's
    fill,  // the target covered; the other side overhangs
};

// The size of `source` scaled by one factor so that it fits into or covers
// `target`, each side rounded to the nearest pixel and at least 1. Without
// `allowUpscale` the factor is at most 1. Empty when either size is empty.
QSize scaledSizeForTarget(QSize source, QSize target, ScaleFit fit, bool allowUpscale);

// The smallest size of `source`'s aspect that covers `wanted` in both sides,
// never larger than `source`: what a decoder has to produce at least.
QSize coverSize(QSize source, QSize wanted);

// `image` scaled to exactly `size` (smooth or fast filtering); the image itself
// when it already has that size.
QImage scaleImage(const QImage& image, QSize size, bool smooth);

// `image` in the 32-bit format the program draws with: RGB32, or premultiplied
// ARGB32 when it has an alpha channel.
QImage toDisplayFormat(const QImage& image);

// `image` without the texts its file gave it (a PNG's text chunks, a TIFF's
// description), which every copy of it would carry: the same pixels, colour
// table, colour space and resolution in an image of its own. The image
// itself when it has none.
QImage withoutTexts(QImage image);

}  // namespace vorla
