#include "model/FilterSettings.h"

#include "model/Settings.h"

namespace vorla {

FilterSortType filterSortTypeFromRawValue(long long rawValue) {
    switch (rawValue) {
        case 0:
            return FilterSortType::byName;
        case 2:
            return FilterSortType::byDateIncreasing;
        default:
            return FilterSortType::byDateDecreasing;
    }
}

namespace FilterSettings {

// The row keeps the raw index rather than a checked one, so that the mapping
// here (not a range check) decides what an unknown index means.
FilterSortType filterSortType() {
    return filterSortTypeFromRawValue(Settings::filterSortType.value());
}
void setFilterSortType(FilterSortType type) {
    Settings::filterSortType.store(static_cast<long long>(type));
}

bool usePrefixSort() {
    return Settings::usePrefixSort.value();
}
void setUsePrefixSort(bool use) {
    Settings::usePrefixSort.store(use);
}

long long selectionIconSizeStep() {
    return Settings::selectionIconSizeStep.value();
}
void setSelectionIconSizeStep(long long step) {
    Settings::selectionIconSizeStep.store(step);
}

}  // namespace FilterSettings
}  // namespace vorla
