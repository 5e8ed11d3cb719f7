// The drawing the descriptor and the mean colour read: byte order, alpha on
// black, stretching, and input the drawing must survive.

#include "features/ImageDrawing.h"

#include <QColor>
#include <QPainter>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace vorla {
namespace {

using Argb = std::array<int, 4>;

// Expects rows packed without padding. Row 31, column 40 of a 64 wide image starts at byte (31 x
// 64 + 40) x 4 = 8096. The cast widens the product before it is formed.
Argb pixelAt(const std::vector<std::uint8_t>& bytes, int width, int row, int col) {
    const std::size_t p = (static_cast<std::size_t>(row) * width + col) * 4;
    return {bytes[p], bytes[p + 1], bytes[p + 2], bytes[p + 3]};
}

QImage filled(int width, int height, QImage::Format format, QColor color) {
    QImage image(width, height, format);
    image.fill(color);
    return image;
}

// All pixels hold index 1, so the colour comes only through the table; a reader of the raw bytes
// would see 1 instead. The 9 byte rows are padded to 12.
QImage indexed(QRgb color) {
    QImage image(9, 4, QImage::Format_Indexed8);
    image.setColorTable({qRgb(0, 0, 0), color});
    image.fill(1);
    return image;
}

TEST(ImageDrawing, BytesAreAlphaRedGreenBluePremultipliedOnBlack) {
    struct Case {
        std::string name;
        QImage image;
        Argb expected;
    };
    // Half transparent red on black gives 255 x 128 / 255 = 128, and alpha is 255 in all cases, as
    // the black underneath is opaque. The strip and the single pixel stretch very unevenly or very
    // far.
    const Case cases[] = {
        {"red", filled(10, 7, QImage::Format_RGB32, Qt::red), {255, 255, 0, 0}},
        {"green", filled(10, 7, QImage::Format_RGB32, QColor(0, 255, 0)), {255, 0, 255, 0}},
        {"blue", filled(10, 7, QImage::Format_RGB32, Qt::blue), {255, 0, 0, 255}},
        {"rgb888", filled(3, 3, QImage::Format_RGB888, QColor(10, 20, 30)), {255, 10, 20, 30}},
        {"grayscale8",
         filled(5, 5, QImage::Format_Grayscale8, QColor(200, 200, 200)),
         {255, 200, 200, 200}},
        {"colourTable", indexed(qRgb(40, 80, 120)), {255, 40, 80, 120}},
        {"halfTransparentRed",
         filled(8, 8, QImage::Format_ARGB32, QColor(255, 0, 0, 128)),
         {255, 128, 0, 0}},
        {"transparent", filled(8, 8, QImage::Format_ARGB32, Qt::transparent), {255, 0, 0, 0}},
        {"onePixel", filled(1, 1, QImage::Format_RGB32, QColor(90, 60, 30)), {255, 90, 60, 30}},
        {"thinStrip", filled(1, 3000, QImage::Format_RGB32, QColor(90, 60, 30)), {255, 90, 60, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage redrawn = redrawImage(c.image, 64, 64);
        // A null image would have no bytes to read, so the case stops here.
        ASSERT_FALSE(redrawn.isNull());
        ASSERT_EQ(redrawn.size(), QSize(64, 64));
        const auto bytes = argbPremultipliedBytes(redrawn);
        ASSERT_TRUE(bytes.has_value());
        // 16384 bytes exactly: no row padding, which pixelAt relies on.
        ASSERT_EQ(bytes->size(), 64u * 64u * 4u);
        // Two opposite corners and an inner pixel: scaling that blends the border with the
        // background would show at the corners.
        for (auto [row, col] : {std::pair{0, 0}, {31, 40}, {63, 63}}) {
            const Argb got = pixelAt(*bytes, 64, row, col);
            // One step of tolerance for rounding in the scaling and blending.
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(got[i], c.expected[i], 1) << "byte " << i;
        }
    }
}

TEST(ImageDrawing, StretchesWithoutCropping) {
    // A 4:1 image, its left quarter red: stretched, the red keeps the left
    // quarter of every row; a centre crop would lose it, a fit would add bars.
    QImage wide = filled(256, 64, QImage::Format_RGB32, Qt::blue);
    // The temporary painter ends with this statement, so the drawing is finished before the image
    // is read.
    QPainter(&wide).fillRect(0, 0, 64, 64, Qt::red);
    const auto bytes = argbPremultipliedBytes(redrawImage(wide, 64, 64));
    ASSERT_TRUE(bytes.has_value());
    // Scaled from 256 to 64 columns, the red covers columns 0 to 15. Column 2 is inside it, 40 and
    // 63 are in the blue, all far enough from the boundary that smoothing does not reach the
    // limits.
    for (int row : {0, 32, 63}) {
        SCOPED_TRACE(row);
        EXPECT_GT(pixelAt(*bytes, 64, row, 2)[1], 240);
        EXPECT_LT(pixelAt(*bytes, 64, row, 2)[3], 15);
        EXPECT_GT(pixelAt(*bytes, 64, row, 40)[3], 240);
        EXPECT_GT(pixelAt(*bytes, 64, row, 63)[3], 240);
    }
}

TEST(ImageDrawing, UnusableInputGivesNoImage) {
    EXPECT_TRUE(redrawImage(QImage(), 64, 64).isNull());
    // One zero side is enough to make a QImage null.
    EXPECT_TRUE(redrawImage(QImage(0, 10, QImage::Format_RGB32), 64, 64).isNull());
    const QImage image = filled(4, 4, QImage::Format_RGB32, Qt::red);
    // Here the image is valid and the target size is not: zero and negative sides are refused
    // alike.
    EXPECT_TRUE(redrawImage(image, 0, 64).isNull());
    EXPECT_TRUE(redrawImage(image, 64, -1).isNull());
    // A failed redraw can be passed straight on: a null image gives an empty optional.
    EXPECT_FALSE(argbPremultipliedBytes(QImage()).has_value());
}

}  // namespace
}  // namespace vorla
