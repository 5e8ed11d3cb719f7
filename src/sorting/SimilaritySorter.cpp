#include "sorting/SimilaritySorter.h"

#include "sorting/SSM.h"
#include "sorting/SimilarityRanking.h"

#include <span>

namespace vorla {

void SimilaritySorter::sort(SimilarityArray& array, int expandCount) {
    if (array.places.empty() || array.references.empty())
        return;
    // Every computed vector has this length. Taking the length from a candidate
    // would let one without a vector (a new record) make every comparison empty.
    const size_t length = SSM::featureVectorLength;

    // Records with a shorter vector (one never computed, say) would be read past
    // their end.
    std::vector<SimilarityReference> references;
    references.reserve(array.references.size());
    for (const auto& reference : array.references) {
        const std::span<const float> features = reference->features();
        if (features.size() >= length)
            references.push_back({features.data(), static_cast<int32_t>(features.size())});
    }
    if (references.empty())
        return;

    std::vector<SimilarityPlace> places;
    places.reserve(array.places.size());
    std::vector<int32_t> leftOut;
    for (size_t i = 0; i < array.places.size(); ++i) {
        const std::span<const float> features = array.places[i]->features();
        if (features.size() >= length)
            places.push_back(
                {static_cast<int32_t>(i), features.data(), static_cast<int32_t>(length), 0.0f});
        else
            leftOut.push_back(static_cast<int32_t>(i));
    }

    sortBySimilarity(places.data(), static_cast<int>(places.size()), references.data(),
                     static_cast<int>(references.size()), SSM::descriptorLength, expandCount,
                     array.firstDimensionsWeight);

    // Each old entry goes to exactly one new place, so it can be moved.
    std::vector<std::shared_ptr<MapPlace>> ordered;
    ordered.reserve(array.places.size());
    for (const SimilarityPlace& place : places)
        ordered.push_back(std::move(array.places[place.id]));
    for (const int32_t i : leftOut)
        ordered.push_back(std::move(array.places[i]));
    array.places = std::move(ordered);
}

}  // namespace vorla
