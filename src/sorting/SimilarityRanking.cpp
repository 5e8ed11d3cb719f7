#include "sorting/SimilarityRanking.h"

#include "sorting/Prefetch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace vorla {

namespace {

// The distance of one candidate to the query q: over the first `weighted` values the
// sum of ((q - c) x weight)^2, then of (q - c)^2, value after value in single
// precision. A NaN would break the ordering the sort relies on.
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
    return std::isnan(sum) ? std::numeric_limits<float>::infinity() : sum;
}

constexpr int kBlock = 8;

#if defined(__SSE2__)

// distanceTo for kBlock candidates of one length at once, four candidates to a
// vector: four values of four candidates are loaded and transposed, so that each
// lane adds its own candidate's terms, value after value in the order of
// distanceTo, and the distances are the same to the bit. The candidates' sums are
// independent, so they run side by side instead of waiting on one another. A value
// outside the weighted part is multiplied by 1, which changes nothing.
void blockDistances(const float* q, const SimilarityPlace* block, int len, int firstDims,
                    float weight, float* out) {
    const int weighted = std::clamp(firstDims, 0, std::max(len, 0));
    const float* c[kBlock];
    for (int b = 0; b < kBlock; ++b)
        c[b] = block[b].features;
    __m128 low = _mm_setzero_ps();
    __m128 high = _mm_setzero_ps();
    const __m128 weightVector = _mm_set1_ps(weight);
    const __m128 one = _mm_set1_ps(1.0f);
    auto add = [](__m128 sum, __m128 query, __m128 values, __m128 scale) {
        const __m128 d = _mm_mul_ps(_mm_sub_ps(query, values), scale);
        return _mm_add_ps(sum, _mm_mul_ps(d, d));
    };
    int k = 0;
    for (; k + 4 <= len; k += 4) {
        __m128 a0 = _mm_loadu_ps(c[0] + k), a1 = _mm_loadu_ps(c[1] + k);
        __m128 a2 = _mm_loadu_ps(c[2] + k), a3 = _mm_loadu_ps(c[3] + k);
        __m128 b0 = _mm_loadu_ps(c[4] + k), b1 = _mm_loadu_ps(c[5] + k);
        __m128 b2 = _mm_loadu_ps(c[6] + k), b3 = _mm_loadu_ps(c[7] + k);
        _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
        _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
        const __m128 a[4] = {a0, a1, a2, a3};
        const __m128 b[4] = {b0, b1, b2, b3};
        for (int i = 0; i < 4; ++i) {
            const __m128 query = _mm_set1_ps(q[k + i]);
            const __m128 scale = k + i < weighted ? weightVector : one;
            low = add(low, query, a[i], scale);
            high = add(high, query, b[i], scale);
        }
    }
    alignas(16) float sum[kBlock];
    _mm_store_ps(sum, low);
    _mm_store_ps(sum + 4, high);
    for (; k < len; ++k) {
        for (int j = 0; j < kBlock; ++j) {
            const float d = (q[k] - c[j][k]) * (k < weighted ? weight : 1.0f);
            sum[j] += d * d;
        }
    }
    for (int j = 0; j < kBlock; ++j)
        out[j] = sum[j];
}

#else

// distanceTo for kBlock candidates of one length at once. Each candidate's sum runs
// through its values in the same order as distanceTo, so the distances are the
// same to the bit; the candidates' sums are independent, so they run side by side
// instead of waiting on one another.
void blockDistances(const float* q, const SimilarityPlace* block, int len, int firstDims,
                    float weight, float* out) {
    const int weighted = std::clamp(firstDims, 0, std::max(len, 0));
    const float* c[kBlock];
    float sum[kBlock];
    for (int b = 0; b < kBlock; ++b) {
        c[b] = block[b].features;
        sum[b] = 0.0f;
    }
    for (int k = 0; k < weighted; ++k) {
        for (int b = 0; b < kBlock; ++b) {
            const float d = (q[k] - c[b][k]) * weight;
            sum[b] += d * d;
        }
    }
    for (int k = weighted; k < len; ++k) {
        for (int b = 0; b < kBlock; ++b) {
            const float d = q[k] - c[b][k];
            sum[b] += d * d;
        }
    }
    for (int b = 0; b < kBlock; ++b)
        out[b] = sum[b];
}

#endif

