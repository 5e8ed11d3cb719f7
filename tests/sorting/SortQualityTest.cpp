/*
 * Runs five sort variants on generated grids of 480 cells and requires each to at least halve the
 * mean distance between neighbouring cells. Both data sets are crossed with wrap on and off and
 * with every variant, giving 20 runs, each on newly made places because sorting rearranges them.
 */
#include "sorting/SSM.h"
#include "sorting/SortSSM.h"

#include "SortingFixtures.h"

#include <functional>

#include <gtest/gtest.h>

namespace vorla {
namespace {

using Variant = std::function<const char*(Place*, int, int, int, int)>;

struct VariantCase {
    const char* name;
    Variant run;
};

// The lambdas bring all variants to one signature by fixing the two extra arguments of SSM3 and
// SSM4. The name is also the string the call must return.
const VariantCase kVariants[] = {
    {"SSM0", [](Place* p, int r, int c, int l, int w) { return sortSSM0(p, r, c, l, w); }},
    {"SSM1", [](Place* p, int r, int c, int l, int w) { return sortSSM1(p, r, c, l, w); }},
    {"SSM2", [](Place* p, int r, int c, int l, int w) { return sortSSM2(p, r, c, l, w); }},
    {"SSM3",
     [](Place* p, int r, int c, int l, int w) { return sortSSM3(p, r, c, l, w, 50, 1.5f); }},
    {"SSM4",
     [](Place* p, int r, int c, int l, int w) { return sortSSM4(p, r, c, l, w, 50, 1.5f); }},
};

// `len` must match what `make` produces, as distances read that many values through raw pointers.
struct DataCase {
    const char* name;
    int len;
    std::vector<std::vector<float>> (*make)(int count);
};

const DataCase kData[] = {
    {"random colours", 3, [](int count) { return test::randomVectors(count, 3, 21, 255.0f); }},
    {"clustered vectors", 117,
     [](int count) { return test::clusteredVectors(count, 117, 8, 100.0f, 22); }},
};

TEST(SortQuality, EveryVariantHalvesTheNeighbourDistance) {
    const int rows = 20, cols = 24;
    for (const DataCase& data : kData) {
        // The places point into these vectors, which therefore live across all runs.
        const auto vectors = data.make(rows * cols);
        for (const int wrap : {1, 0}) {
            for (const VariantCase& variant : kVariants) {
                SCOPED_TRACE(testing::Message()
                             << data.name << ", " << variant.name << ", wrap " << wrap);
                std::vector<Place> places = test::makePlaces(vectors);
                const double before = test::meanNeighbourDistance(places, rows, cols, data.len);
                EXPECT_STREQ(variant.run(places.data(), rows, cols, data.len, wrap), variant.name);
                const double after = test::meanNeighbourDistance(places, rows, cols, data.len);
                EXPECT_LE(after, 0.5 * before) << "before " << before << " after " << after;
            }
        }
    }
}

}  // namespace
}  // namespace vorla
