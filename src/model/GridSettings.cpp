/*
 * Forwards the distance unit to its settings row without a range check here, and keeps the
 * similarity flag in memory only.
 */
#include "model/GridSettings.h"

#include "model/Settings.h"

#include <atomic>

namespace vorla::GridSettings {

namespace {
// Atomic, so threads can set and read it without a lock.
std::atomic<bool> similarityChanged{false};
}

long long distanceUnitType() {
    return Settings::distanceUnitType.value();
}
void setDistanceUnitType(long long type) {
    Settings::distanceUnitType.store(type);
}

bool similarityParametersChanged() {
    return similarityChanged.load();
}
void setSimilarityParametersChanged(bool changed) {
    similarityChanged.store(changed);
}

}  // namespace vorla::GridSettings
