/*
 * Checks the size arithmetic that decides how large a picture is decoded and drawn, and the
 * function that then scales it. The sizes are plain numbers worked out from the ratios, and no
 * file is read. Fitting keeps the picture inside the target, filling covers it, and the cover size
 * is the smallest one that covers a wanted size without going beyond the source.
 */
#include "platform/media/ImageScaling.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

// One row of the table: the inputs of the call in order, then the size it must give.
struct ScaleCase {
    QSize source;
    QSize target;
    ScaleFit fit;
    bool upscale;
    QSize expected;
};

TEST(ImageScaling, ScaledSizeForTargetTable) {
    // The side that decides lands on the target and the other is rounded: filling 80 x 80 from
    // 4000 x 3000 gives 80 x 4/3 = 106.7, so 107. An empty source or target gives an empty size.
    const ScaleCase cases[] = {
        {{4000, 3000}, {128, 128}, ScaleFit::fit, false, {128, 96}},
        {{3000, 4000}, {128, 128}, ScaleFit::fit, false, {96, 128}},
        {{4000, 3000}, {107, 107}, ScaleFit::fit, true, {107, 80}},
        {{4000, 3000}, {80, 80}, ScaleFit::fill, true, {107, 80}},
        {{4000, 3000}, {203, 203}, ScaleFit::fill, true, {271, 203}},
        {{4000, 1000}, {40, 40}, ScaleFit::fit, true, {40, 10}},
        // Without upscaling a small image keeps its size; with it, it grows.
        {{64, 48}, {128, 128}, ScaleFit::fit, false, {64, 48}},
        {{64, 48}, {128, 128}, ScaleFit::fit, true, {128, 96}},
        // A very thin image never collapses to zero pixels.
        {{10000, 1}, {100, 100}, ScaleFit::fit, false, {100, 1}},
        // Awkward ratios still put the deciding side exactly on the target.
        {{4032, 3024}, {2880, 2160}, ScaleFit::fit, false, {2880, 2160}},
        {{3, 7}, {999, 999}, ScaleFit::fit, true, {428, 999}},
        {{0, 10}, {100, 100}, ScaleFit::fit, true, {}},
        {{10, 10}, {0, 100}, ScaleFit::fit, true, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scaledSizeForTarget(c.source, c.target, c.fit, c.upscale), c.expected)
            << c.source.width() << "x" << c.source.height() << " -> " << c.target.width() << "x"
            << c.target.height();
    }
}

TEST(ImageScaling, CoverSizeNeverExceedsSourceAndCoversWanted) {
    EXPECT_EQ(coverSize({4000, 3000}, {128, 96}), QSize(128, 96));
    // The height decides: 128 x 4/3 = 170.7 becomes 171.
    EXPECT_EQ(coverSize({4000, 3000}, {128, 128}), QSize(171, 128));
    EXPECT_EQ(coverSize({100, 50}, {400, 400}), QSize(100, 50));
    EXPECT_EQ(coverSize({100, 50}, {}), QSize(100, 50));
    EXPECT_TRUE(coverSize({}, {10, 10}).isEmpty());
}

TEST(ImageScaling, ScaleImageKeepsAnImageOfTheRightSize) {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    // An equal cache key means the same pixel data was handed back without a copy.
    EXPECT_EQ(scaleImage(image, {40, 20}, true).cacheKey(), image.cacheKey());
    EXPECT_EQ(scaleImage(image, {10, 5}, true).size(), QSize(10, 5));
    EXPECT_EQ(scaleImage(image, {10, 5}, false).size(), QSize(10, 5));
}

}  // namespace
}  // namespace vorla
