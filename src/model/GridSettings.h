#pragma once
// The thumbnail grid's application-wide values. Safe from any thread.
// - distanceUnitType: the distance labels of the grid cells, 0 metric
//   (absent or outside 0 to 2), 1 imperial, 2 none; read once from its row of
//   model/Settings.h; the setter writes the key and the value together.
// - similarityParametersChanged: not stored, false at start. The settings
//   screen sets it when the feature weight changes; a grid showing similar
//   images then runs its search again when it comes on screen, and the search
//   clears it.

namespace vorla::GridSettings {

inline constexpr long long metricDistances = 0;
inline constexpr long long imperialDistances = 1;
inline constexpr long long noDistances = 2;

long long distanceUnitType();
void setDistanceUnitType(long long type);

bool similarityParametersChanged();
void setSimilarityParametersChanged(bool changed);

}  // namespace vorla::GridSettings
