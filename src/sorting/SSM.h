#pragma once
// The map sorter: permutes the cells of a Map so that cells with similar feature
// vectors become neighbours on the torus. One instance lives for the whole run.
// `sort` runs on the calling thread; one sort at a time per instance, and nothing
// may change the cells' feature vectors or the grid while it runs.

#include "sorting/Map.h"
#include "sorting/SortRun.h"

#include <string>
#include <vector>

namespace vorla {

class SSM {
  public:
    // The layout of a feature vector: the hand-crafted descriptor first, then the
    // classifier values, then the mean colour.
    static constexpr int descriptorLength = 50;
    static constexpr int classifierLength = 64;
    static constexpr int featureVectorLength = 117;

    // The name of the variant that ran last ("SSM1" to "SSM4"), "unknown" before.
    std::string version = "unknown";

    // How many threads a sort may use, at least 1; set once before the first sort.
    // The arrangement does not depend on it.
    int threadCount = 1;

    // When set, the swap variants append a report of each pass of every sort here
    // (diagnostics; the caller owns the list and reads it between sorts).
    std::vector<SwapStageReport>* stageReports = nullptr;

    // featureType picks the slice compared (0 descriptor, 1 classifier values,
    // 2 both, 3 the whole vector), ssmVersion the variant (1 to 4; 0 runs 4);
    // weight scales the descriptor values when featureType is 2 (a weight that is
    // not finite counts as 1). Out-of-range settings take their defaults (2 and 0).
    // Rearranges the same cell objects in place and returns true; returns false and
    // changes nothing when the map has no cells, rows of unequal length or a
    // missing cell.
    bool sort(Map& map, bool wrap, int featureType, int ssmVersion, float weight);
};

}  // namespace vorla
