/*
 * Checks similarity ranking at two levels: sortBySimilarity, similarityDistances and NearestPlaces
 * on plain records, and SimilaritySorter::sort on arrays of shared places. The small tests use
 * vectors that are zero except at index 0 and sometimes 60, so the expected squared distances can
 * be worked out by hand. The larger ones use seeded random vectors and compare with a plain
 * recomputation or with another ranking path. Results are read back as ids or tags, which give a
 * candidate's position in the input.
 */
#include "sorting/SimilarityRanking.h"
#include "sorting/SimilaritySorter.h"

#include "SortingFixtures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace vorla {
namespace {

// Vector length the sorter works with: further down, a candidate of 116 values stays unranked and
// a value at index 117 has no influence.
constexpr int kLength = 117;

// Index 0 lies inside the 50 leading dimensions that the tests weight and index 60 outside them,
// so each argument exercises one part. A `len` of 60 or less drops value60, and 0 gives an empty
// vector.
std::vector<float> vectorWith(float value0, float value60 = 0.0f, int len = kLength) {
    std::vector<float> v(len, 0.0f);
    if (len > 0)
        v[0] = value0;
    if (len > 60)
        v[60] = value60;
    return v;
}

// The records hold raw pointers into `vectors`, which must outlive them and must not be
// reallocated while they are in use. The id is the input index, so it still identifies a candidate
// after sorting.
std::vector<SimilarityPlace> placesOf(const std::vector<std::vector<float>>& vectors) {
    std::vector<SimilarityPlace> places;
    for (size_t i = 0; i < vectors.size(); ++i)
        places.push_back({static_cast<int32_t>(i), vectors[i].data(),
                          static_cast<int32_t>(vectors[i].size()), 0.0f});
    return places;
}

std::vector<int> idsOf(const std::vector<SimilarityPlace>& places) {
    std::vector<int> ids;
    for (const auto& p : places)
        ids.push_back(p.id);
    return ids;
}

// The unchecked downcast relies on arrays built by arrayOf, which puts in nothing but TestPlace.
std::vector<int> tagsOf(const SimilarityArray& array) {
    std::vector<int> tags;
    for (const auto& p : array.places)
        tags.push_back(static_cast<const test::TestPlace&>(*p).tag);
    return tags;
}

// Each TestPlace owns a copy of its vector, so temporaries may be passed. Candidate tags start at
// 0 and reference tags at 100; the two ranges stay apart up to 100 candidates.
SimilarityArray arrayOf(const std::vector<std::vector<float>>& candidates,
                        const std::vector<std::vector<float>>& references) {
    SimilarityArray array;
    for (size_t i = 0; i < candidates.size(); ++i)
        array.places.push_back(
            std::make_shared<test::TestPlace>(candidates[i], static_cast<int>(i)));
    for (size_t i = 0; i < references.size(); ++i)
        array.references.push_back(
            std::make_shared<test::TestPlace>(references[i], 100 + static_cast<int>(i)));
    return array;
}

// The distance is a sum of squares without a root, and the weight scales a difference before it is
// squared. Weight 2 on a difference of 1 thus gives 4, while index 60 is unweighted and stays 1.
// The last case adds both parts: (2 * 0.5)^2 + 1^2 = 2.
TEST(SimilarityRanking, DistanceWeightsTheFirstDimensions) {
    const struct {
        float weight;
        std::vector<float> candidate;
        float distance;
    } cases[] = {
        {2.0f, vectorWith(1.0f), 4.0f},
        {2.0f, vectorWith(0.0f, 1.0f), 1.0f},
        {1.0f, vectorWith(3.0f, 4.0f), 25.0f},
        {0.5f, vectorWith(2.0f, 1.0f), 2.0f},
    };
    const std::vector<float> query = vectorWith(0.0f);
    for (const auto& c : cases) {
        const std::vector<std::vector<float>> candidates = {c.candidate};
        std::vector<SimilarityPlace> places = placesOf(candidates);
        const SimilarityReference reference{query.data(), kLength};
        // With a single candidate the order cannot change, so places[0] is the one measured. The
        // 50 is the number of weighted dimensions and the 0 turns expansion off.
        sortBySimilarity(places.data(), 1, &reference, 1, 50, 0, c.weight);
        EXPECT_FLOAT_EQ(places[0].distance, c.distance) << "weight " << c.weight;
    }
}

// A candidate's distance is the smallest over all references. With references at 0 and 10,
// candidate 9 gets min(81, 1) = 1 and candidate 20 gets min(400, 100) = 100.
TEST(SimilarityRanking, RanksByTheNearestReference) {
    const std::vector<std::vector<float>> vectors = {vectorWith(9), vectorWith(1), vectorWith(5),
                                                     vectorWith(20), vectorWith(11)};
    const std::vector<float> near0 = vectorWith(0), near10 = vectorWith(10);
    const SimilarityReference references[] = {{near0.data(), kLength}, {near10.data(), kLength}};
    std::vector<SimilarityPlace> places = placesOf(vectors);
    sortBySimilarity(places.data(), 5, references, 2, 50, 0, 1.0f);
    // Distances 1 (9, 1 and 11 tie), then 25 (5), then 100 (20).
    EXPECT_EQ(places[3].id, 2);
    EXPECT_EQ(places[4].id, 3);
    // The three tied candidates are checked by distance only; their order is left to the stable
    // sort test below.
    EXPECT_FLOAT_EQ(places[0].distance, 1.0f);
    EXPECT_FLOAT_EQ(places[4].distance, 100.0f);
}

// Expansion takes the places ranked 1 to expandCount as further references, lowers every distance
// to the nearest of them, then sorts again only the places behind them. Position 0 is not among
// the added references, so it keeps its distance of 1. A negative count acts as 0, and one beyond
// the last place acts as if it stopped there.
TEST(SimilarityRanking, ExpansionReranksBehindTheExpandedCandidates) {
    // Reference 0; candidates 1, 7, -8, 9 rank 1 (1), 7 (49), -8 (64), 9 (81).
    const std::vector<std::vector<float>> vectors = {vectorWith(-8), vectorWith(9), vectorWith(7),
                                                     vectorWith(1)};
    const std::vector<float> query = vectorWith(0);
    const SimilarityReference reference{query.data(), kLength};
    const struct {
        int expandCount;
        std::vector<int> ids;
        std::vector<float> distances;
    } cases[] = {
        {0, {3, 2, 0, 1}, {1, 49, 64, 81}},
        {-2, {3, 2, 0, 1}, {1, 49, 64, 81}},
        // 7 at position 1 joins the references: 9 is 2 from it and moves ahead of -8.
        {1, {3, 2, 1, 0}, {1, 0, 4, 64}},
        // Every ranked candidate past the first is a reference: distances drop, no move.
        {3, {3, 2, 0, 1}, {1, 0, 0, 0}},
        {10, {3, 2, 0, 1}, {1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expandCount);
        // Sorting reorders the records and overwrites their distances, so each case starts from
        // new ones.
        std::vector<SimilarityPlace> places = placesOf(vectors);
        sortBySimilarity(places.data(), 4, &reference, 1, 50, c.expandCount, 1.0f);
        EXPECT_EQ(idsOf(places), c.ids);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(places[i].distance, c.distances[i]) << i;
    }
}

TEST(SimilarityRanking, RanksAsAStableSortOfPlainDistances) {
    // Distances to the bit of the plain sum, value after value, and the order of a
    // stable sort by them: for blocks of equal lengths and runs of mixed ones, equal
    // candidates (ties), a NaN, weights, several references and an expansion.
    auto vectors = test::randomVectors(1003, kLength, 36, 50.0f);
    // Copies chain, because earlier targets serve as later sources: 97 takes vector 48, then 194
    // takes 97 and so equals 48 too. This gives tied groups spread over the input.
    for (int i = 0; i < 1003; i += 97)
        vectors[i] = vectors[i / 2];
    vectors[401][33] = std::numeric_limits<float>::quiet_NaN();
    std::vector<int> lengths(1003, kLength);
    // Only the declared length shrinks; the data behind the pointer still has 117 values. At 60
    // the weighted 50 are complete and the unweighted tail is cut.
    for (int i = 600; i < 640; i += 3)
        lengths[i] = 60;
    const auto queries = test::randomVectors(3, kLength, 37, 50.0f);
    // The reference model for one distance. It must add in float and in index order, since the
    // results are compared bit for bit and another order or precision could round differently.
    const auto plain = [](const float* q, const float* c, int len, int firstDims, float weight) {
        float sum = 0.0f;
        for (int k = 0; k < len; ++k) {
            const float d = k < firstDims ? (q[k] - c[k]) * weight : q[k] - c[k];
            sum += d * d;
        }
        // A NaN would break the strict ordering that std::stable_sort requires. As infinity it
        // goes to the end.
        return std::isnan(sum) ? std::numeric_limits<float>::infinity() : sum;
    };
    for (const float weight : {1.0f, 2.5f}) {
        for (const int referenceCount : {1, 3}) {
            for (const int expandCount : {0, 4}) {
                SCOPED_TRACE(testing::Message() << "weight " << weight << ", " << referenceCount
                                                << " references, expand " << expandCount);
                std::vector<SimilarityPlace> places;
                for (int i = 0; i < 1003; ++i)
                    places.push_back({i, vectors[i].data(), lengths[i], 0.0f});
                std::vector<SimilarityReference> references;
                for (int r = 0; r < referenceCount; ++r)
                    references.push_back({queries[r].data(), kLength});

                std::vector<std::pair<float, int>> expected;
                for (int i = 0; i < 1003; ++i) {
                    float best = std::numeric_limits<float>::infinity();
                    for (int r = 0; r < referenceCount; ++r)
                        best = std::min(best, plain(queries[r].data(), vectors[i].data(),
                                                    lengths[i], 50, weight));
                    expected.push_back({best, i});
                }
                // Comparing only the distance leaves ties in input order, which is the order the
                // ranking has to reproduce.
                std::stable_sort(expected.begin(), expected.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                // This pass changes distances but moves nothing, so expected[1] to expected[4]
                // name the same candidates throughout. Only afterwards is the tail sorted, from
                // position 5 when expandCount is 4.
                if (expandCount > 0) {
                    for (auto& [distance, i] : expected) {
                        for (int e = 1; e <= expandCount; ++e)
                            distance = std::min(distance,
                                                plain(vectors[expected[e].second].data(),
                                                      vectors[i].data(), lengths[i], 50, weight));
                    }
                    std::stable_sort(
                        expected.begin() + expandCount + 1, expected.end(),
                        [](const auto& a, const auto& b) { return a.first < b.first; });
                }

                sortBySimilarity(places.data(), 1003, references.data(), referenceCount, 50,
                                 expandCount, weight);
                for (int i = 0; i < 1003; ++i) {
                    ASSERT_EQ(places[i].id, expected[i].second) << "position " << i;
                    // Bit equality is stricter than EXPECT_FLOAT_EQ, which tolerates a few units
                    // in the last place and would hide a changed summation order.
                    ASSERT_EQ(std::bit_cast<uint32_t>(places[i].distance),
                              std::bit_cast<uint32_t>(expected[i].first))
                        << "position " << i;
                }
            }
        }
    }
}

TEST(SimilarityRanking, TheNearestPlacesAreTheFirstOfTheFullSort) {
    // Many ties (a few distinct vectors, repeated), NaNs, mixed lengths and two
    // references: the distances and the nearest `count` are those of
    // sortBySimilarity without expansion.
    auto vectors = test::randomVectors(1003, kLength, 41, 50.0f);
    // The 668 indices not divisible by 3 share the first 11 vectors; 13, for example, takes vector
    // 2. Large tied groups result, so a cut at `count` can fall inside one.
    for (int i = 0; i < 1003; ++i)
        if (i % 3 != 0)
            vectors[i] = vectors[i % 11];
    // Set after the copying, since index 5 is itself a source and would spread its NaN. Place 308
    // also gets length 60 below, which puts its NaN at index 70 beyond the values it declares.
    for (int i = 5; i < 1003; i += 101)
        vectors[i][70] = std::numeric_limits<float>::quiet_NaN();
    std::vector<int> lengths(1003, kLength);
    for (int i = 300; i < 340; i += 4)
        lengths[i] = 60;
    const auto queries = test::randomVectors(2, kLength, 43, 50.0f);
    const SimilarityReference references[2] = {{queries[0].data(), kLength},
                                               {queries[1].data(), kLength}};
    std::vector<SimilarityPlace> all;
    for (int i = 0; i < 1003; ++i)
        all.push_back({i, vectors[i].data(), lengths[i], 0.0f});
    for (const float weight : {1.0f, 3.0f}) {
        std::vector<SimilarityPlace> full = all;
        sortBySimilarity(full.data(), 1003, references, 2, 50, 0, weight);
        // Stays in input order, so an id can index it directly, unlike `full`. The groups below
        // hold 1, 4, 13, 40, 121 and 364 places, and the last is cut from 1093 to the remaining
        // 460.
        std::vector<SimilarityPlace> measured = all;
        // In groups of uneven sizes, as a caller hands them over while it
        // collects them.
        for (int first = 0, group = 1; first < 1003; first += group, group = group * 3 + 1)
            similarityDistances(measured.data() + first, std::min(group, 1003 - first), references,
                                2, 50, weight);
        for (const SimilarityPlace& place : full)
            ASSERT_EQ(std::bit_cast<uint32_t>(measured[place.id].distance),
                      std::bit_cast<uint32_t>(place.distance))
                << "place " << place.id;
        // Covers keeping nothing, a single place, all but one, exactly all, and a limit larger
        // than the number of offers.
        for (const size_t count : {0u, 1u, 117u, 1002u, 1003u, 5000u}) {
            SCOPED_TRACE(testing::Message() << "weight " << weight << ", count " << count);
            // Among equal distances the lower index must win. Going backwards, it arrives last and
            // has to displace one already kept.
            NearestPlaces nearest(count);
            // Offered back to front: the order of the offers does not matter.
            for (int i = 1002; i >= 0; --i)
                nearest.offer(measured[i].distance, static_cast<uint32_t>(i));
            const std::vector<uint32_t> places = nearest.inOrder();
            ASSERT_EQ(places.size(), std::min<size_t>(count, 1003));
            for (size_t i = 0; i < places.size(); ++i)
                ASSERT_EQ(places[i], static_cast<uint32_t>(full[i].id)) << "position " << i;
        }
    }
    // Without references nothing is measured; equal distances keep the order.
    std::vector<SimilarityPlace> unmeasured = all;
    similarityDistances(unmeasured.data(), 1003, references, 0, 50, 1.0f);
    // Here ties arrive in ascending order, so later offers must not push out the first three.
    NearestPlaces first(3);
    for (int i = 0; i < 1003; ++i) {
        EXPECT_EQ(unmeasured[i].distance, 0.0f);
        first.offer(unmeasured[i].distance, static_cast<uint32_t>(i));
    }
    EXPECT_EQ(first.inOrder(), std::vector<uint32_t>({0, 1, 2}));
}

// The reference equals candidate 17, whose distance is therefore 0.
TEST(SimilaritySorter, QueryAmongTheCandidatesComesFirst) {
    const auto vectors = test::randomVectors(50, kLength, 31);
    SimilarityArray array = arrayOf(vectors, {vectors[17]});
    SimilaritySorter::sort(array, 0);
    ASSERT_EQ(array.places.size(), 50u);
    EXPECT_EQ(tagsOf(array).front(), 17);
    // Sorted tags must read 0 to 49, which shows that the ranking neither loses nor duplicates a
    // place.
    std::vector<int> tags = tagsOf(array);
    std::sort(tags.begin(), tags.end());
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(tags[i], i);
}

TEST(SimilaritySorter, AppliesTheFirstDimensionsWeight) {
    // At weight 1 the candidate 3 apart in value 60 is nearer than the one 4 apart in
    // value 0; at weight 2 it stays nearer (9 < 64); at weight 0.5 it is farther (9 > 4).
    const std::vector<std::vector<float>> candidates = {vectorWith(4.0f), vectorWith(0.0f, 3.0f)};
    // The second value of each pair is the tag expected in front. At weight 1 the comparison is 9
    // against 16.
    for (const auto& [weight, first] :
         {std::pair{1.0f, 1}, std::pair{2.0f, 1}, std::pair{0.5f, 0}}) {
        SimilarityArray array = arrayOf(candidates, {vectorWith(0.0f)});
        array.firstDimensionsWeight = weight;
        SimilaritySorter::sort(array, 0);
        EXPECT_EQ(tagsOf(array).front(), first) << "weight " << weight;
    }
}

TEST(SimilaritySorter, EmptyInputsLeaveThePlacesAlone) {
    const auto vectors = test::randomVectors(5, kLength, 32);
    SimilarityArray noReferences = arrayOf(vectors, {});
    SimilaritySorter::sort(noReferences, 0);
    EXPECT_EQ(tagsOf(noReferences), (std::vector<int>{0, 1, 2, 3, 4}));
    SimilarityArray noPlaces = arrayOf({}, {vectors[0]});
    SimilaritySorter::sort(noPlaces, 0);
    EXPECT_TRUE(noPlaces.places.empty());
}

// The full-length candidates 1, 3 and 5 have tags 2, 4 and 0 and lead in that order; tags 1, 3 and
// 5 follow. Tag 5 is one value short: with its 2 it would otherwise come second.
TEST(SimilaritySorter, ShortVectorsDoNotTakePart) {
    // Candidates shorter than a feature vector stay behind the ranked ones in their
    // old order; a shorter reference is not used; nothing reads past a vector.
    const std::vector<std::vector<float>> candidates = {vectorWith(5), {},
                                                        vectorWith(1), vectorWith(9, 0, 30),
                                                        vectorWith(3), vectorWith(2, 0, 116)};
    SimilarityArray array = arrayOf(candidates, {vectorWith(0, 0, 10), vectorWith(0)});
    SimilaritySorter::sort(array, 0);
    EXPECT_EQ(tagsOf(array), (std::vector<int>{2, 4, 0, 1, 3, 5}));

    // With its only reference too short, the array behaves as if it had none, and even full-length
    // candidates keep their places.
    SimilarityArray onlyShortReferences = arrayOf(candidates, {vectorWith(0, 0, 10)});
    SimilaritySorter::sort(onlyShortReferences, 0);
    EXPECT_EQ(tagsOf(onlyShortReferences), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(SimilaritySorter, ComparesWholeVectorsWhateverTheFirstCandidateHolds) {
    // A first candidate without a vector (a new record) or with a short one must not
    // shorten everyone's comparison: the nearest are found over all 117 values.
    // Values past 117 take no part.
    const auto real = test::randomVectors(300, kLength, 34, 100.0f);
    const std::vector<float> query = test::randomVectors(1, kLength, 35, 100.0f)[0];
    // Holds i + 1 because the special first candidate takes tag 0. The root in test::distance does
    // not alter the order of squared distances.
    std::vector<std::pair<double, int>> byDistance;
    for (int i = 0; i < 300; ++i)
        byDistance.push_back({test::distance(real[i].data(), query.data(), kLength), i + 1});
    std::sort(byDistance.begin(), byDistance.end());

    for (const std::vector<float>& first : {std::vector<float>{}, vectorWith(0, 0, 40)}) {
        SCOPED_TRACE(first.size());
        std::vector<std::vector<float>> candidates = {first};
        // Taken by value because the copy is extended and moved away, while `real` is needed again
        // in the second pass.
        for (std::vector<float> v : real) {
            // Were it counted, its square of 1e12 would swamp the rest: 117 differences of at most
            // 100 add up to no more than 1.17 million.
            v.push_back(1.0e6f);
            candidates.push_back(std::move(v));
        }
        SimilarityArray array = arrayOf(candidates, {query});
        SimilaritySorter::sort(array, 0);
        const std::vector<int> tags = tagsOf(array);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(tags[i], byDistance[i].second) << i;
        EXPECT_EQ(tags.back(), 0);
    }
}

// Comparisons with NaN are false, so an unhandled one could land anywhere; candidate 3 must end up
// behind all finite distances.
TEST(SimilaritySorter, NotANumberRanksLast) {
    auto candidates = test::randomVectors(40, kLength, 33);
    candidates[3][7] = std::numeric_limits<float>::quiet_NaN();
    SimilarityArray array = arrayOf(candidates, {candidates[10]});
    SimilaritySorter::sort(array, 0);
    EXPECT_EQ(tagsOf(array).front(), 10);
    EXPECT_EQ(tagsOf(array).back(), 3);
}

}  // namespace
}  // namespace vorla
