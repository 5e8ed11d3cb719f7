#pragma once
// The ranking of plain candidate records by their distance to a set of query
// records. The records point into caller-owned feature vectors, which must not
// change during the call. Any thread.

#include <cstdint>

namespace vorla {

struct SimilarityPlace {
    // Index of the candidate before ranking.
    int32_t id;
    const float* features;
    // Number of values compared; the reference vectors must hold at least as many.
    int32_t featuresLen;
    // Output: the candidate's distance to the nearest reference.
    float distance;
};

struct SimilarityReference {
    const float* features;
    int32_t featuresLen;
};

// Fills every candidate's distance with the smallest over the references of
// sum over the first firstDims values of ((q - c) x weight)^2 plus sum over the
// rest of (q - c)^2, in single precision, and sorts the candidates ascending by it
// (equal distances keep their order). A NaN distance counts as infinite.
// With expandCount e > 0 the ranked candidates 1 .. e also act as references for
// every distance, and the candidates from position e + 1 on are sorted again.
// Nothing happens when either count is 0 or less.
void sortBySimilarity(SimilarityPlace* places, int placeCount,
                      const SimilarityReference* references, int referenceCount, int firstDims,
                      int expandCount, float weight);

}  // namespace vorla