// Lowers every candidate's distance to its distance to any of the queries (or sets it,
// when `first`), candidate block by candidate block so that a block stays in the
// cache while all the queries pass over it.
void nearestDistances(SimilarityPlace* places, int count, const float* const* queries,
                      int queryCount, int firstDims, float weight, bool first) {
    const auto one = [&](SimilarityPlace& place) {
        for (int r = 0; r < queryCount; ++r) {
            const float d = distanceTo(queries[r], place, firstDims, weight);
            place.distance = first && r == 0 ? d : std::min(place.distance, d);
        }
    };
    float distances[kBlock];
    int i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        SimilarityPlace* block = places + i;
        // The next block's values, while this one is computed.
        for (int b = 0; b < kBlock && i + kBlock + b < count; ++b)
            prefetchRow(block[kBlock + b].features, block[kBlock + b].featuresLen);
        bool sameLength = true;
        for (int b = 1; b < kBlock; ++b)
            sameLength = sameLength && block[b].featuresLen == block[0].featuresLen;
        if (!sameLength) {
            for (int b = 0; b < kBlock; ++b)
                one(block[b]);
            continue;
        }
        for (int r = 0; r < queryCount; ++r) {
            blockDistances(queries[r], block, block[0].featuresLen, firstDims, weight, distances);
            for (int b = 0; b < kBlock; ++b) {
                if (std::isnan(distances[b]))
                    distances[b] = std::numeric_limits<float>::infinity();
                block[b].distance =
                    first && r == 0 ? distances[b] : std::min(block[b].distance, distances[b]);
            }
        }
    }
    for (; i < count; ++i)
        one(places[i]);
}

// Sorts ascending by distance, keeping equal distances in their order. The distances
// are never negative or NaN, so their bit patterns order as unsigned integers: a
// radix sort on those, a byte at a time, is linear in the count.
void sortByDistance(SimilarityPlace* first, SimilarityPlace* last) {
    const size_t count = static_cast<size_t>(last - first);
    if (count < 2)
        return;
    std::vector<uint32_t> keys(count), keysOut(count);
    std::vector<uint32_t> order(count), orderOut(count);
    for (size_t i = 0; i < count; ++i) {
        keys[i] = std::bit_cast<uint32_t>(first[i].distance);
        order[i] = static_cast<uint32_t>(i);
    }
    for (int shift = 0; shift < 32; shift += 8) {
        size_t counts[257] = {};
        for (size_t i = 0; i < count; ++i)
            ++counts[((keys[i] >> shift) & 0xffu) + 1];
        // A byte that all keys share leaves the order as it is.
        if (counts[((keys[0] >> shift) & 0xffu) + 1] == count)
            continue;
        for (int b = 0; b < 256; ++b)
            counts[b + 1] += counts[b];
        for (size_t i = 0; i < count; ++i) {
            const size_t to = counts[(keys[i] >> shift) & 0xffu]++;
            keysOut[to] = keys[i];
            orderOut[to] = order[i];
        }
        keys.swap(keysOut);
        order.swap(orderOut);
    }
    const std::vector<SimilarityPlace> before(first, last);
    for (size_t i = 0; i < count; ++i)
        first[i] = before[order[i]];
}

}  // namespace

void similarityDistances(SimilarityPlace* places, int placeCount,
                         const SimilarityReference* references, int referenceCount, int firstDims,
                         float weight) {
    if (placeCount <= 0 || referenceCount <= 0)
        return;
    std::vector<const float*> queries(referenceCount);
    for (int r = 0; r < referenceCount; ++r)
        queries[r] = references[r].features;
    nearestDistances(places, placeCount, queries.data(), referenceCount, firstDims, weight, true);
}

std::vector<std::uint32_t> NearestPlaces::inOrder() const {
    std::vector<std::uint64_t> keys = kept_;
    std::sort(keys.begin(), keys.end());
    std::vector<std::uint32_t> places;
    places.reserve(keys.size());
    for (const std::uint64_t key : keys)
        places.push_back(static_cast<std::uint32_t>(key));
    return places;
}

void sortBySimilarity(SimilarityPlace* places, int placeCount,
                      const SimilarityReference* references, int referenceCount, int firstDims,
                      int expandCount, float weight) {
    if (placeCount <= 0 || referenceCount <= 0)
        return;
    similarityDistances(places, placeCount, references, referenceCount, firstDims, weight);
    sortByDistance(places, places + placeCount);

    const int expand = std::max(expandCount, 0);
    const int kept = expand < placeCount ? expand + 1 : placeCount;
    if (kept <= 1)
        return;
    // The candidates ranked 1 .. kept - 1 join the queries; the distances they lower
    // include their own and those of the candidates before them.
    std::vector<const float*> queries;
    for (int i = 1; i < kept; ++i)
        queries.push_back(places[i].features);
    nearestDistances(places, placeCount, queries.data(), static_cast<int>(queries.size()),
                     firstDims, weight, false);
    sortByDistance(places + kept, places + placeCount);
}

}  // namespace vorla
