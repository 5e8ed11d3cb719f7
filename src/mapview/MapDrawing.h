#pragma once
// Drawing the map's view-map window into a backing image, and the background
// mini-map, on the thread of the caller. The map view takes one
// MapDrawingSnapshot of its window and geometry at the start of a drawing and
// hands it here, so a drawing never sees the window or the cell size change
// half-way; the thumbnails come from a CellImageSource (the map view's
// imageForCell).
//
// Contexts are at the snapshot's drawingScale, opaque RGB32 filled black in
// the dark map mode, else premultiplied ARGB32 filled transparent. A window
// whose backing image would exceed backingImagePixelLimit() pixels is drawn
// at half the scale, halved again until it fits; its size in points stays and
// the layer stretches it. A context that cannot be allocated counts as an
// abort.
//
// Threading: every function may run on any thread; `abort` is read before
// every cell, so a drawing stops within one cell of it being set.

#include "mapview/ImageCacheLocalId.h"
#include "mapview/MapGeometry.h"
#include "sorting/Map.h"

#include <QImage>
#include <QPainter>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace vorla {

class ImageInfo;

struct MapDrawingSnapshot {
    std::shared_ptr<const Map> map = std::make_shared<const Map>();
    GridPosition mapOffsetInGlobalMap;
    QSizeF imageSize;
    double border = 0;
    QSizeF imageFetchSize;
    ImageCacheDictionary caches;
    bool imageCacheEnabled = true;
    bool fillHoles = true;
    bool darkMapMode = true;
    double drawingScale = 2;

    GridSize windowSize() const { return {map->cols(), map->rows()}; }
    QSizeF mapSize() const { return vorla::mapSize(windowSize(), imageSize, border); }
    // The record of a window cell, when it is an image record that this
    // drawing shows (filler copies only with fillHoles); none outside the window.
    std::shared_ptr<ImageInfo> drawnRecord(GridPosition cell) const;
    // The cell's record when it is an ImageInfo; none outside the window.
    std::shared_ptr<ImageInfo> imageRecord(GridPosition cell) const;
};

// The thumbnail of a window cell at the given fetch scale (1 for a normal
// draw), or none for a grey or empty cell.
using CellImageSource = std::function<std::optional<QImage>(GridPosition cell, double scale)>;

// The largest backing image in pixels: 48 megapixels (192 MB). Tests lower it.
inline constexpr long long defaultBackingImagePixelLimit = 48'000'000;
long long backingImagePixelLimit();
void setBackingImagePixelLimit(long long pixels);

// The scale at which a backing image of `points` is drawn: `scale` halved
// until the image fits the pixel limit.
double backingImageScaleFor(QSizeF points, double scale);

struct DrawnMap {
    QImage image;  // at backingImageScaleFor(size, drawingScale)
    QSizeF size;   // in points: the window's mapSize
};

// The grey of a cell whose image has no thumbnail (50 per cent white).
inline constexpr QRgb missingThumbnailGrey = 0xff808080;

// The thumbnail of a cell, for the map view's imageForCell: the cache of the
// cell width (imageSize width x scale) while caching is on, else one direct
// synchronous request (exact resize, opportunistic, network allowed, aspect
// fit into the square that gives imageFetchSize width x scale on the shorter
// side). A photo-library error without an image is retried at half the scale
// (cache lookup included) while imageSize width x scale > 20; an image smaller
// than imageSize that such a retry brings is resized to fill imageSize.
std::optional<QImage> cellThumbnail(const MapDrawingSnapshot& snapshot, GridPosition cell,
                                    double scale);

// Draws one cell at `position` (points): its thumbnail, else the grey for an
// image record that is shown, else nothing.
void drawCell(QPainter& painter, const MapDrawingSnapshot& snapshot, QPointF position,
              GridPosition cell, const CellImageSource& imageForCell);
// Draws the cells of `range`, rows outer, columns inner; false when `abort`
// stopped it.
bool drawImages(QPainter& painter, const MapDrawingSnapshot& snapshot, CellRange range,
                const std::atomic<bool>& abort, const CellImageSource& imageForCell);

// The whole window; none when aborted or when no context could be had.
// `spare`, when given, is an image its caller no longer shows: the drawing
// happens in it when nobody else holds its pixels and it has the size and
// format needed (else it is released first, before a new one is taken); an
// aborted drawing leaves its context there for the next one.
std::optional<DrawnMap> drawMapImage(const MapDrawingSnapshot& snapshot,
                                     const std::atomic<bool>& abort,
                                     const CellImageSource& imageForCell, QImage* spare = nullptr);
// The window from the previous backing image shifted by (dx, dy) cells plus
// the strips it leaves uncovered; the whole window when there is no previous
// image (`previous` null). None when aborted or without a context; `spare`
// as for drawMapImage.
std::optional<DrawnMap> drawShiftedMapImage(const MapDrawingSnapshot& snapshot,
                                            const QImage& previous, QSizeF previousSize,
                                            long long dx, long long dy,
                                            const std::atomic<bool>& abort,
                                            const CellImageSource& imageForCell,
                                            QImage* spare = nullptr);

// The mini-map: one pixel per global cell in the record's mean colour
// (feature slots 114 to 116, clamped to 0..1, NaN as 0), filler copies
// included; other records and vectors shorter than 117 leave the pixel
// unpainted. One copy of the global map, at scale 1; the map view shows it
// repeated over miniMapLayout(global). A null image for an empty map.
QImage drawMiniMap(const Map& globalMap, bool opaque);

}  // namespace vorla
