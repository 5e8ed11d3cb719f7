/*
 * Checks the in-place box filter against a brute-force mean that visits each cell of the window in
 * double precision. The parameterized cases put the plain and the weighted filter through the same
 * grids, while the later tests pin a constant map, the exact border cells of a mirrored row and
 * the precision on a long grid. wrapIndex states the border rule for both the reference and the
 * long-grid test, so changing it moves the expected values and not the filter. The filter
 * overwrites its input, so expectations are taken from the map, or from a copy, as it was before
 * the call.
 */
#include "sorting/BoxFilter.h"

#include "SortingFixtures.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vorla {
namespace {

// Maps an index beyond the grid to the cell that stands in for it.
int wrapIndex(int v, int n, bool wrap) {
    // The second modulo is needed because % keeps the sign in C++: with n = 5, v = -1 gives -1,
    // then 4, then 4.
    if (wrap)
        return ((v % n) + n) % n;
    // The low side reflects about cell 0 without repeating it, so -1 becomes 1. The high side
    // repeats the last cell, so n becomes n - 1.
    if (v < 0)
        v = -v;
    if (v >= n)
        v = 2 * n - 1 - v;
    // One reflection does not suffice when the radius exceeds the grid: with n = 3, v = -9 becomes
    // 9, then -4, and is clamped to 0.
    return std::clamp(v, 0, n - 1);
}

// The window mean by its definition, one window at a time.
std::vector<double> referenceMean(const std::vector<float>& map,
                                  const std::vector<int32_t>& weights, int rows, int cols, int len,
                                  int radius, bool wrap) {
    std::vector<double> out(map.size());
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            for (int f = 0; f < len; ++f) {
                double sum = 0;
                double weightSum = 0;
                for (int dy = -radius; dy <= radius; ++dy) {
                    for (int dx = -radius; dx <= radius; ++dx) {
                        // A cell that several offsets map to is counted once for each of them, in
                        // the sum and in the weight alike.
                        const int c =
                            wrapIndex(y + dy, rows, wrap) * cols + wrapIndex(x + dx, cols, wrap);
                        sum += map[c * len + f];
                        // Weights enter only the divisor, so a weighted map must already hold
                        // value times weight for the quotient to be the weighted mean. An empty
                        // vector counts each visit as 1.
                        weightSum += weights.empty() ? 1.0 : weights[c];
                    }
                }
                out[(y * cols + x) * len + f] = sum / weightSum;
            }
        }
    }
    return out;
}

struct FilterCase {
    int rows, cols, len, radius;
    bool wrap;
};

class BoxFilterCases : public ::testing::TestWithParam<FilterCase> {};

TEST_P(BoxFilterCases, EqualsTheWindowMean) {
    const FilterCase fc = GetParam();
    const auto vectors = test::randomVectors(fc.rows * fc.cols, fc.len, 7);
    std::vector<float> map;
    // Cells follow one another, so component f of cell c lies at c * len + f, as the reference
    // reads it.
    for (const auto& v : vectors)
        map.insert(map.end(), v.begin(), v.end());
    const auto expected = referenceMean(map, {}, fc.rows, fc.cols, fc.len, fc.radius, fc.wrap);
    FilterScratch scratch;
    filterMap(map.data(), fc.rows, fc.cols, fc.len, fc.radius, fc.wrap, scratch);
    for (size_t i = 0; i < map.size(); ++i)
        ASSERT_NEAR(map[i], expected[i], 1e-5) << i;
}

TEST_P(BoxFilterCases, WeightedEqualsTheWeightedWindowMean) {
    const FilterCase fc = GetParam();
    const auto vectors = test::randomVectors(fc.rows * fc.cols, fc.len, 9);
    std::vector<float> map;
    std::vector<int32_t> weights;
    for (size_t c = 0; c < vectors.size(); ++c) {
        // Every third cell weighs 100 times as much as the others, so dividing by the number of
        // cells instead of their weights would miss the expected mean clearly.
        weights.push_back(c % 3 == 0 ? 1000 : 10);
        for (float v : vectors[c])
            map.push_back(v * weights.back());
    }
    const auto expected = referenceMean(map, weights, fc.rows, fc.cols, fc.len, fc.radius, fc.wrap);
    FilterScratch scratch;
    filterMapWeighted(map.data(), weights.data(), fc.rows, fc.cols, fc.len, fc.radius, fc.wrap,
                      scratch);
    for (size_t i = 0; i < map.size(); ++i)
        ASSERT_NEAR(map[i], expected[i], 1e-4) << i;
}

