#pragma once
// The collection filter's application-wide values, each read once from its
// row of model/Settings.h; the setters write the key and the value together
// (the settings screen and the filter change them). Safe from any thread.
// - filterSortType: the order of the filter lists. The store keeps the raw
//   segment index; stored 0 and 2 stand for themselves, every other value
//   and absence for byDateDecreasing.
// - usePrefixSort: names sort by a leading date prefix first; false when absent.
// - selectionIconSizeStep: 0 small, 1 medium (absent), 2 large rows; taken
//   as stored, without a range check.

namespace vorla {

enum class FilterSortType : long long { byName = 0, byDateDecreasing = 1, byDateIncreasing = 2 };

// The order a raw index stands for: byName for 0, byDateIncreasing for 2,
// byDateDecreasing for everything else.
FilterSortType filterSortTypeFromRawValue(long long rawValue);

namespace FilterSettings {

FilterSortType filterSortType();
void setFilterSortType(FilterSortType type);
bool usePrefixSort();
void setUsePrefixSort(bool use);
long long selectionIconSizeStep();
void setSelectionIconSizeStep(long long step);

}  // namespace FilterSettings
}  // namespace vorla
