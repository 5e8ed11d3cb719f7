#pragma once
// The mean colour part of the feature vector: the mean of a 5 x 5 rendering of
// the image in which every pixel counts by its saturation, so a few coloured
// pixels outweigh a grey background. Safe to call from any thread.

#include <QImage>

#include <array>

namespace vorla::MeanColorFeatureGenerator {

// Red, green and blue in 0..1; (0, 0, 0) for an image that cannot be drawn.
std::array<float, 3> meanColor(const QImage& image);

}  // namespace vorla::MeanColorFeatureGenerator
