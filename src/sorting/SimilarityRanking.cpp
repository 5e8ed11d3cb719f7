#include "sorting/SimilarityRanking.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorla {

namespace {

float distanceTo(const float* q, const SimilarityPlace& candidate, int firstDims, float weight) {
    const float* c = candidate.features;
    const int len = candidate.featuresLen;
    // A slice shorter than the weighted part ends inside it; nothing reads past it.
    const int weighted = std::clamp(firstDims, 0, std::max(len, 0));
    float sum = 0.0f;
    for (int k = 0; k < weighted; ++k) {
        const float d = (q[k] - c[k]) * weight;
        sum += d * d;
    }
    for (int k = weighted; k < len; ++k) {
        const float d = q[k] - c[k];
        sum += d * d;
    }
    // A NaN would break the ordering the sort relies on.
    return std::isnan(sum) ? std::numeric_limits<float>::infinity() : sum;
}

void lowerDistances(SimilarityPlace* places, int count, const float* q, int firstDims,
                    float weight) {
    for (int i = 0; i < count; ++i)
        places[i].distance =
            std::min(places[i].distance, distanceTo(q, places[i], firstDims, weight));
}

void sortByDistance(SimilarityPlace* first, SimilarityPlace* last) {
    std::sort(first, last, [](const SimilarityPlace& a, const SimilarityPlace& b) {
        return compareDistance(a, b) < 0;
    });
}

}  // namespace

int compareDistance(const SimilarityPlace& a, const SimilarityPlace& b) {
    if (a.distance > b.distance)
        return 1;
    if (a.distance < b.distance)
        return -1;
    return 0;
}

void sortBySimilarity(SimilarityPlace* places, int placeCount,
                      const SimilarityReference* references, int referenceCount, int firstDims,
                      int expandCount, float weight) {
    if (placeCount <= 0 || referenceCount <= 0)
        return;
    for (int i = 0; i < placeCount; ++i)
        places[i].distance = distanceTo(references[0].features, places[i], firstDims, weight);
    for (int r = 1; r < referenceCount; ++r)
        lowerDistances(places, placeCount, references[r].features, firstDims, weight);
    sortByDistance(places, places + placeCount);

    const int expand = std::max(expandCount, 0);
    const int kept = expand < placeCount ? expand + 1 : placeCount;
    if (kept <= 1)
        return;
    for (int i = 1; i < kept; ++i)
        lowerDistances(places, placeCount, places[i].features, firstDims, weight);
    sortByDistance(places + kept, places + placeCount);
}

}  // namespace vorla
