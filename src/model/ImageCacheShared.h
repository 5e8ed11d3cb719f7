#pragma once
// What every small-image request shares: the map's thumbnail caches, the
// map's direct cell requests and the image record's tiny mean-colour picture.
// One set of request options, the scale at which delivered thumbnails are
// rebuilt, the result handler that turns a delivered image into one of an
// exact size, and the aspect-fill resize. The caches (ImageCacheLocalId,
// src/mapview) derive from ImageCacheShared, so their callers name these
// through the cache.
//
// Threading: the options and the scale are written when caches are made (on
// the main thread) and read from any thread; every function here may be
// called from any thread and keeps no state of its own.
//
// Images carry their scale as the QImage device pixel ratio; "size in points"
// is QImage::deviceIndependentSize().

#include "platform/imagemanager/PHImageRequestOptions.h"

#include <QImage>
#include <QSizeF>
#include <QVariantMap>

#include <optional>

namespace vorla {

class PHAsset;

struct ImageCacheShared {
    // The options of every thumbnail request: resize mode exact, high
    // quality, synchronous, network access allowed. They start so (the
    // record's tiny-image request may run before any cache exists); every
    // cache creation sets them to these values again.
    static PHImageRequestOptions sharedRequestOptions();
    static void setSharedRequestOptions(const PHImageRequestOptions& options);
    // The options the caches set.
    static PHImageRequestOptions cacheRequestOptions();

    // The scale of the images the handler builds: the main screen's scale on
    // first use; every cache creation sets it to the cache's scale.
    static double screenScale();
    static void setScreenScale(double scale);

    // The result handler of a thumbnail request: no image (or a null one)
    // leaves `result` empty whatever `info` says; otherwise `result` is the
    // delivered bitmap at screenScale, redrawn by resizeImageToFill to
    // `target` points when its size in points differs.
    static void imageRequestHandler(const QImage& image, const QVariantMap& info,
                                    std::optional<QImage>& result, QSizeF target);

    // The side in pixels of the square target that gives a fitted image whose
    // shorter side is `shortSide` pixels: shortSide x max(r, 1 / r), r the
    // asset's pixel width / height, rounded half away from zero. An asset of
    // unknown pixel size (0) counts as square; the result is at least 1 and
    // finite whatever the inputs.
    static int squareTargetSide(const PHAsset& asset, double shortSide);
};

// A new image of exactly `target` points at the map's drawingScale: `image`
// scaled to cover the target, centred, the overhang cut off equally on both
// sides. Opaque (RGB32) when isDarkMapMode, else premultiplied ARGB32.
QImage resizeImageToFill(QSizeF target, const QImage& image);

// A drawing context of `size` points at `scale` pixels per point, pixel
// sizes rounded up: opaque RGB32 filled black, or premultiplied ARGB32
// filled transparent. A null image when the size is empty or the buffer
// cannot be had.
QImage makeImageContext(QSizeF size, bool opaque, double scale);

}  // namespace vorla
