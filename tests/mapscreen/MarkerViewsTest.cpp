// The tutorial's markers: the arrow's outline for each direction and the
// sizes it keeps for an unknown one; the oval and its dashed ring as drawn.
#include "mapscreen/ArrowView.h"
#include "mapscreen/EllipseView.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace vorla {
namespace {

void expectPoint(const QPointF& actual, double x, double y) {
    EXPECT_NEAR(actual.x(), x, 1e-9);
    EXPECT_NEAR(actual.y(), y, 1e-9);
}

struct ArrowCase {
    const char* direction;
    double width, height;
    double tail, head, length;
    QPointF tailPoint, tip;
};

TEST(ArrowView, OutlineFitsTheBoundsForEveryDirection) {
    const ArrowCase cases[] = {
        {"right", 100, 40, 17, 34, 47, {3, 20}, {97, 20}},
        {"left", 100, 40, 17, 34, 47, {97, 20}, {3, 20}},
        {"up", 40, 100, 17, 34, 47, {20, 97}, {20, 3}},
        {"down", 40, 100, 17, 34, 47, {20, 3}, {20, 97}},
    };
    for (const ArrowCase& c : cases) {
        SCOPED_TRACE(c.direction);
        ArrowView arrow(QRectF(0, 0, c.width, c.height));
        arrow.directionName = QString::fromLatin1(c.direction);
        auto outline = arrow.outlineForRect(arrow.bounds());
        ASSERT_TRUE(outline.has_value());
        ASSERT_EQ(outline->size(), 8);
        EXPECT_DOUBLE_EQ(arrow.tailWidth, c.tail);
        EXPECT_DOUBLE_EQ(arrow.headWidth, c.head);
        EXPECT_DOUBLE_EQ(arrow.headLength, c.length);
        EXPECT_EQ(outline->front(), outline->back());
        // The tip, and the tail's middle between its two corners.
        expectPoint((*outline)[3], c.tip.x(), c.tip.y());
        expectPoint(((*outline)[0] + (*outline)[6]) / 2, c.tailPoint.x(), c.tailPoint.y());
        // Shaft and head widths across the arrow, the head's base 47 from the tip.
        EXPECT_NEAR(QLineF((*outline)[0], (*outline)[6]).length(), c.tail, 1e-9);
        EXPECT_NEAR(QLineF((*outline)[2], (*outline)[4]).length(), c.head, 1e-9);
        QPointF base = ((*outline)[2] + (*outline)[4]) / 2;
        EXPECT_NEAR(QLineF(base, (*outline)[3]).length(), c.length, 1e-9);
    }
}

TEST(ArrowView, UnknownDirectionDrawsNothingAndKeepsItsSizes) {
    for (const char* direction : {"", "sideways", "Right"}) {
        SCOPED_TRACE(direction);
        ArrowView arrow(QRectF(0, 0, 100, 40));
        arrow.directionName = QString::fromLatin1(direction);
        arrow.drawingColor = QColor(Qt::red);
        EXPECT_FALSE(arrow.outlineForRect(arrow.bounds()).has_value());
        QImage image(100, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        arrow.draw(painter, arrow.bounds());
        painter.end();
        EXPECT_EQ(image, [] {
            QImage empty(100, 40, QImage::Format_ARGB32_Premultiplied);
            empty.fill(Qt::transparent);
            return empty;
        }());
        EXPECT_EQ(arrow.tailWidth, 20);
        EXPECT_EQ(arrow.headWidth, 40);
        EXPECT_EQ(arrow.headLength, 60);
    }
}

TEST(ArrowView, FillsWithItsColourOrThePaintersBrushAndOutlinesInBlack) {
    for (bool coloured : {true, false}) {
        SCOPED_TRACE(coloured);
        ArrowView arrow(QRectF(0, 0, 100, 40));
        arrow.directionName = QStringLiteral("right");
        if (coloured)
            arrow.drawingColor = QColor(0, 200, 0);
        QImage image(100, 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setBrush(QColor(0, 0, 200));
        arrow.draw(painter, arrow.bounds());
        painter.end();
        // Inside the shaft and the head.
        QColor expected = coloured ? QColor(0, 200, 0) : QColor(0, 0, 200);
        EXPECT_EQ(image.pixelColor(20, 20), expected);
        EXPECT_EQ(image.pixelColor(60, 20), expected);
        // Outside: above the shaft, beside the tip.
        EXPECT_EQ(image.pixelColor(20, 5), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(99, 20), QColor(Qt::white));
        // The outline along the shaft's upper edge (y = 11.5) is dark.
        EXPECT_LT(image.pixelColor(20, 11).lightness(), 160);
    }
}

// Whether a pixel is (nearly) white on the blue background.
bool isWhite(const QImage& image, int x, int y) {
    QColor c = image.pixelColor(x, y);
    return c.red() > 200 && c.green() > 200;
}

TEST(EllipseView, OvalAndDashedRingLieAtTheirInsets) {
    QRectF bounds(0, 0, 100, 100);
    EXPECT_EQ(EllipseView::ovalRect(bounds, false), QRectF(2.5, 2.5, 95, 95));
    EXPECT_EQ(EllipseView::ovalRect(bounds, true), QRectF(10, 10, 80, 80));
    EXPECT_EQ(EllipseView::ringRect(bounds), QRectF(2.5, 2.5, 95, 95));

    for (bool dashed : {false, true}) {
        SCOPED_TRACE(dashed);
        EllipseView ellipse(bounds);
        ellipse.dashedBorder = dashed;
        ellipse.drawingColor = QColor(200, 0, 0);
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(QColor(0, 0, 255));
        QPainter painter(&image);
        ellipse.draw(painter, bounds);
        painter.end();
        // The middle is filled; the corners are untouched.
        EXPECT_EQ(image.pixelColor(50, 50), QColor(200, 0, 0));
        EXPECT_EQ(image.pixelColor(1, 1), QColor(0, 0, 255));
        // Along the left half of the middle row: the white outline of the
        // oval at its inset (x = 2.5 or 10), red inside it.
        if (!dashed) {
            EXPECT_TRUE(isWhite(image, 3, 50));
            EXPECT_EQ(image.pixelColor(15, 50), QColor(200, 0, 0));
        } else {
            EXPECT_TRUE(isWhite(image, 10, 50));
            EXPECT_EQ(image.pixelColor(20, 50), QColor(200, 0, 0));
            // Between ring and oval the background shows; the ring is dashed,
            // so some of its pixels are white and some are not.
            EXPECT_EQ(image.pixelColor(6, 50), QColor(0, 0, 255));
            int white = 0, other = 0;
            for (int i = 0; i < 360; ++i) {
                double a = i * M_PI / 180;
                int x = int(std::lround(50 + 47.5 * std::cos(a)));
                int y = int(std::lround(50 + 47.5 * std::sin(a)));
                (isWhite(image, x, y) ? white : other)++;
            }
            EXPECT_GT(white, 100);
            EXPECT_GT(other, 30);
        }
    }
}

}  // namespace
}  // namespace vorla
