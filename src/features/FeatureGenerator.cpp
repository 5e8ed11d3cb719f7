/*
 * Builds the feature vector in three stages, each with its own range: descriptor bytes, classifier
 * features, mean colour. A failed redraw, descriptor or classifier step sets a message and returns
 * no vector, so a partly filled one never reaches the caller. The overload without an error
 * argument wraps the const one and keeps the message in lastError_.
 */
#include "features/FeatureGenerator.h"

#include "features/Descriptor.h"
#include "features/FeatureVector.h"
#include "features/ImageDrawing.h"
#include "features/MeanColorFeatureGenerator.h"
#include "features/MobileNetFeatures.h"

#include <array>
#include <cstdint>
#include <utility>

namespace vorla {

FeatureGenerator::FeatureGenerator() : FeatureGenerator(&MobileNetFeatures::computeFeatures) {}

FeatureGenerator::FeatureGenerator(ClassifierStep classifierStep)
    : classifierStep_(std::move(classifierStep)) {}

std::optional<std::vector<float>> FeatureGenerator::computeFeatureVector(
    const QImage& image, const QImage& meanColorImage) {
    // The const overload writes its error argument only on failure, so an old message has to be
    // cleared here.
    lastError_.clear();
    return computeFeatureVector(image, meanColorImage, lastError_);
}

std::optional<std::vector<float>> FeatureGenerator::computeFeatureVector(
    const QImage& image, const QImage& meanColorImage, QString& error) const {
    std::vector<float> features(featureVectorLength, 0.0f);

    const QImage redrawn = redrawImage(image, descriptorImageSize, descriptorImageSize);
    if (redrawn.isNull()) {
        error = QStringLiteral("Cannot resize ZT image");
        return std::nullopt;
    }
    // Without its pixels the descriptor would describe zero bytes, a black
    // image, and the photo would be stored as valid in the wrong place.
    const auto pixels = argbPremultipliedBytes(redrawn);
    if (!pixels) {
        error = QStringLiteral("Cannot get CGImage");
        return std::nullopt;
    }
    std::array<std::int8_t, descriptorLength> descriptor{};
    if (computeDescriptor(pixels->data(), redrawn.width(), redrawn.height(), descriptor.data(),
                          descriptorLength) == 0) {
        error = QStringLiteral("Cannot calculate ZT features");
        return std::nullopt;
    }
    // Each signed byte becomes a float of the same value, without rescaling.
    for (int i = 0; i < descriptorLength; ++i)
        features[i] = descriptor[i];

    // The classifier scales the photo itself, so it gets the image as given.
    if (!classifierStep_ ||
        !classifierStep_(image, features, descriptorLength, static_cast<int>(features.size()))) {
        // An empty std::function ends here too, since calling it would throw
        // std::bad_function_call.
        error = QStringLiteral("Cannot calculate NeuralNet features");
        return std::nullopt;
    }

    // Written after the classifier step, which is given the whole vector, so these last three
    // places hold the colour whatever the step left there.
    const std::array<float, 3> color = MeanColorFeatureGenerator::meanColor(meanColorImage);
    for (int i = 0; i < 3; ++i)
        features[meanColorFeatureIndex + i] = color[i];
    return features;
}

}  // namespace vorla
