/*
 * Averages an image's colour on a tiny redrawn copy, in 64-bit integer sums of channel times
 * weight. An image that yields no bytes gives black.
 */
#include "features/MeanColorFeatureGenerator.h"

#include "features/ImageDrawing.h"

#include <cstdint>
#include <cstdlib>

namespace vorla::MeanColorFeatureGenerator {

namespace {

constexpr int meanColorImageSize = 5;

}  // namespace

std::array<float, 3> meanColor(const QImage& image) {
    const auto bytes =
        argbPremultipliedBytes(redrawImage(image, meanColorImageSize, meanColorImageSize));
    if (!bytes)
        return {0.0f, 0.0f, 0.0f};

    std::int64_t sums[3] = {0, 0, 0};
    std::int64_t weightSum = 0;
    for (std::size_t p = 0; p + 3 < bytes->size(); p += 4) {
        const int rgb[3] = {(*bytes)[p + 1], (*bytes)[p + 2], (*bytes)[p + 3]};
        // The weight is the channels' total distance from their mean, plus 1. For (200, 100, 0)
        // the mean is 100 and the weight 201; a grey pixel weighs 1, so an all-grey image still
        // has a nonzero divisor.
        const int m = (rgb[0] + rgb[1] + rgb[2]) / 3;
        const int w = std::abs(rgb[0] - m) + std::abs(rgb[1] - m) + std::abs(rgb[2] - m) + 1;
        for (int i = 0; i < 3; ++i)
            sums[i] += static_cast<std::int64_t>(rgb[i]) * w;
        weightSum += w;
    }
    std::array<float, 3> color{};
    for (int i = 0; i < 3; ++i) {
        // The integer division drops the fraction first: 401 / 2 gives 200, then 200 / 255.
        color[i] = static_cast<float>(static_cast<double>(sums[i] / weightSum) / 255.0);
    }
    return color;
}

}  // namespace vorla::MeanColorFeatureGenerator
