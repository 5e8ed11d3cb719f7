#pragma once
// Computes the feature vector of an image (layout in FeatureVector.h): the
// hand-crafted descriptor of a 64 x 64 redraw, the classifier step on the
// image as given, and the mean colour of a small thumbnail.
//
// One instance for the whole run. Threads: the computation with an `error`
// argument may run on several threads at once when the classifier step may
// (MobileNetFeatures::computeFeatures may); the one that keeps lastError runs
// on one thread at a time, which also reads lastError after it.

#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vorla {

class FeatureGenerator {
  public:
    // Fills features[start] .. features[start + 63] and returns true, or
    // returns false and leaves them alone; MobileNetFeatures::computeFeatures
    // unless a test gives another.
    using ClassifierStep =
        std::function<bool(const QImage& image, std::vector<float>& features, int start, int end)>;

    FeatureGenerator();
    explicit FeatureGenerator(ClassifierStep classifierStep);

    // image: the photo (upright); meanColorImage: a small thumbnail of it.
    // The featureVectorLength values, or none with the reason in lastError.
    std::optional<std::vector<float>> computeFeatureVector(const QImage& image,
                                                           const QImage& meanColorImage);
    // The same without lastError: `error` gets the reason of a failure.
    std::optional<std::vector<float>> computeFeatureVector(const QImage& image,
                                                           const QImage& meanColorImage,
                                                           QString& error) const;

    // Empty after a successful computation; else the last failure's message.
    const QString& lastError() const { return lastError_; }

  private:
    ClassifierStep classifierStep_;
    QString lastError_;
};

}  // namespace vorla
