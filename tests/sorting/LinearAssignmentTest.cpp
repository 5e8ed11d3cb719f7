/*
 * Tests the assignment solver in three ways: its total cost against an exact optimum for up to 14
 * rows, its assignment on larger matrices built around a single known optimum, and the equality of
 * the results from its two code paths. Costs are stored row by row in an n by n array. The result
 * is indexed by column, so columnRow[col] is the row that gets that column, and the checks rely on
 * this direction. Fixed seeds start the random engines.
 */
#include "sorting/LinearAssignment.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace vorla {
namespace {

// The optimum by dynamic programming over the sets of columns already given.
int64_t optimalCost(const std::vector<int32_t>& cost, int n) {
    // One entry for each set of columns, with the maximum marking a set not reached yet. The table
    // doubles with each column: n = 14 takes 16384 entries.
    std::vector<int64_t> best(size_t(1) << n, std::numeric_limits<int64_t>::max());
    best[0] = 0;
    // Adding a column makes the number larger, so counting upward completes best[used] before it
    // is read.
    for (uint32_t used = 0; used < (1u << n); ++used) {
        if (best[used] == std::numeric_limits<int64_t>::max())
            continue;
        // Rows are placed in order, so the number of columns taken is also the next row: with used
        // = 1011 in binary, rows 0 to 2 are placed and row 3 follows.
        const int row = __builtin_popcount(used);
        if (row == n)
            continue;
        for (int col = 0; col < n; ++col) {
            if (used & (1u << col))
                continue;
            const uint32_t next = used | (1u << col);
            best[next] = std::min(best[next], best[used] + cost[row * n + col]);
        }
    }
    return best[(1u << n) - 1];
}

struct AssignmentCase {
    int n;
    int32_t low, high;  // the cost range; a narrow one makes many ties
};

TEST(LinearAssignment, FindsTheOptimumOnRandomMatrices) {
    const AssignmentCase cases[] = {{1, 0, 100}, {2, 0, 100},       {3, 0, 3},
                                    {5, 0, 1},   {6, -50, 50},      {8, 0, 1000000},
                                    {10, 0, 4},  {12, 0, 33554432}, {14, -33554432, 33554432},
                                    {14, 0, 10}};
    std::mt19937 random(3);
    for (const AssignmentCase& ac : cases) {
        for (int trial = 0; trial < 20; ++trial) {
            SCOPED_TRACE(testing::Message() << "n " << ac.n << " range " << ac.low << ".."
                                            << ac.high << " trial " << trial);
            std::uniform_int_distribution<int32_t> value(ac.low, ac.high);
            std::vector<int32_t> cost(ac.n * ac.n);
            for (int32_t& c : cost)
                c = value(random);
            // The -1 makes a column the solver leaves unwritten fail the permutation check.
            std::vector<int32_t> columnRow(ac.n, -1);
            solveLinearAssignment(cost.data(), columnRow.data(), ac.n);

            // Sorted as a copy, because the cost below needs the rows in column order.
            std::vector<int32_t> rows = columnRow;
            std::sort(rows.begin(), rows.end());
            for (int i = 0; i < ac.n; ++i)
                ASSERT_EQ(rows[i], i) << "not a permutation";
            int64_t total = 0;
            for (int col = 0; col < ac.n; ++col)
                total += cost[columnRow[col] * ac.n + col];
            // Only the cost is compared: with values from 0 to 1 several assignments can share the
            // optimum, and the reference does not say which one to expect.
            ASSERT_EQ(total, optimalCost(cost, ac.n));
        }
    }
}

TEST(LinearAssignment, SolvesTheSorterSizesToAPermutation) {
    // 20 and 30 are beyond the reference; a matrix with a known optimum stands in:
    // zero on a shuffled diagonal, positive elsewhere.
    std::mt19937 random(5);
    for (const int n : {20, 30, 40}) {
        std::vector<int> target(n);
        for (int i = 0; i < n; ++i)
            target[i] = i;
        std::shuffle(target.begin(), target.end(), random);
        // Any other permutation uses at least two positive entries, so the optimum of cost 0 is
        // unique and the assignment itself can be compared.
        std::vector<int32_t> cost(n * n);
        for (int row = 0; row < n; ++row)
            for (int col = 0; col < n; ++col)
                cost[row * n + col] =
                    target[row] == col ? 0 : 1 + static_cast<int32_t>(random() % 1000);
        std::vector<int32_t> columnRow(n);
        solveLinearAssignment(cost.data(), columnRow.data(), n);
        // The result runs from column to row, the inverse of target: if target[3] is 7,
        // columnRow[7] must be 3.
        for (int row = 0; row < n; ++row)
            EXPECT_EQ(columnRow[target[row]], row) << "n " << n;
    }
}

TEST(LinearAssignment, VectorKernelsGiveThePortableAssignment) {
    // Not just an optimum: the same one, ties included, on both paths, for sizes
    // around the vector width and cost ranges that take the 32-bit keys, the 64-bit
    // keys and the plain search.
    const int sizes[] = {2, 3, 7, 8, 9, 15, 16, 17, 20, 29, 30, 31, 32, 33, 40};
    const struct {
        int32_t low, high;
    } ranges[] = {{0, 1},
                  {0, 3},
                  {0, 1000},
                  {-1000, 1000},
                  {0, 1 << 20},
                  {0, 1 << 25},
                  {-(1 << 25), 1 << 25},
                  {0, std::numeric_limits<int32_t>::max()},
                  {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}};
    std::mt19937 random(7);
    for (const int n : sizes) {
        // Narrow ranges force ties, for example 1600 entries drawn from two values at n = 40, so a
        // path that breaks ties in another order shows up here. The last range covers the whole of
        // int32_t.
        for (const auto& range : ranges) {
            std::uniform_int_distribution<int32_t> value(range.low, range.high);
            for (int trial = 0; trial < 25; ++trial) {
                std::vector<int32_t> cost(n * n);
                for (int32_t& c : cost)
                    c = value(random);
                std::vector<int32_t> vector(n, -1), portable(n, -1);
                // The two calls get the same costs and differ only in the last argument, so a
                // mismatch comes from the path it selects.
                solveLinearAssignment(cost.data(), vector.data(), n, true);
                solveLinearAssignment(cost.data(), portable.data(), n, false);
                ASSERT_EQ(vector, portable)
                    << "n " << n << " range " << range.low << ".." << range.high;
            }
        }
    }
}

}  // namespace
}  // namespace vorla
