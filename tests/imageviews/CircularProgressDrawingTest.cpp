#include "imageviews/CircularProgressDrawing.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace vorla {
namespace {

// Drawn four times larger than its points, on a mid-grey background, so that
// the disc, the ring and the wedge can be told apart.
QImage render(double side, const CircularProgressState& state, QSizeF size = {}) {
    const QSizeF points = size.isEmpty() ? QSizeF(side, side) : size;
    QImage image((points * 4).toSize(), QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    image.setDevicePixelRatio(4);
    QPainter painter(&image);
    drawCircularProgress(painter, QRectF(QPointF(0, 0), points), state);
    painter.end();
    return image;
}

// The colour at angle `degrees` clockwise from the top, `radius` points from
// the centre of the ring.
QColor at(const QImage& image, QPointF centre, double degrees, double radius) {
    const double a = degrees * M_PI / 180;
    const QPointF p = centre + QPointF(std::sin(a), -std::cos(a)) * radius;
    return image.pixelColor((p * 4).toPoint());
}

bool isWhite(const QColor& c) {
    return c.red() > 230 && c.green() > 230 && c.blue() > 230;
}
bool isDisc(const QColor& c) {
    return std::abs(c.red() - 64) < 12;  // half-transparent black over grey
}

CircularProgressState withCurrent(double current, bool pad = true) {
    CircularProgressState state;
    state.lineWidth = circularProgressLineWidth(pad);
    state.current = current;
    return state;
}

TEST(CircularProgressDrawing, GeometryForBothIdioms) {
    const struct {
        double side, lineWidth, disc, ring, radius;
    } rows[] = {{36, 2.0, 1, 3, 15}, {22, 1.5, 0.75, 2.25, 8.75}};
    for (const auto& row : rows) {
        EXPECT_EQ(circularProgressLineWidth(row.side == 36), row.lineWidth);
        const CircularProgressGeometry g =
            circularProgressGeometry({0, 0, row.side, row.side}, withCurrent(0, row.side == 36));
        EXPECT_DOUBLE_EQ(g.disc.x(), row.disc);
        EXPECT_DOUBLE_EQ(g.disc.width(), row.side - 2 * row.disc);
        EXPECT_DOUBLE_EQ(g.ring.x(), row.ring);
        EXPECT_DOUBLE_EQ(g.wedgeRadius, row.radius);
        EXPECT_EQ(g.centre, QPointF(row.side / 2, row.side / 2));
    }
    // A non-square rectangle: the square at its top-left corner.
    const CircularProgressGeometry tall = circularProgressGeometry({0, 0, 36, 50}, withCurrent(0));
    EXPECT_EQ(tall.centre, QPointF(18, 18));
    EXPECT_DOUBLE_EQ(tall.wedgeRadius, 15);
    // max equal to min draws no wedge instead of dividing by zero.
    CircularProgressState flat = withCurrent(0.5);
    flat.max = 0;
    EXPECT_EQ(circularProgressGeometry({0, 0, 36, 36}, flat).fraction, 0);
}

TEST(CircularProgressDrawing, WedgeGrowsClockwiseFromTheTop) {
    const QPointF centre(18, 18);
    const QImage empty = render(36, withCurrent(0));
    EXPECT_TRUE(isDisc(at(empty, centre, 45, 8)));
    EXPECT_TRUE(isDisc(at(empty, centre, 300, 8)));
    EXPECT_TRUE(isWhite(at(empty, centre, 100, 15)));           // the ring
    EXPECT_EQ(at(empty, {1, 1}, 0, 0), QColor(128, 128, 128));  // outside the disc

    const QImage quarter = render(36, withCurrent(0.25));
    EXPECT_TRUE(isWhite(at(quarter, centre, 45, 8)));
    EXPECT_TRUE(isDisc(at(quarter, centre, 135, 8)));
    EXPECT_TRUE(isDisc(at(quarter, centre, 315, 8)));

    const QImage full = render(36, withCurrent(1));
    for (double degrees : {10.0, 100.0, 190.0, 280.0, 350.0})
        EXPECT_TRUE(isWhite(at(full, centre, degrees, 10))) << degrees;
}

TEST(CircularProgressDrawing, SuspendedShowsTheMarkInsteadOfTheWedge) {
    CircularProgressState suspended = withCurrent(0.75);
    suspended.isSuspended = true;
    const QImage image = render(36, suspended);
    const QPointF centre(18, 18);
    // No wedge where 0.75 would have filled.
    EXPECT_TRUE(isDisc(at(image, centre, 60, 10)));
    EXPECT_TRUE(isDisc(at(image, centre, 240, 10)));
    // The exclamation mark: white along the middle column.
    int white = 0;
    for (int y = 8 * 4; y < 28 * 4; ++y)
        white += isWhite(image.pixelColor(18 * 4, y)) ? 1 : 0;
    EXPECT_GT(white, 20);
    // Back to not suspended: the wedge of the current value again.
    suspended.isSuspended = false;
    EXPECT_TRUE(isWhite(at(render(36, suspended), centre, 240, 10)));
}

TEST(CircularProgressDrawing, NonSquareBoundsDrawInTheTopLeftSquare) {
    const QImage image = render(22, withCurrent(1, false), {22, 40});
    EXPECT_TRUE(isWhite(at(image, {11, 11}, 90, 5)));
    EXPECT_EQ(image.pixelColor(11 * 4, 30 * 4), QColor(128, 128, 128));
}

}  // namespace
}  // namespace vorla
