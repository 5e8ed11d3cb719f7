// The helpers every small-image request shares: the square target, the
// aspect-fill resize, the result handler, the drawing contexts and the shared
// request options.

#include "model/ImageCacheShared.h"
#include "model/MapViewSettings.h"
#include "platform/photos/PHAsset.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorla {
namespace {

PHAsset assetOfSize(qint64 width, qint64 height) {
    auto data = std::make_shared<PHAssetData>();
    data->localIdentifier = QStringLiteral("sized");
    data->pixelWidth = width;
    data->pixelHeight = height;
    return PHAsset(data);
}

// Column x of the image has red x and blue 255 - x; row y has green y.
QImage gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / (width - 1), y * 255 / (height - 1), 0));
    return image;
}

TEST(ImageCacheShared, OptionsStartWithTheCachesValues) {
    // The tiny-image request may run before any cache exists: it must be
    // synchronous and exact from the start.
    const PHImageRequestOptions options = ImageCacheShared::sharedRequestOptions();
    EXPECT_EQ(options.resizeMode, PHImageRequestOptionsResizeMode::exact);
    EXPECT_EQ(options.deliveryMode, PHImageRequestOptionsDeliveryMode::highQualityFormat);
    EXPECT_TRUE(options.synchronous);
    EXPECT_TRUE(options.networkAccessAllowed);
}

TEST(ImageCacheShared, SquareTargetSides) {
    struct Row {
        qint64 width, height;
        double shortSide;
        int expected;
    };
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const Row row :
         {Row{4000, 3000, 80, 107}, Row{3000, 4000, 80, 107}, Row{400, 100, 10, 40},
          Row{100, 100, 10, 10}, Row{3, 2, 5, 8}, Row{0, 100, 80, 80}, Row{400, 0, 80, 80},
          Row{0, 0, 10, 10}, Row{4000, 3000, nan, 1}, Row{4000, 3000, -40, 1},
          Row{4000, 3000, inf, 1000000}, Row{1, 1000000000, 80, 1000000}}) {
        SCOPED_TRACE(testing::Message()
                     << row.width << " x " << row.height << " at " << row.shortSide);
        EXPECT_EQ(
            ImageCacheShared::squareTargetSide(assetOfSize(row.width, row.height), row.shortSide),
            row.expected);
    }
}

TEST(ImageCacheShared, FillResizeCentresAndCutsEqually) {
    MapViewSettings::applyDrawingScaleLimits();  // scale 2, as after the first map view
    // 107 x 80 pixels at scale 2 are 53.5 x 40 points: drawn 53.5 wide from
    // -6.75, so 13.5 source pixels go on each side.
    QImage wide = gradient(107, 80);
    wide.setDevicePixelRatio(2);
    const QImage filled = resizeImageToFill(QSizeF(40, 40), wide);
    ASSERT_EQ(filled.size(), QSize(80, 80));
    EXPECT_EQ(filled.devicePixelRatio(), 2);
    EXPECT_EQ(filled.deviceIndependentSize(), QSizeF(40, 40));
    // Source column of result column x: 13.5 + x + 0.5 - 0.5.
    auto sourceRed = [](double column) { return column * 255 / 106; };
    EXPECT_NEAR(qRed(filled.pixel(0, 40)), sourceRed(14), 4);
    EXPECT_NEAR(qRed(filled.pixel(79, 40)), sourceRed(92.5), 4);
    EXPECT_NEAR(qGreen(filled.pixel(40, 0)), 0, 4);  // no vertical cut
    EXPECT_NEAR(qGreen(filled.pixel(40, 79)), 255, 4);

    // A tall picture loses equal parts at top and bottom.
    QImage tall = gradient(40, 120);
    const QImage cut = resizeImageToFill(QSizeF(40, 40), tall);
    ASSERT_EQ(cut.deviceIndependentSize(), QSizeF(40, 40));
    const int top = qGreen(cut.pixel(40, 0));
    const int bottom = qGreen(cut.pixel(40, 79));
    EXPECT_NEAR(top, 255 - bottom, 3);
    EXPECT_NEAR(top, 85, 6);  // a third of the height goes above
    EXPECT_TRUE(resizeImageToFill(QSizeF(40, 40), QImage()).isNull());
    EXPECT_TRUE(resizeImageToFill(QSizeF(0, 40), tall).isNull());
}

TEST(ImageCacheShared, HandlerRebuildsAtTheScreenScaleAndFillsTheTarget) {
    MapViewSettings::applyDrawingScaleLimits();
    ImageCacheShared::setScreenScale(2);
    std::optional<QImage> result;
    ImageCacheShared::imageRequestHandler(QImage(), {{QStringLiteral("PHImageErrorKey"), "x"}},
                                          result, QSizeF(40, 40));
    EXPECT_FALSE(result);

    // Already 40 x 40 points at scale 2: the delivered pixels, unchanged.
    const QImage exact = gradient(80, 80);
    ImageCacheShared::imageRequestHandler(exact, {}, result, QSizeF(40, 40));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->devicePixelRatio(), 2);
    EXPECT_EQ(result->size(), QSize(80, 80));
    QImage pixels = *result;
    pixels.setDevicePixelRatio(1);
    EXPECT_EQ(pixels, exact);

    // 107 x 80 pixels: cut to the 40 x 40 point target.
    result.reset();
    ImageCacheShared::imageRequestHandler(gradient(107, 80), {}, result, QSizeF(40, 40));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->deviceIndependentSize(), QSizeF(40, 40));
    EXPECT_NEAR(qRed(result->pixel(0, 40)), 14 * 255 / 106, 4);
}

TEST(ImageCacheShared, ContextsFollowTheOpacityRule) {
    const QImage opaque = makeImageContext(QSizeF(10.25, 3), true, 2);
    ASSERT_FALSE(opaque.isNull());
    EXPECT_EQ(opaque.size(), QSize(21, 6));
    EXPECT_EQ(opaque.format(), QImage::Format_RGB32);
    EXPECT_EQ(opaque.pixel(0, 0), qRgb(0, 0, 0));
    const QImage clear = makeImageContext(QSizeF(40, 40), false, 2);
    EXPECT_EQ(clear.size(), QSize(80, 80));
    EXPECT_EQ(clear.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(qAlpha(clear.pixel(5, 5)), 0);
    EXPECT_TRUE(makeImageContext(QSizeF(0, 10), true, 2).isNull());
    EXPECT_TRUE(makeImageContext(QSizeF(10, 10), true, 0).isNull());
    EXPECT_TRUE(makeImageContext(QSizeF(1e300, 10), true, 2).isNull());
}

}  // namespace
}  // namespace vorla
