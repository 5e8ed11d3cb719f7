#include "features/MobileNetFeatures.h"

// Stand-in until the classifier runner exists: without a network every
// feature step fails, so images keep invalid vectors and are tried again by a
// later feature pass instead of being stored with made-up values.

namespace vorla {

bool MobileNetFeatures::computeFeatures(const QImage&, std::vector<float>&, int, int) {
    return false;
}

std::optional<std::vector<float>> MobileNetFeatures::loadFloatArray(const QString&, int) {
    return std::nullopt;
}

void MobileNetFeatures::loadPrincipalComponentResources() {}

int MobileNetFeatures::mobileNetCallCount() {
    return 0;
}

double MobileNetFeatures::mobileNetTime() {
    return 0.0;
}

double MobileNetFeatures::pcaTime() {
    return 0.0;
}

}  // namespace vorla
