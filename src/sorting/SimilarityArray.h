#pragma once
// The input of one similar-image ranking, filled by the caller: the candidates,
// which the ranking reorders in place (nearest first), and the query records.

#include "sorting/MapPlace.h"

#include <memory>
#include <vector>

namespace vorla {

class SimilarityArray {
  public:
    std::vector<std::shared_ptr<MapPlace>> places;
    std::vector<std::shared_ptr<MapPlace>> references;
    // The weight of the first 50 values (the hand-crafted descriptor) in the distance.
    float firstDimensionsWeight = 1.0f;
};

}  // namespace vorla
