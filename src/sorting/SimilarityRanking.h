#pragma once
// The ranking of plain candidate records by their distance to a set of query
// records. The records point into caller-owned feature vectors, which must not
// change during the call. Any thread.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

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

// For a caller that shows only the nearest few: the distances of
// sortBySimilarity without expansion, each candidate's to the nearest
// reference, with the places left where they are. Each distance depends on its
// own candidate only, so a caller may hand over the candidates a few at a time
// (each group as soon as it has their vectors) and gets the same distances.
// Nothing happens when either count is 0 or less.
void similarityDistances(SimilarityPlace* places, int placeCount,
                         const SimilarityReference* references, int referenceCount, int firstDims,
                         float weight);

// The `count` nearest of the candidates offered to it, in sortBySimilarity's
// order without expansion: nearest first, equal distances by the smaller
// place number (the order of the places when each gets its index as its
// number). The distances are those of similarityDistances (never NaN or
// negative). It keeps no more than `count` entries however many are offered:
// for a caller that shows the first few of many.
class NearestPlaces {
  public:
    explicit NearestPlaces(std::size_t count) : count_(count) { kept_.reserve(count); }

    void offer(float distance, std::uint32_t place) {
        if (count_ == 0)
            return;
        const std::uint64_t key =
            (std::uint64_t{std::bit_cast<std::uint32_t>(distance)} << 32) | place;
        if (kept_.size() < count_) {
            kept_.push_back(key);
            std::push_heap(kept_.begin(), kept_.end());
        } else if (key < kept_.front()) {
            // The farthest kept goes.
            std::pop_heap(kept_.begin(), kept_.end());
            kept_.back() = key;
            std::push_heap(kept_.begin(), kept_.end());
        }
    }

    // The places kept, nearest first.
    std::vector<std::uint32_t> inOrder() const;

  private:
    std::size_t count_;
    // A distance's bits over its place's number: no two keys alike, and their
    // order is the order above. A heap with the farthest on top.
    std::vector<std::uint64_t> kept_;
};

}  // namespace vorla
