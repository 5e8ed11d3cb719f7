/*
 * Checks the conversion of planar YCbCr and planar RGB to 32-bit images, including reduction by
 * whole factors. Colours are held against known reference values, block means are recomputed in
 * the test, and one-thread results must equal eight-thread results pixel for pixel. A small
 * picture type owns the sample planes and hands the converter pointers into them, so it has to
 * outlive each call.
 */
#include "platform/media/YCbCrConversion.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vorla {
namespace {

using namespace YCbCrConversion;

struct Picture {
    QSize size;
    int shiftX, shiftY;
    std::vector<std::uint8_t> y, cb, cr;

    Picture(QSize s, int sx, int sy) : size(s), shiftX(sx), shiftY(sy) {
        // The picture starts black: luma 0 with both chroma planes at 128, the neutral value that
        // adds no colour. A test that sets only luma therefore gets greys.
        y.assign(std::size_t(s.width()) * s.height(), 0);
        cb.assign(std::size_t(chromaWidth()) * chromaHeight(), 128);
        cr = cb;
    }
    // Adding the shift before shifting rounds up for shifts of 0 and 1, so an odd last column
    // keeps a chroma sample: 5 luma columns need 3, and 1030 need 515.
    int chromaWidth() const { return (size.width() + shiftX) >> shiftX; }
    int chromaHeight() const { return (size.height() + shiftY) >> shiftY; }
    // The pointers refer to this object's vectors and go stale if those are resized. Rows have no
    // padding, and Cb and Cr share one stride.
    Planes planes() const {
        return {y.data(), size.width(), cb.data(), cr.data(), chromaWidth(), size, shiftX, shiftY};
    }
};

// One step of tolerance allows for rounding in the matrix arithmetic, while alpha must be exactly
// opaque. `what` identifies the case, since failures are reported at these shared lines.
void expectColor(QRgb got, int r, int g, int b, const char* what) {
    EXPECT_NEAR(qRed(got), r, 1) << what;
    EXPECT_NEAR(qGreen(got), g, 1) << what;
    EXPECT_NEAR(qBlue(got), b, 1) << what;
    EXPECT_EQ(qAlpha(got), 255) << what;
}

TEST(YCbCrConversion, MatricesAndRangesGiveTheReferenceColours) {
    Picture p({2, 2}, 1, 1);
    // BT.601 full range: Y 76, Cb 85, Cr 255 is red.
    std::fill(p.y.begin(), p.y.end(), 76);
    // A 2 x 2 picture with both shifts at 1 has a single chroma sample, so index 0 colours all
    // four pixels. Red comes to 76 + 1.402 * (255 - 128), about 254.
    p.cb[0] = 85;
    p.cr[0] = 255;
    expectColor(toRgb32(p.planes(), *Matrix::forCoefficients(6, true), 1, 1).pixel(1, 1), 254, 0, 0,
                "601 red");
    // Limited range: 16 is black and 235 white.
    std::fill(p.y.begin(), p.y.end(), 16);
    // Chroma goes back to neutral, or the red set above would tint the black and white checks.
    p.cb[0] = p.cr[0] = 128;
    const Matrix limited = *Matrix::forCoefficients(1, false);
    expectColor(toRgb32(p.planes(), limited, 1, 1).pixel(0, 0), 0, 0, 0, "limited black");
    std::fill(p.y.begin(), p.y.end(), 235);
    expectColor(toRgb32(p.planes(), limited, 1, 1).pixel(0, 0), 255, 255, 255, "limited white");
    // BT.709 full range: Y 54, Cb 99, Cr 255 is red.
    std::fill(p.y.begin(), p.y.end(), 54);
    p.cb[0] = 99;
    p.cr[0] = 255;
    const QRgb red709 = toRgb32(p.planes(), *Matrix::forCoefficients(1, true), 1, 1).pixel(0, 0);
    EXPECT_GT(qRed(red709), 250);
    EXPECT_LT(qGreen(red709), 6);
    EXPECT_LT(qBlue(red709), 6);
    EXPECT_FALSE(Matrix::forCoefficients(0, true).has_value());  // identity: left to libheif
    EXPECT_FALSE(Matrix::forCoefficients(8, true).has_value());  // YCgCo
}

TEST(YCbCrConversion, ReductionAveragesBlocksAndThreadsChangeNothing) {
    // 4:2:0, 1030 x 770 (odd chroma edge), a luma ramp and chroma stripes.
    Picture p({1030, 770}, 1, 1);
    for (int y = 0; y < p.size.height(); ++y) {
        for (int x = 0; x < p.size.width(); ++x)
            p.y[std::size_t(y) * p.size.width() + x] = std::uint8_t((x + y) % 256);
    }
    // The Cb pattern repeats every 7 samples and Cr every 5, so adjacent samples differ and a
    // shifted chroma column shows.
    for (std::size_t i = 0; i < p.cb.size(); ++i) {
        p.cb[i] = std::uint8_t(96 + (i % 7) * 8);
        p.cr[i] = std::uint8_t(160 - (i % 5) * 8);
    }
    const Matrix m = *Matrix::forCoefficients(6, true);
    // Factors 3 and 4 do not divide the size evenly. The expected size rounds down: 1030 x 770 by
    // 3 gives 343 x 256, dropping the leftover column and rows.
    for (int factor : {1, 2, 3, 4}) {
        const QImage one = toRgb32(p.planes(), m, factor, 1);
        const QImage many = toRgb32(p.planes(), m, factor, 8);
        ASSERT_EQ(one.size(), QSize(1030 / factor, 770 / factor));
        EXPECT_EQ(one.format(), QImage::Format_RGB32);
        EXPECT_EQ(one, many) << factor;
    }
    // A factor-2 pixel is the converted mean of its 2 x 2 luma block.
    Picture flat({4, 4}, 1, 1);
    // Row by row, the top left block holds 10, 20, 30 and 40, whose mean is 25; neutral chroma
    // makes that a grey.
    flat.y = {10, 20, 0, 0, 30, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const QImage reduced = toRgb32(flat.planes(), m, 2, 1);
    expectColor(reduced.pixel(0, 0), 25, 25, 25, "mean of the block");
    expectColor(reduced.pixel(1, 1), 0, 0, 0, "dark block");

    // Planar R, G, B with padded rows of their own: each colour keeps its
    // place and every factor gives the rounded block means, on any threads.
    const QSize size(1030, 770);
    std::array<std::vector<std::uint8_t>, 3> colours;
    // The three strides differ from each other and from the width, so stepping through one plane
    // with another's stride, or with the width, lands on wrong samples.
    RgbPlanes rgb{{}, {1040, 1032, 1036}, size};
    for (std::size_t c = 0; c < 3; ++c) {
        colours[c].resize(std::size_t(rgb.strides[c]) * size.height());
        for (std::size_t i = 0; i < colours[c].size(); ++i)
            colours[c][i] = std::uint8_t((i * (c + 3) + c * 70) % 251);
        rgb.rgb[c] = colours[c].data();
    }
    for (int factor : {1, 2, 3, 4}) {
        const QImage one = toRgb32(rgb, factor, 1);
        ASSERT_EQ(one.size(), QSize(size.width() / factor, size.height() / factor));
        EXPECT_EQ(one, toRgb32(rgb, factor, 8)) << factor;
        // The last pixel tests the far edge: with factor 3 it averages columns 1026 to 1028 and
        // leaves out column 1029.
        for (QPoint at : {QPoint(0, 0), QPoint(one.width() - 1, one.height() - 1),
                          QPoint(one.width() / 2, 7)}) {
            std::array<int, 3> mean{};
            for (std::size_t c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < factor; ++dy)
                    for (int dx = 0; dx < factor; ++dx)
                        sum += colours[c][std::size_t(at.y() * factor + dy) * rgb.strides[c] +
                                          std::size_t(at.x() * factor + dx)];
                // Adding half the divisor rounds to nearest: for factor 2 a sum of 10 gives (10 +
                // 2) / 4 = 3. No colour matrix is involved, so the comparison below is exact.
                mean[c] = (sum + factor * factor / 2) / (factor * factor);
            }
            const QRgb got = one.pixel(at);
            EXPECT_EQ(qRed(got), mean[0]) << factor;
            EXPECT_EQ(qGreen(got), mean[1]) << factor;
            EXPECT_EQ(qBlue(got), mean[2]) << factor;
        }
    }
    EXPECT_TRUE(toRgb32(RgbPlanes{}, 1, 1).isNull());

    // The factor is the smaller whole ratio of the two sides, at least 1, so the result still
    // covers the target. For 100 x 100 the ratios are 40 and 30; 30 leaves 134 x 100. An empty
    // target means no reduction.
    EXPECT_EQ(reductionFactor({4032, 3024}, {1920, 1440}), 2);
    EXPECT_EQ(reductionFactor({4032, 3024}, {2880, 2160}), 1);
    EXPECT_EQ(reductionFactor({4032, 3024}, {}), 1);
    EXPECT_EQ(reductionFactor({4032, 3024}, {100, 100}), 30);
    EXPECT_TRUE(toRgb32(Planes{}, m, 1, 1).isNull());
}

}  // namespace
}  // namespace vorla
