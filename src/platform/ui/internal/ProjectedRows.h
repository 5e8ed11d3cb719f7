#pragma once
// Perspective drawing of a contents image row by row. A layer tilted about
// its horizontal axis (and scaled, moved, seen with perspective) keeps every
// row of device pixels on one row of the image, with the image's columns
// evenly spaced along it: each device row is then a plain horizontal scale of
// an image row. Drawing those rows one by one lets the raster engine use its
// scaling paths instead of sampling every pixel through the projection, for
// the same picture.
//
// Free functions; `drawProjectedRows` on the painter's thread.

#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QTransform>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace vorla::internal {

// Device pixels [x0, x1) of device row y show image row v (pixel centres at
// .5); the image column at device x is u0 + (x - x0) * du (at the pixel's left
// edge: the pixel centre x + 0.5 shows u0 + (x + 0.5 - x0) * du).
struct ProjectedRow {
    int y = 0;
    int x0 = 0;
    int x1 = 0;
    double u0 = 0;
    double du = 0;
    double v = 0;
};

// The rows of `deviceArea` that show a part of an image of `imageSize`
// through `imageToDevice`, top to bottom: only rows whose preimage lies in
// front of the eye and within the image, each cut to the pixels whose
// centres show the image. None when the transform does not keep device rows
// on image rows (a rotation about the view axis, a perspective along x) or
// cannot be inverted.
std::optional<std::vector<ProjectedRow>> projectedRows(const QTransform& imageToDevice,
                                                       const QSizeF& imageSize,
                                                       const QRect& deviceArea);

// Whether contents are drawn row by row: unless the environment variable
// VORLA_PERSPECTIVE_ROWS is 0 (read at every call, so that a benchmark can
// compare within one run).
bool perspectiveRowsEnabled();

// Draws `image` into `target` (painter coordinates) row by row when the
// painter's transform allows it (see projectedRows); false, having drawn
// nothing, otherwise. The painter's filtering hint, opacity and composition
// hold as for one drawImage call.
bool drawProjectedRows(QPainter& painter, const QImage& image, const QRectF& target);

// Draws one row of an image: `band` is the part of the image (its
// coordinates) that painter.drawImage(band, image, band) would draw with the
// painter as it is handed over.
using ProjectedBand = std::function<void(QPainter& painter, const QRectF& band)>;

// The rows of an image of `imageSize` drawn into `target` as
// drawProjectedRows draws them, each by `drawBand`; with `affineToo` an
// affine transform (scaled, moved) is drawn row by row as well, for a
// picture that one drawImage call cannot draw. False, having drawn nothing,
// where drawProjectedRows would be.
bool drawProjectedBands(QPainter& painter, QSize imageSize, const QRectF& target, bool affineToo,
                        const ProjectedBand& drawBand);

}  // namespace vorla::internal
