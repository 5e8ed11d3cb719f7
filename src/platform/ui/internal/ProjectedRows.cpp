#include "platform/ui/internal/ProjectedRows.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vorla::internal {

namespace {

// How far the row structure may be off before the rows would show a
// different picture: a relative change of the homogeneous scale along a row,
// and image rows of drift from one end to the other.
constexpr double wDriftLimit = 1e-9;
constexpr double rowDriftLimit = 1e-4;

}  // namespace

std::optional<std::vector<ProjectedRow>> projectedRows(const QTransform& imageToDevice,
                                                       const QSizeF& imageSize,
                                                       const QRect& deviceArea) {
    bool invertible = false;
    const QTransform inverse = imageToDevice.inverted(&invertible);
    if (!invertible)
        return std::nullopt;
    std::vector<ProjectedRow> rows;
    if (imageSize.isEmpty() || deviceArea.isEmpty())
        return rows;
    const double width = imageSize.width();
    const double height = imageSize.height();
    // A device point (x, y) has the preimage ((x, y, 1) M^-1) / h, with
    // h = m13 x + m23 y + m33 positive in front of the eye. Rows stay rows
    // when neither h nor the image row depend on x.
    const double reach = std::max(std::abs(double(deviceArea.left())),
                                  std::abs(double(deviceArea.left() + deviceArea.width())));
    for (int y = deviceArea.top(); y < deviceArea.top() + deviceArea.height(); ++y) {
        double centre = y + 0.5;
        double h = inverse.m23() * centre + inverse.m33();
        if (!(h > 0))
            continue;  // behind the eye: above the horizon of a tilted plane
        if (std::abs(inverse.m13()) * reach > wDriftLimit * h ||
            std::abs(inverse.m12()) * reach / h > rowDriftLimit)
            return std::nullopt;
        double v = (inverse.m22() * centre + inverse.m32()) / h;
        if (!(v >= 0 && v < height))
            continue;
        double du = inverse.m11() / h;
        if (!(std::abs(du) > 1e-12) || !std::isfinite(du))
            continue;
        // u at device x: uAtZero + x * du; the pixel x is drawn when the
        // image column at its centre lies in [0, width).
        double uAtZero = (inverse.m21() * centre + inverse.m31()) / h;
        double first = (0 - uAtZero) / du - 0.5;
        double last = (width - uAtZero) / du - 0.5;
        double x0 = 0;
        double x1 = 0;
        if (du > 0) {
            x0 = std::ceil(first);
            x1 = std::ceil(last);
        } else {
            x0 = std::floor(last) + 1;
            x1 = std::floor(first) + 1;
        }
        x0 = std::max(x0, double(deviceArea.left()));
        x1 = std::min(x1, double(deviceArea.left() + deviceArea.width()));
        if (!(x0 < x1))
            continue;
        ProjectedRow row;
        row.y = y;
        row.x0 = int(x0);
        row.x1 = int(x1);
        row.du = du;
        row.u0 = uAtZero + x0 * du;
        row.v = v;
        rows.push_back(row);
    }
    return rows;
}

bool perspectiveRowsEnabled() {
    bool set = false;
    return qEnvironmentVariableIntValue("VORLA_PERSPECTIVE_ROWS", &set) != 0 || !set;
}

bool drawProjectedRows(QPainter& painter, const QImage& image, const QRectF& target) {
    if (image.isNull())
        return false;
    return drawProjectedBands(
        painter, image.size(), target, false,
        [&image](QPainter& onRow, const QRectF& band) { onRow.drawImage(band, image, band); });
}

bool drawProjectedBands(QPainter& painter, QSize imageSize, const QRectF& target, bool affineToo,
                        const ProjectedBand& drawBand) {
    QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster || imageSize.isEmpty() ||
        target.isEmpty())
        return false;
    const QTransform device = painter.deviceTransform();
    // Affine drawing has the engine's own fast paths.
    if (device.type() != QTransform::TxProject && !(affineToo && device.isAffine()))
        return false;
    const QSizeF size(imageSize.width(), imageSize.height());
    const QTransform imageToTarget(target.width() / size.width(), 0, 0,
                                   target.height() / size.height(), target.x(), target.y());
    painter.save();
    // With the painter's own transforms gone, what is left is the device's
    // (a widget's place in its window, the pixel ratio).
    painter.resetTransform();
    const QTransform redirection = painter.deviceTransform();
    if (redirection.type() > QTransform::TxScale) {
        painter.restore();
        return false;
    }
    QRect area;
    if (QPaintDevice* surface = painter.device())
        area =
            redirection.mapRect(QRectF(0, 0, surface->width(), surface->height())).toAlignedRect();
    if (!engine->systemClip().isEmpty())
        area &= engine->systemClip().boundingRect();
    if (painter.hasClipping())
        area &= redirection.mapRect(painter.clipBoundingRect()).toAlignedRect();
    auto rows = projectedRows(imageToTarget * device, size, area);
    if (!rows) {
        painter.restore();
        return false;
    }
    const QTransform toPainter = redirection.inverted();
    for (const ProjectedRow& row : *rows) {
        // The band of the image one row high about v, stretched along the
        // row onto exactly its device pixels.
        double scale = 1 / row.du;
        QTransform place(scale, 0, 0, 1, row.x0 - row.u0 * scale, row.y + 0.5 - row.v);
        painter.setWorldTransform(place * toPainter);
        double u1 = row.u0 + (row.x1 - row.x0) * row.du;
        QRectF band(std::min(row.u0, u1), row.v - 0.5, std::abs(u1 - row.u0), 1);
        drawBand(painter, band);
    }
    painter.restore();
    return true;
}

}  // namespace vorla::internal
