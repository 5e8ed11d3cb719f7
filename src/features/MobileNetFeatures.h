#pragma once
// The classifier part of the feature vector: the MobileNetV2 network's
// 1280-value global average pool, normalised to length 1, centred with the
// negated mean, projected onto 64 principal components and scaled to a
// Euclidean length of 200.
//
// The type has no instances; its state exists once for the whole program.
// Threads: computeFeatures may run on several threads at once. Each step
// takes a network of its own (with its request, result and output buffer)
// from a pool and gives it back; the pool makes a network when every one is
// held, so there are as many as steps ran at once, kept until
// releaseNetworks.
// An injected model (useModel) is one network: its steps take turns. The
// pool and the counters are guarded by one lock inside. The first step loads
// the two principal-component buffers under a lock of their own (steps that
// arrive meanwhile wait for it); they are only read after that. useModel and
// resetState run while no step does.

#include <QImage>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace vorla {

class MLModel;

class MobileNetFeatures {
  public:
    MobileNetFeatures() = delete;

    // Adds the 64 projected values to features[start] .. features[start + 63]
    // (the caller passes that slice zeroed, so it ends up holding them) and
    // returns true. Returns false and leaves `features` untouched when the
    // classifier is absent, end - start < 64, the slice does not fit in
    // `features`, the image is unusable or the network gives no usable output.
    static bool computeFeatures(const QImage& image, std::vector<float>& features, int start,
                                int end);

    // The resource `name` + ".json" decoded as a JSON array of numbers, when it
    // exists, reads, decodes and holds exactly `expectedCount` numbers; else none.
    static std::optional<std::vector<float>> loadFloatArray(const QString& name, int expectedCount);

    // Loads "negativeMeanMobile" (1280 values) and "pcaMobile" (64 x 1280,
    // row-major) now, as the first step otherwise does; each replaces its
    // zero buffer only when it loads. Runs while no step does.
    static void loadPrincipalComponentResources();

    // Destroys the pool's networks (about 20 MB each), which then go back to
    // the system at once; the next step makes one again. Called when a
    // feature pass has ended; runs while no step does.
    static void releaseNetworks();
    // The networks that exist, in the pool or held by a step.
    static std::size_t networkCount();

    // Successful feature steps so far, and the seconds spent in the network
    // step and in the projection over them.
    static int mobileNetCallCount();
    static double mobileNetTime();
    static double pcaTime();

    // Test seams. useModel replaces the network that the first step would load
    // from the resource "MobileNet" (none: the classifier is absent);
    // resetState puts the buffers, counters and network back as at start.
    static void useModel(std::shared_ptr<MLModel> model);
    static void resetState();
};

}  // namespace vorla
