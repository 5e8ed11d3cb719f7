// Drawing a tilted contents image row by row: the rows against the exact
// inverse projection (every pixel centre of a row shows the image point the
// projection says, the pixels next to a row's ends lie off the image, rows
// above the horizon are absent), transforms that keep no rows refused, and
// the picture against the raster engine's own one-call drawing through the
// projection, with linear and with nearest filtering.
#include "platform/system/PlaneGeometry.h"
#include "platform/ui/CATransform3D.h"
#include "platform/ui/internal/ProjectedRows.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vorla::internal {
namespace {

// An image of `size` in a layer at `centre`, zoomed and tilted as the map is,
// with perspective, moved by `offset` first; image pixels are layer points.
QTransform tiltedImage(QSizeF size, QPointF centre, double zoom, double tiltDegrees,
                       QPointF offset = {}, double turnDegrees = 0) {
    CATransform3D t = CATransform3DIdentity;
    t.m34 = -0.002;
    t = CATransform3DRotate(t, radians(tiltDegrees), 1, 0, 0);
    if (turnDegrees != 0)
        t = CATransform3DRotate(t, radians(turnDegrees), 0, 0, 1);
    t = CATransform3DScale(t, zoom, zoom, 1);
    t = CATransform3DTranslate(t, offset.x(), offset.y(), 0);
    return QTransform::fromTranslate(-size.width() / 2, -size.height() / 2) *
           CATransform3DToQTransform(t) * QTransform::fromTranslate(centre.x(), centre.y());
}

bool inImage(QPointF p, QSizeF size) {
    return std::isfinite(p.x()) && p.x() >= 0 && p.x() < size.width() && p.y() >= 0 &&
           p.y() < size.height();
}

struct RowCase {
    const char* name;
    double zoom;
    double tilt;
    QPointF offset;
    bool mirrored;
};

class Rows : public ::testing::TestWithParam<RowCase> {};

TEST_P(Rows, EveryRowShowsWhatTheProjectionShows) {
    const RowCase& c = GetParam();
    const QSizeF image(1000, 700);
    const QRect area(0, 0, 640, 480);
    QTransform m = tiltedImage(image, QPointF(320, 300), c.zoom, c.tilt, c.offset);
    if (c.mirrored)
        m = QTransform(-1, 0, 0, 1, image.width(), 0) * m;
    auto rows = projectedRows(m, image, area);
    ASSERT_TRUE(rows.has_value());
    ASSERT_FALSE(rows->empty());
    std::vector<const ProjectedRow*> byY(area.height(), nullptr);
    int previous = -1;
    for (const ProjectedRow& row : *rows) {
        ASSERT_GT(row.y, previous);
        previous = row.y;
        byY[row.y] = &row;
        ASSERT_LT(row.x0, row.x1);
        for (int x : {row.x0, (row.x0 + row.x1) / 2, row.x1 - 1}) {
            QPointF exact = unmapProjectivePoint(m, QPointF(x + 0.5, row.y + 0.5));
            ASSERT_TRUE(inImage(exact, image)) << x << "," << row.y;
            EXPECT_NEAR(row.u0 + (x + 0.5 - row.x0) * row.du, exact.x(), 1e-6);
            EXPECT_NEAR(row.v, exact.y(), 1e-6);
        }
        // The pixels just outside a row's ends show no image.
        if (row.x0 > area.left()) {
            EXPECT_FALSE(
                inImage(unmapProjectivePoint(m, QPointF(row.x0 - 0.5, row.y + 0.5)), image));
        }
        if (row.x1 < area.right() + 1) {
            EXPECT_FALSE(
                inImage(unmapProjectivePoint(m, QPointF(row.x1 + 0.5, row.y + 0.5)), image));
        }
    }
    // Every pixel whose centre shows the image lies in its row's range, and
    // no other.
    for (int y = 0; y < area.height(); y += 7) {
        for (int x = 0; x < area.width(); x += 5) {
            bool shows = inImage(unmapProjectivePoint(m, QPointF(x + 0.5, y + 0.5)), image);
            bool drawn = byY[y] != nullptr && x >= byY[y]->x0 && x < byY[y]->x1;
            ASSERT_EQ(drawn, shows) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tilts, Rows,
                         ::testing::Values(RowCase{"flat", 1, 0, {}, false},
                                           RowCase{"tilt25zoom2", 2, 25, {40, -30}, false},
                                           RowCase{"tilt50zoom2", 2, 50, {-120, 200}, false},
                                           RowCase{"tilt60horizonOnScreen", 1, 60, {0, 150}, false},
                                           RowCase{"tilt40mirrored", 1.5, 40, {10, 10}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Rows, TransformsThatKeepNoRowsAreRefused) {
    const QSizeF image(500, 500);
    const QRect area(0, 0, 400, 300);
    // Turned about the view axis under the tilt: device rows cut across
    // image rows.
    EXPECT_FALSE(projectedRows(tiltedImage(image, {200, 150}, 1, 30, {}, 10), image, area));
    // Perspective along x (a tilt about the vertical axis).
    QTransform sideways = QTransform::fromTranslate(-250, -250) *
                          QTransform(1, 0, -0.001, 0, 1, 0, 0, 0, 1) *
                          QTransform::fromTranslate(200, 150);
    EXPECT_FALSE(projectedRows(sideways, image, area));
    EXPECT_FALSE(projectedRows(QTransform(0, 0, 0, 0, 0, 0, 0, 0, 0), image, area));
    // An empty area or image draws nothing, which is no refusal.
    auto none = projectedRows(tiltedImage(image, {200, 150}, 1, 30), image, QRect());
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
}

// A pattern with detail at several scales and a colour ramp, so that rows
// drawn from the wrong place or filtered differently show.
QImage pattern() {
    QImage image(512, 384, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            int cell = ((x >> 4) + (y >> 4)) & 1;
            line[x] =
                qRgb(x / 2, y * 255 / image.height(), cell != 0 ? 220 : (x * 7 + y * 3) & 0xff);
        }
    }
    return image;
}

QImage drawTilted(const QImage& contents, const QTransform& transform, bool smooth, bool rows) {
    QImage canvas(640, 480, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    // A clip like the one a view hands its items, so that rows keep inside.
    painter.setClipRect(QRect(20, 10, 600, 460));
    painter.setTransform(transform);
    QRectF target(0, 0, contents.width(), contents.height());
    if (rows) {
        EXPECT_TRUE(drawProjectedRows(painter, contents, target));
    } else {
        painter.drawImage(target, contents);
    }
    return canvas;
}

TEST(Rows, DrawTheSamePictureAsOneCallThroughTheProjection) {
    const QImage contents = pattern();
    for (bool smooth : {true, false}) {
        for (double tilt : {20.0, 45.0, 60.0}) {
            SCOPED_TRACE(std::string(smooth ? "linear, " : "nearest, ") + std::to_string(tilt));
            QTransform t = tiltedImage(contents.size(), QPointF(320, 280), 1.6, tilt, {30, 60});
            QImage expected = drawTilted(contents, t, smooth, false);
            QImage actual = drawTilted(contents, t, smooth, true);
            long covered = 0;
            long differing = 0;
            double total = 0;
            for (int y = 0; y < expected.height(); ++y) {
                for (int x = 0; x < expected.width(); ++x) {
                    QRgb a = expected.pixel(x, y);
                    QRgb b = actual.pixel(x, y);
                    if (x < 20 || x >= 620 || y < 10 || y >= 470) {
                        ASSERT_EQ(b, qRgb(0, 0, 0)) << "outside the clip at " << x << "," << y;
                        continue;
                    }
                    if (a == qRgb(0, 0, 0) && b == qRgb(0, 0, 0))
                        continue;
                    ++covered;
                    int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b))});
                    total += d;
                    differing += d > 24;
                }
            }
            ASSERT_GT(covered, 50000);
            // Only rounding of the engine's two paths, and a pixel at the
            // image's outline here and there (a row drawn from half an image
            // row away fails both by far).
            EXPECT_LT(double(differing) / double(covered), 0.001);
            EXPECT_LT(total / double(covered), 0.25);
        }
    }
}

TEST(Rows, OtherEnginesAndAffineTransformsAreLeftToOneCall) {
    const QImage contents = pattern();
    QImage canvas(100, 100, QImage::Format_RGB32);
    QPainter painter(&canvas);
    painter.setTransform(QTransform::fromScale(0.2, 0.2));
    EXPECT_FALSE(drawProjectedRows(painter, contents, QRectF(0, 0, 512, 384)));
}

}  // namespace
}  // namespace vorla::internal
