// The player's frame conversion on frames built in memory: the planes of
// each 4:2:0 format, the matrix of each colour space and range, and the
// frame's turn, mirror and scan-line direction; other formats as Qt
// converts them.
#include "platform/ui/internal/VideoFrameImage.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vorla::internal {
namespace {

using Format = QVideoFrameFormat;

// One sample as stored in an 8-bit frame. The chroma values are centred on 128, so 128 in both
// means grey.
struct YCbCr {
    int y, cb, cr;
};

// Strongly coloured, so that the matrices differ by far more than rounding.
constexpr std::array<YCbCr, 4> quadrants = {{
    {120, 200, 60},   // top left
    {80, 60, 200},    // top right
    {180, 128, 128},  // bottom left: grey
    {60, 90, 170},    // bottom right
}};

// The R'G'B' of one sample by the standard equations.
QRgb expected(const YCbCr& s, double kr, double kb, bool full) {
    // Video range puts black at 16 and white at 235, with chroma spread over 224 steps; full range
    // uses the codes as they are. For the top left sample in video-range BT.601, luma is 104 * 255
    // / 219 = 121.1, cb 82.0 and cr -77.4, which gives about (13, 148, 255).
    const double luma = full ? s.y : (s.y - 16) * 255.0 / 219.0;
    const double scale = full ? 1.0 : 255.0 / 224.0;
    const double cb = (s.cb - 128) * scale;
    const double cr = (s.cr - 128) * scale;
    const double kg = 1 - kr - kb;
    // Strong colours can leave the RGB cube: blue in that example comes to 266 and must be cut to
    // 255. Without the clamp, qRgb would keep just the low eight bits and wrap to a dark value.
    const auto channel = [](double v) { return int(std::clamp(std::lround(v), 0L, 255L)); };
    return qRgb(channel(luma + 2 * (1 - kr) * cr),
                channel(luma - 2 * kb * (1 - kb) / kg * cb - 2 * kr * (1 - kr) / kg * cr),
                channel(luma + 2 * (1 - kb) * cb));
}

// A frame of `format` whose four quadrants hold `quadrants`.
QVideoFrame quadrantFrame(Format::PixelFormat pixelFormat, QSize size, Format::ColorSpace space,
                          Format::ColorRange range) {
    Format format(size, pixelFormat);
    format.setColorSpace(space);
    format.setColorRange(range);
    QVideoFrame frame(format);
    // A frame that cannot be mapped comes back as an invalid one, which the callers notice through
    // their checks on the image's size.
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // In YV12 the Cr plane comes before Cb, so planes 1 and 2 change places below. Both the data
    // pointer and the stride have to follow the swap.
    const bool yv12 = pixelFormat == Format::Format_YV12;
    // Chroma is halved across in the formats handled here, but down only for 4:2:0; YUV422P keeps
    // a chroma row for each luma row.
    const int chromaRows =
        pixelFormat == Format::Format_YUV422P ? size.height() : size.height() / 2;
    const int chromaWidth = size.width() / 2;
    // Gives the index into quadrants, 2 for the lower half plus 1 for the right half. It takes the
    // plane's own size, so luma and chroma split at the same place in the picture: at 580 rows,
    // luma at row 290 and chroma at row 145.
    const auto quadrant = [&](int x, int width, int row, int rows) {
        return size_t((row >= rows / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0));
    };
    for (int row = 0; row < size.height(); ++row) {
        // Rows are found by the frame's stride, which may be longer than the width because of
        // padding.
        std::uint8_t* line = frame.bits(0) + row * frame.bytesPerLine(0);
        for (int x = 0; x < size.width(); ++x)
            line[x] = std::uint8_t(quadrants[quadrant(x, size.width(), row, size.height())].y);
    }
    for (int row = 0; row < chromaRows; ++row) {
        std::uint8_t* cb = frame.bits(yv12 ? 2 : 1) + row * frame.bytesPerLine(yv12 ? 2 : 1);
        std::uint8_t* cr = frame.bits(yv12 ? 1 : 2) + row * frame.bytesPerLine(yv12 ? 1 : 2);
        for (int x = 0; x < chromaWidth; ++x) {
            const YCbCr& s = quadrants[quadrant(x, chromaWidth, row, chromaRows)];
            cb[x] = std::uint8_t(s.cb);
            cr[x] = std::uint8_t(s.cr);
        }
    }
    // The mapping for writing must end before the frame is handed out, since the conversion has to
    // map it again for reading.
    frame.unmap();
    return frame;
}

// The colour at the middle of each quadrant of `image`.
std::array<QRgb, 4> quadrantColours(const QImage& image) {
    const int w = image.width();
    const int h = image.height();
    return {image.pixel(w / 4, h / 4), image.pixel(3 * w / 4, h / 4), image.pixel(w / 4, 3 * h / 4),
            image.pixel(3 * w / 4, 3 * h / 4)};
}

// Allows a step of 1 per channel, since the conversion may round differently from the
// floating-point reference. Alpha is not compared.
void expectNear(QRgb actual, QRgb wanted, const char* where) {
    EXPECT_NEAR(qRed(actual), qRed(wanted), 1) << where;
    EXPECT_NEAR(qGreen(actual), qGreen(wanted), 1) << where;
    EXPECT_NEAR(qBlue(actual), qBlue(wanted), 1) << where;
}

TEST(VideoFrameImage, PlanarFormatsInEachColourSpaceAndRange) {
    struct Case {
        const char* name;
        Format::PixelFormat format;
        int height;
        Format::ColorSpace space;
        Format::ColorRange range;
        double kr, kb;
        bool full;
    };
    // With no colour space given, the height decides: 576 rows still count as BT.601, 580 as
    // BT.709. An unknown range is read as video range, except for Adobe RGB, where it means full
    // range. The kr and kb in each row are the luma weights that the result must match.
    const Case cases[] = {
        {"4:2:0 HD, no colour space: BT.709", Format::Format_YUV420P, 580,
         Format::ColorSpace_Undefined, Format::ColorRange_Unknown, 0.2126, 0.0722, false},
        {"4:2:0 SD, no colour space: BT.601", Format::Format_YUV420P, 576,
         Format::ColorSpace_Undefined, Format::ColorRange_Video, 0.299, 0.114, false},
        {"4:2:0 BT.601 full range", Format::Format_YUV420P, 580, Format::ColorSpace_BT601,
         Format::ColorRange_Full, 0.299, 0.114, true},
        {"4:2:0 BT.2020", Format::Format_YUV420P, 120, Format::ColorSpace_BT2020,
         Format::ColorRange_Video, 0.2627, 0.0593, false},
        {"4:2:0 Adobe RGB: full-range BT.601", Format::Format_YUV420P, 120,
         Format::ColorSpace_AdobeRgb, Format::ColorRange_Unknown, 0.299, 0.114, true},
        {"YV12: Cr plane before Cb", Format::Format_YV12, 120, Format::ColorSpace_BT709,
         Format::ColorRange_Video, 0.2126, 0.0722, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Odd multiples of the chroma sizes: rows and strides that are not
        // round numbers.
        const QSize size(36, c.height);
        const QImage image = imageOfVideoFrame(quadrantFrame(c.format, size, c.space, c.range));
        // Checked with an ASSERT because a null image, as from a frame that failed to map, has no
        // pixels to read below.
        ASSERT_EQ(image.size(), size);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        const std::array<QRgb, 4> colours = quadrantColours(image);
        const char* names[] = {"top left", "top right", "bottom left", "bottom right"};
        for (size_t i = 0; i < 4; ++i)
            expectNear(colours[i], expected(quadrants[i], c.kr, c.kb, c.full), names[i]);
    }
}

TEST(VideoFrameImage, TurnedMirroredAndBottomUpFramesAreShownUpright) {
    struct Case {
        const char* name;
        QVideoFrame::RotationAngle rotation;
        bool mirrored;
        bool bottomUp;
        std::array<int, 4> from;  // which quadrant of the frame shows at each place
        bool swapsSides;
    };
    // Each case changes at most one property. For the quarter turn clockwise, the list {2, 0, 3,
    // 1} says that the frame's bottom left ends up at the top left and its top left at the top
    // right.
    const Case cases[] = {
        {"as it is", QVideoFrame::Rotation0, false, false, {0, 1, 2, 3}, false},
        {"mirrored", QVideoFrame::Rotation0, true, false, {1, 0, 3, 2}, false},
        {"bottom up", QVideoFrame::Rotation0, false, true, {2, 3, 0, 1}, false},
        {"turned a quarter clockwise", QVideoFrame::Rotation90, false, false, {2, 0, 3, 1}, true},
        {"turned half", QVideoFrame::Rotation180, false, false, {3, 2, 1, 0}, false},
        {"turned three quarters", QVideoFrame::Rotation270, false, false, {1, 3, 0, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sides differ, so a quarter turn that forgot to swap them would show up in the size:
        // 40 x 24 must become 24 x 40.
        const QSize size(40, 24);
        QVideoFrame frame = quadrantFrame(Format::Format_YUV420P, size, Format::ColorSpace_BT601,
                                          Format::ColorRange_Video);
        // The scan-line direction belongs to the frame's format, so a second frame is made with
        // the changed format. The planes are copied byte for byte without reversing the rows; read
        // bottom up, the same data must then show its lower half on top.
        if (c.bottomUp) {
            Format format = frame.surfaceFormat();
            format.setScanLineDirection(Format::BottomToTop);
            QVideoFrame flipped(format);
            ASSERT_TRUE(frame.map(QVideoFrame::ReadOnly));
            ASSERT_TRUE(flipped.map(QVideoFrame::WriteOnly));
            for (int plane = 0; plane < 3; ++plane)
                std::copy_n(frame.bits(plane), frame.mappedBytes(plane), flipped.bits(plane));
            frame.unmap();
            flipped.unmap();
            frame = flipped;
        }
        // Set on the frame after the possible replacement above, because values put on the earlier
        // frame would be lost with it.
        frame.setRotationAngle(c.rotation);
        frame.setMirrored(c.mirrored);
        const QImage image = imageOfVideoFrame(frame);
        EXPECT_EQ(image.size(), c.swapsSides ? size.transposed() : size);
        const std::array<QRgb, 4> colours = quadrantColours(image);
        for (size_t i = 0; i < 4; ++i)
            expectNear(colours[i], expected(quadrants[size_t(c.from[i])], 0.299, 0.114, false),
                       "quadrant");
    }
}

TEST(VideoFrameImage, OtherFormatsAsQtConvertsThemAndInvalidFramesAsNothing) {
    QVideoFrame frame(Format(QSize(8, 6), Format::Format_BGRX8888));
    ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly));
    for (int row = 0; row < 6; ++row) {
        std::uint8_t* line = frame.bits(0) + row * frame.bytesPerLine(0);
        for (int x = 0; x < 8; ++x) {
            // The three colour bytes all differ, so a conversion that swapped red and blue would
            // give (30, 140, 220) and fail.
            line[4 * x] = 30;       // blue
            line[4 * x + 1] = 140;  // green
            line[4 * x + 2] = 220;  // red
            line[4 * x + 3] = 255;
        }
    }
    frame.unmap();
    const QImage image = imageOfVideoFrame(frame);
    ASSERT_EQ(image.size(), QSize(8, 6));
    expectNear(image.pixel(3, 3), qRgb(220, 140, 30), "BGRX");

    // A default-constructed frame is invalid and holds no data. The answer must be a null image,
    // which callers can test for.
    EXPECT_TRUE(imageOfVideoFrame(QVideoFrame()).isNull());
}

}  // namespace
}  // namespace vorla::internal