// Windows smaller than, equal to and larger than the grid, both border modes,
// single rows and columns.
INSTANTIATE_TEST_SUITE_P(
    Grids, BoxFilterCases,
    ::testing::Values(FilterCase{5, 7, 3, 0, true}, FilterCase{5, 7, 3, 1, true},
                      FilterCase{5, 7, 3, 1, false}, FilterCase{6, 4, 2, 3, true},
                      FilterCase{6, 4, 2, 3, false}, FilterCase{3, 3, 1, 9, true},
                      FilterCase{3, 3, 1, 9, false}, FilterCase{1, 9, 2, 2, true},
                      FilterCase{9, 1, 2, 4, false}, FilterCase{1, 1, 4, 5, false}),
    [](const ::testing::TestParamInfo<FilterCase>& info) {
        // Case names must be unique and limited to letters, digits and underscores, for example
        // 5x7_length3_radius1_torus. The border suffix separates cases that differ in nothing
        // else.
        const FilterCase& c = info.param;
        return std::to_string(c.rows) + "x" + std::to_string(c.cols) + "_length" +
               std::to_string(c.len) + "_radius" + std::to_string(c.radius) +
               (c.wrap ? "_torus" : "_mirrored");
    });

TEST(BoxFilter, TorusOfAConstantMapStaysConstant) {
    // Radius 60 gives a window 121 wide, which goes round the 11 rows exactly 11 times but round
    // the 13 columns unevenly.
    for (const int radius : {0, 1, 3, 10, 60}) {
        SCOPED_TRACE(radius);
        std::vector<float> map(11 * 13 * 2, 42.5f);
        FilterScratch scratch;
        filterMap(map.data(), 11, 13, 2, radius, 1, scratch);
        for (float v : map)
            ASSERT_FLOAT_EQ(v, 42.5f);
    }
}

TEST(BoxFilter, MirroredBorderReflectsLowAndRepeatsHigh) {
    // One row with the column index as value: radius 1 at column 0 averages
    // columns 1, 0, 1; at the last column n - 2, n - 1, n - 1.
    const int n = 6;
    std::vector<float> map(n);
    for (int x = 0; x < n; ++x)
        map[x] = static_cast<float>(x * x);
    FilterScratch scratch;
    filterMap(map.data(), 1, n, 1, 1, 0, scratch);
    EXPECT_FLOAT_EQ(map[0], (1.0f + 0.0f + 1.0f) / 3.0f);
    EXPECT_FLOAT_EQ(map[n - 1], (16.0f + 25.0f + 25.0f) / 3.0f);
}

TEST(BoxFilter, LargeGridLosesNoPrecision) {
    // Large values with small differences over a long side: running float sums would
    // drift by more than the differences.
    const int rows = 40, cols = 3000, radius = 700;
    std::vector<float> map(static_cast<size_t>(rows) * cols);
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = 100000.0f + static_cast<float>(i % 7);
    // The filter works in place, so the window sums below need this copy of the input.
    const std::vector<float> source = map;
    FilterScratch scratch;
    filterMap(map.data(), rows, cols, 1, radius, 1, scratch);
    // The cells include the first and the last of the grid and the end of row 19. Each reference
    // sum reads 1401 * 1401 values, close to two million, so only a few cells are checked.
    for (const int cell : {0, 1234, 59999, 119999}) {
        const int y = cell / cols, x = cell % cols;
        double sum = 0;
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                sum += source[wrapIndex(y + dy, rows, true) * cols + wrapIndex(x + dx, cols, true)];
        // Near 100000 neighbouring floats are 1/128 apart, so the tolerance leaves between two and
        // three steps of rounding.
        EXPECT_NEAR(map[cell], sum / ((2.0 * radius + 1) * (2.0 * radius + 1)), 0.02) << cell;
    }
}

}  // namespace
}  // namespace vorla
