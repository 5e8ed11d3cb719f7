/*
 * Exercises the grid sorter at two levels: through SSM::sort on a Map of shared cells, and through
 * the sortSSM functions on a flat array of Place records. Many checks compare two runs instead of
 * storing an arrangement: a repeat, another thread count, or input altered where it must not
 * matter. Tags and ids number the cells in row order before sorting, so afterwards they tell where
 * each cell came from and whether one was lost or doubled. The schedule tests check the radius and
 * window calculations on their own.
 */
#include "sorting/SSM.h"
#include "sorting/SortSSM.h"
#include "sorting/SortSchedule.h"

#include "SortingFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include <gtest/gtest.h>

namespace vorla {
namespace {

using test::arrangement;
using test::makeMap;

// Components in a full vector. The slices picked by the feature type end at 50, 114 and 117, so
// the longest covers the whole vector.
constexpr int kLength = 117;

// Builds a new map for each call, so the runs being compared share no cells, and sorts it with
// wrapping borders. A refused sort is recorded as a failure, but the arrangement is still
// returned.
std::vector<int> sortedArrangement(const std::vector<std::vector<float>>& vectors, int rows,
                                   int cols, int featureType, int ssmVersion, float weight = 1.0f,
                                   const std::vector<bool>& movable = {}) {
    Map map = makeMap(rows, cols, vectors, movable);
    SSM ssm;
    EXPECT_TRUE(ssm.sort(map, true, featureType, ssmVersion, weight));
    return arrangement(map);
}

// Takes the tags by value because it sorts them. A lost or doubled cell breaks the sequence: {2,
// 0, 0} sorts to {0, 0, 2} and fails at index 1.
bool isPermutation(std::vector<int> tags) {
    std::sort(tags.begin(), tags.end());
    for (size_t i = 0; i < tags.size(); ++i)
        if (tags[i] != static_cast<int>(i))
            return false;
    return true;
}

TEST(SSM, EveryVersionIsRepeatableMovesEveryCellOnceAndNamesItself) {
    const struct {
        int ssmVersion;
        const char* name;
    } cases[] = {{0, "SSM4"}, {1, "SSM1"}, {2, "SSM2"}, {3, "SSM3"}, {4, "SSM4"}};
    const auto vectors = test::clusteredVectors(12 * 10, kLength, 5, 100.0f, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ssmVersion);
        Map map = makeMap(12, 10, vectors);
        // Holding the shared pointers keeps the original cells alive during the sort, so a new
        // object cannot reuse an old address and pass for the same cell.
        const std::vector<std::shared_ptr<MapPlace>> cells = [&] {
            std::vector<std::shared_ptr<MapPlace>> all;
            for (const auto& row : map.places)
                all.insert(all.end(), row.begin(), row.end());
            return all;
        }();
        SSM ssm;
        EXPECT_EQ(ssm.version, "unknown");
        ASSERT_TRUE(ssm.sort(map, true, 2, c.ssmVersion, 1.0f));
        EXPECT_EQ(ssm.version, c.name);
        const std::vector<int> first = arrangement(map);
        EXPECT_TRUE(isPermutation(first));
        EXPECT_NE(first, arrangement(makeMap(12, 10, vectors))) << "nothing was sorted";
        // The same objects, not copies.
        std::set<MapPlace*> before, after;
        for (const auto& cell : cells)
            before.insert(cell.get());
        for (const auto& row : map.places)
            for (const auto& cell : row)
                after.insert(cell.get());
        EXPECT_EQ(before, after);

        // The second run starts from a new map and a new SSM, so nothing kept from the first one
        // can help it agree.
        EXPECT_EQ(sortedArrangement(vectors, 12, 10, 2, c.ssmVersion), first);
    }
}

TEST(SSM, VersionZeroRunsVersionFour) {
    const auto vectors = test::clusteredVectors(9 * 9, kLength, 4, 50.0f, 2);
    EXPECT_EQ(sortedArrangement(vectors, 9, 9, 2, 0), sortedArrangement(vectors, 9, 9, 2, 4));
}

TEST(SSM, SingleCellComesBackWithTheVersionSet) {
    for (const int ssmVersion : {0, 1, 2, 3, 4}) {
        Map map = makeMap(1, 1, test::randomVectors(1, kLength, 3));
        const MapPlace* cell = map.places[0][0].get();
        SSM ssm;
        EXPECT_TRUE(ssm.sort(map, true, 2, ssmVersion, 1.0f));
        // Compares addresses, so a replaced cell fails even if its contents are equal.
        EXPECT_EQ(map.places[0][0].get(), cell);
        EXPECT_EQ(ssm.version, ssmVersion == 0 ? "SSM4" : "SSM" + std::to_string(ssmVersion));
    }
}

TEST(SSM, MalformedMapsAreRefusedUnchanged) {
    SSM ssm;
    Map empty;
    EXPECT_FALSE(ssm.sort(empty, true, 2, 4, 1.0f));
    Map noColumns;
    // Three rows without a cell: places is not empty here, unlike in the map before it.
    noColumns.places.resize(3);
    EXPECT_FALSE(ssm.sort(noColumns, true, 2, 4, 1.0f));

    Map ragged = makeMap(3, 3, test::randomVectors(9, kLength, 4));
    ragged.places[2].pop_back();
    // The last row has lost its ninth cell, so eight tags remain, still in their first order.
    const std::vector<int> before = {0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_FALSE(ssm.sort(ragged, true, 2, 4, 1.0f));
    std::vector<int> tags;
    for (const auto& row : ragged.places)
        for (const auto& cell : row)
            tags.push_back(static_cast<const test::TestPlace&>(*cell).tag);
    EXPECT_EQ(tags, before);

    Map missing = makeMap(2, 2, test::randomVectors(4, kLength, 4));
    // The shape is a proper 2 by 2 here; only the null cell gives a reason to refuse.
    missing.places[1][1].reset();
    EXPECT_FALSE(ssm.sort(missing, true, 2, 4, 1.0f));
    // The same object has gone through all four refusals, so none of them may set the version.
    EXPECT_EQ(ssm.version, "unknown");
}

TEST(SSM, FeatureTypeComparesOnlyItsSlice) {
    // Changing values outside a slice leaves that slice's arrangement alone;
    // changing values inside it changes the arrangement.
    const struct {
        int featureType;
        // The slice includes first and excludes end: type 2 takes components 0 to 113 and leaves
        // out the last three.
        int first, end;
    } cases[] = {{0, 0, 50}, {1, 50, 114}, {2, 0, 114}, {3, 0, 117}};
    const auto vectors = test::clusteredVectors(10 * 10, kLength, 6, 100.0f, 5);
    const auto noise = test::randomVectors(10 * 10, kLength, 6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.featureType);
        // Each slice gets two altered copies of the same vectors, one changed only off the slice
        // and one only on it. Together they show that the sorter reads the slice and nothing else.
        auto outside = vectors;
        auto inside = vectors;
        for (size_t i = 0; i < vectors.size(); ++i) {
            for (int k = 0; k < kLength; ++k) {
                if (k < c.first || k >= c.end)
                    outside[i][k] = noise[i][k] * 1000.0f;
                else
                    inside[i][k] = noise[i][k] * 1000.0f;
            }
        }
        const auto sorted = sortedArrangement(vectors, 10, 10, c.featureType, 4);
        // Type 3 spans all 117 components, so its outside copy equals the original and the
        // comparison would show nothing.
        if (c.featureType != 3) {
            EXPECT_EQ(sortedArrangement(outside, 10, 10, c.featureType, 4), sorted);
        }
        EXPECT_NE(sortedArrangement(inside, 10, 10, c.featureType, 4), sorted);
    }
}

TEST(SSM, WeightActsOnlyOnTheDescriptorOfTheCombinedSlice) {
    const auto vectors = test::clusteredVectors(10 * 10, kLength, 6, 100.0f, 7);
    // At weight 1 the weighted variant is the plain one.
    EXPECT_EQ(sortedArrangement(vectors, 10, 10, 2, 3, 1.0f),
              sortedArrangement(vectors, 10, 10, 2, 2));
    // Other slices ignore the weight.
    for (const int featureType : {0, 1, 3}) {
        // Versions 3 and 4 are the ones whose sort functions take a weight.
        for (const int ssmVersion : {3, 4}) {
            EXPECT_EQ(sortedArrangement(vectors, 10, 10, featureType, ssmVersion, 3.0f),
                      sortedArrangement(vectors, 10, 10, featureType, ssmVersion, 1.0f));
        }
    }
    // Weighting the descriptor is sorting vectors whose descriptor is scaled: the
    // records enter the cost with the same weight as the map.
    auto doubled = vectors;
    // The weight covers components 0 to 49, the same 50 that the direct calls to sortSSM3 and
    // sortSSM4 pass in other tests.
    for (auto& v : doubled)
        for (int k = 0; k < 50; ++k)
            v[k] *= 2.0f;
    for (const int ssmVersion : {3, 4}) {
        SCOPED_TRACE(ssmVersion);
        // The weight multiplies components, not squared differences, so weight 2 matches doubled
        // values. Doubling is exact in floating point, which is why the two arrangements can be
        // required to be identical.
        const auto weighted = sortedArrangement(vectors, 10, 10, 2, ssmVersion, 2.0f);
        EXPECT_EQ(weighted, sortedArrangement(doubled, 10, 10, 2, ssmVersion, 1.0f));
        // Without this check a sorter that scales nothing for weight 2 would be caught only by the
        // comparison above; here the weight must also have a visible effect.
        EXPECT_NE(weighted, sortedArrangement(vectors, 10, 10, 2, ssmVersion, 1.0f));
    }
    // A weight that is not finite counts as 1.
    for (const float weight :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(sortedArrangement(vectors, 10, 10, 2, 4, weight),
                  sortedArrangement(vectors, 10, 10, 2, 4, 1.0f));
    }
}

TEST(SSM, FixedCellsKeepTheirPlace) {
    const auto vectors = test::clusteredVectors(10 * 10, kLength, 5, 100.0f, 8);
    std::vector<bool> movable(100, true);
    // Cells 0, 7, 14 and so on up to 98 are fixed, which makes 15 fixed and 85 movable.
    for (int i = 0; i < 100; i += 7)
        movable[i] = false;
    const auto sorted = sortedArrangement(vectors, 10, 10, 2, 1, 1.0f, movable);
    int moved = 0;
    for (int i = 0; i < 100; ++i) {
        if (!movable[i]) {
            EXPECT_EQ(sorted[i], i) << "fixed cell " << i;
        }
        moved += sorted[i] != i ? 1 : 0;
    }
    // A sorter that moves nothing would pass the check on fixed cells, so nearly half of the 85
    // movable ones must end up elsewhere.
    EXPECT_GT(moved, 40);
    // The quad variant too, through its own entry.
    std::vector<Place> places = test::makePlaces(vectors);
    for (int i = 0; i < 100; ++i)
        places[i].movable = movable[i] ? 1 : 0;
    // SSM::sort turns version 0 into SSM4, so this variant is reached only by a direct call.
    EXPECT_STREQ(sortSSM0(places.data(), 10, 10, kLength, 1), "SSM0");
    for (int i = 0; i < 100; ++i) {
        if (!movable[i]) {
            EXPECT_EQ(places[i].id, i) << "fixed cell " << i;
        }
    }

    // One movable record: nothing can swap.
    std::vector<bool> single(100, false);
    single[17] = true;
    const auto unchanged = sortedArrangement(vectors, 10, 10, 2, 1, 1.0f, single);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(unchanged[i], i);
}

TEST(SSM, ShortVectorsTakePartPadded) {
    // Vectors never computed (empty) or cut short must not be read past their end.
    auto vectors = test::clusteredVectors(8 * 8, kLength, 4, 100.0f, 9);
    // The lengths end at different points of the slices: an empty vector has nothing in any of
    // them, 60 components fill the first slice but stop inside the one from 50 to 114, and 20 stop
    // inside the first.
    vectors[0].clear();
    vectors[5].resize(60);
    vectors[9].resize(20);
    for (const int featureType : {0, 1, 2, 3}) {
        for (const int ssmVersion : {1, 2, 4}) {
            SCOPED_TRACE(testing::Message() << featureType << " " << ssmVersion);
            EXPECT_TRUE(isPermutation(sortedArrangement(vectors, 8, 8, featureType, ssmVersion)));
        }
    }
}

TEST(SSM, ExtremeValuesDoNotOverflowTheCosts) {
    auto vectors = test::clusteredVectors(8 * 8, kLength, 4, 100.0f, 10);
    // These values are close to the largest float, about 3.4e38, so their difference already
    // overflows to infinity. Components 10 to 13 also lie in the weighted part, where the factor
    // 1.0e30 pushes ordinary values up as well.
    vectors[3][10] = 3.0e38f;
    vectors[4][11] = -3.0e38f;
    vectors[5][12] = std::numeric_limits<float>::quiet_NaN();
    vectors[6][13] = std::numeric_limits<float>::infinity();
    for (const int ssmVersion : {1, 2, 3, 4})
        EXPECT_TRUE(isPermutation(sortedArrangement(vectors, 8, 8, 2, ssmVersion, 1.0e30f)));
}

TEST(SSM, NonFiniteValuesCountAsZero) {
    // One damaged record must not spread through the filter's sums: every variant
    // arranges the grid as if its bad values were 0, and leaves the record as it was.
    using Run = const char* (*)(Place*, int32_t, int32_t, int32_t, int32_t);
    // The last two variants need a weighted length and a weight, bound here to 50 and 1.5. The
    // lambdas capture nothing, so they convert to the plain function pointer Run.
    const struct {
        const char* name;
        Run run;
    } variants[] = {
        {"SSM0", sortSSM0},
        {"SSM1", sortSSM1},
        {"SSM2", sortSSM2},
        {"SSM3", [](Place* p, int32_t r, int32_t c, int32_t l,
                    int32_t w) { return sortSSM3(p, r, c, l, w, 50, 1.5f); }},
        {"SSM4", [](Place* p, int32_t r, int32_t c, int32_t l,
                    int32_t w) { return sortSSM4(p, r, c, l, w, 50, 1.5f); }},
    };
    const int rows = 12, cols = 14;
    const auto vectors = test::clusteredVectors(rows * cols, kLength, 6, 100.0f, 13);
    auto zeroed = vectors;
    // Component 20 lies in the weighted part and component 60 beyond it, so both are covered by a
    // bad value.
    zeroed[37][20] = 0.0f;
    zeroed[101][60] = 0.0f;
    const auto ids = [](const std::vector<Place>& places) {
        std::vector<int> out;
        for (const Place& p : places)
            out.push_back(p.id);
        return out;
    };
    for (const float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        auto damaged = vectors;
        damaged[37][20] = bad;
        damaged[101][60] = bad;
        for (const auto& variant : variants) {
            SCOPED_TRACE(testing::Message() << variant.name << " with " << bad);
            for (const int wrap : {1, 0}) {
                std::vector<Place> expected = test::makePlaces(zeroed);
                variant.run(expected.data(), rows, cols, kLength, wrap);
                // The records point into damaged, which must outlive them and stay unchanged until
                // the pointers have been compared.
                std::vector<Place> places = test::makePlaces(damaged);
                variant.run(places.data(), rows, cols, kLength, wrap);
                EXPECT_EQ(ids(places), ids(expected));
                // Each record must still point to its own vector, so a sorter that works on
                // cleaned copies may not leave those pointers behind.
                for (const Place& p : places)
                    EXPECT_EQ(p.features, damaged[p.id].data());
            }
        }
        Map map = makeMap(rows, cols, damaged);
        SSM ssm;
        ASSERT_TRUE(ssm.sort(map, true, 2, 4, 1.0f));
        EXPECT_EQ(arrangement(map), sortedArrangement(zeroed, rows, cols, 2, 4));
        // The record keeps its bad value.
        for (const auto& row : map.places) {
            for (const auto& cell : row) {
                auto& place = static_cast<test::TestPlace&>(*cell);
                // Sorting may have put the record anywhere, so it is found by its tag.
                if (place.tag == 37) {
                    // Compares bytes because NaN is unequal even to itself.
                    EXPECT_EQ(std::memcmp(&place.features()[20], &bad, sizeof bad), 0);
                }
            }
        }
    }
}

TEST(SSM, ThreadsDoNotChangeTheArrangement) {
    // Through the sorter as the program calls it: the result is that of one thread,
    // for every variant, with fixed cells and on both borders, whichever passes it
    // shares among the threads.
    const int rows = 28, cols = 26;
    const auto vectors = test::clusteredVectors(rows * cols, kLength, 9, 100.0f, 14);
    std::vector<bool> movable(rows * cols, true);
    for (size_t i = 0; i < movable.size(); i += 11)
        movable[i] = false;
    for (const int ssmVersion : {1, 2, 3, 4}) {
        for (const bool wrap : {true, false}) {
            std::vector<int> expected;
            // One thread must come first, since that run supplies the arrangement the others are
            // held to.
            for (const int threads : {1, 2, 8}) {
                SCOPED_TRACE(testing::Message() << "SSM" << ssmVersion << " wrap " << wrap << " "
                                                << threads << " threads");
                Map map = makeMap(rows, cols, vectors, movable);
                SSM ssm;
                // The thread count and the report target are members, so they must be set before
                // sort is called.
                ssm.threadCount = threads;
                std::vector<SwapStageReport> reports;
                ssm.stageReports = &reports;
                ASSERT_TRUE(ssm.sort(map, wrap, 2, ssmVersion, 1.5f));
                ASSERT_FALSE(reports.empty());
                int64_t ahead = 0;
                for (const SwapStageReport& report : reports) {
                    EXPECT_GT(report.groups, 0);
                    EXPECT_LE(report.criticalPath, report.groups);
                    // Only a group solved ahead can be solved again, so the second count cannot
                    // exceed the first.
                    EXPECT_LE(report.redone, report.speculative);
                    ahead += report.speculative;
                }
                if (threads == 1) {
                    // A single thread solves each group in its turn, so no stage may report work
                    // done ahead.
                    EXPECT_EQ(ahead, 0);
                }
                if (threads == 1)
                    expected = arrangement(map);
                else
                    EXPECT_EQ(arrangement(map), expected);
            }
        }
    }
}

TEST(SSM, PassesSharedAmongThreadsKeepTheArrangement) {
    // Every pass on the threads, however little its groups leave to share, so that
    // groups are solved ahead, checked and solved again: the records come back in
    // the order of one thread.
    const int rows = 32, cols = 30;
    const auto vectors = test::clusteredVectors(rows * cols, kLength, 12, 100.0f, 21);
    std::vector<Place> input(rows * cols);
    // The records point into vectors and do not own their features, so copies of input share them
    // and vectors must outlive every run. Every seventh record is fixed, starting with record 0.
    for (int c = 0; c < rows * cols; ++c)
        input[c] = {c, c % 7 == 0 ? 0 : 1, vectors[c].data(), kLength};
    using Variant = const char* (*)(Place*, int32_t, int32_t, int32_t, int32_t, const SortRun&);
    const struct {
        const char* name;
        Variant sort;
    } variants[] = {
        {"SSM1", sortSSM1},
        {"SSM2", sortSSM2},
        {"SSM3", [](Place* p, int32_t r, int32_t c, int32_t l, int32_t w,
                    const SortRun& run) { return sortSSM3(p, r, c, l, w, 50, 1.5f, run); }},
        {"SSM4", [](Place* p, int32_t r, int32_t c, int32_t l, int32_t w,
                    const SortRun& run) { return sortSSM4(p, r, c, l, w, 50, 1.5f, run); }},
    };
    auto ids = [](const std::vector<Place>& places) {
        std::vector<int> out;
        for (const Place& place : places)
            out.push_back(place.id);
        return out;
    };
    for (const auto& variant : variants) {
        for (const int32_t wrap : {1, 0}) {
            std::vector<Place> single = input;
            // The default SortRun gives the reference order for this variant and border, and the
            // threaded runs below start from the same input.
            variant.sort(single.data(), rows, cols, kLength, wrap, SortRun{});
            for (const int threads : {2, 8}) {
                SCOPED_TRACE(testing::Message()
                             << variant.name << " wrap " << wrap << " " << threads << " threads");
                std::vector<Place> places = input;
                // A new list for each run, so the stages checked below belong to this thread count
                // alone.
                std::vector<SwapStageReport> reports;
                variant.sort(places.data(), rows, cols, kLength, wrap,
                             SortRun{threads, &reports, 0.0});
                EXPECT_EQ(ids(places), ids(single));
                ASSERT_FALSE(reports.empty());
                for (const SwapStageReport& report : reports)
                    EXPECT_LE(report.redone, report.speculative);
            }
        }
    }
}

TEST(SSMSchedule, RadiiOfAHundredSquareGrid) {
    const SweepSchedule a = scheduleA(100, 100);
    EXPECT_EQ(a.initialRadius, 50);
    // Each stage halves d and drops the fraction, and 30 radii over five stages make six per
    // stage. The first six start at 50 / 2 = 25, the last six come from d = 3 and stay at 1.
    ASSERT_EQ(a.sweepRadii.size(), 30u) << "stages at d = 50, 25, 12, 6, 3";
    EXPECT_EQ(std::vector<int>(a.sweepRadii.begin(), a.sweepRadii.begin() + 6),
              (std::vector<int>{25, 22, 20, 18, 16, 14}));
    EXPECT_EQ(std::vector<int>(a.sweepRadii.end() - 6, a.sweepRadii.end()),
              (std::vector<int>{1, 1, 1, 1, 1, 1}));

    const std::vector<int> b = scheduleB(100, 100);
    ASSERT_EQ(b.size(), 25u);
    EXPECT_EQ(b[0], 50);
    EXPECT_EQ(b[1], 42);
    EXPECT_EQ(b.back(), 1);

    const SweepSchedule c = scheduleC(100, 100);
    EXPECT_EQ(c.initialRadius, 100);
    // The sweeps come in tens, so the total must divide by ten whatever the number of stages.
    EXPECT_EQ(c.sweepRadii.size() % 10, 0u);
}

TEST(SSMSchedule, DrawWindowReachesAGroupOnElongatedGrids) {
    // The expected windows are odd, at least 2 * radius + 1, and wide enough to hold g cells once
    // cut to the grid. For 4 by 8 with g = 30, a window of 7 leaves 4 * 7 = 28 cells, so it grows
    // to 9, which leaves 4 * 8 = 32.
    const struct {
        int radius, rows, cols, g, window;
    } cases[] = {
        {50, 100, 100, 30, 101}, {1, 100, 100, 30, 7}, {2, 5, 5, 25, 5},
        {1, 1, 100, 30, 31},     {1, 4, 8, 30, 9},     {0, 2, 10, 20, 11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scheduleBWindow(c.radius, c.rows, c.cols, c.g), c.window)
            << c.rows << " x " << c.cols << " radius " << c.radius;
}

TEST(SSM, ElongatedGridsEndAndSort) {
    for (const auto& [rows, cols] : {std::pair{1, 100}, std::pair{4, 8}, std::pair{100, 1}}) {
        SCOPED_TRACE(testing::Message() << rows << " x " << cols);
        const auto vectors = test::randomVectors(rows * cols, 3, 11, 255.0f);
        std::vector<Place> places = test::makePlaces(vectors);
        // Measured before the call, because the sort rearranges places itself.
        const double before = test::meanNeighbourDistance(places, rows, cols, 3);
        EXPECT_STREQ(sortSSM4(places.data(), rows, cols, 3, 1, 0, 1.0f), "SSM4");
        // Ending with a valid order is not enough: the mean distance between neighbours must fall
        // by more than a quarter.
        EXPECT_LT(test::meanNeighbourDistance(places, rows, cols, 3), before * 0.75);
    }
}

TEST(SSM, QuadVariantKeepsEveryRecordOnThinGrids) {
    // A radius that wraps onto the same column or row gives quads whose cells coincide.
    for (const auto& [rows, cols] :
         {std::pair{1, 8}, std::pair{8, 1}, std::pair{3, 3}, std::pair{2, 6}}) {
        SCOPED_TRACE(testing::Message() << rows << " x " << cols);
        const auto vectors = test::randomVectors(rows * cols, 3, 12, 255.0f);
        std::vector<Place> places = test::makePlaces(vectors);
        // On a 1 by 8 grid a step down wraps back to row 0, so two cells of a quad are the same
        // one. Writing them back as if they were separate could double one record and lose
        // another, which the permutation check would show.
        sortSSM0(places.data(), rows, cols, 3, 1);
        std::vector<int> ids;
        for (const Place& p : places)
            ids.push_back(p.id);
        EXPECT_TRUE(isPermutation(ids));
    }
}

}  // namespace
}  // namespace vorla
