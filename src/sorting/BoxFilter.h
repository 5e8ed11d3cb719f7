#pragma once
// The box filter of the Self-Sorting Map: replaces each cell of a cell-major map
// buffer (rows x cols cells of `len` floats) by the mean of the (2r+1) x (2r+1)
// cells centred on it. With wrap 1 the grid is a torus; with wrap 0 the border is
// mirrored: index -1 reads 1 (no repeat of the border cell) and index n reads
// n - 1 (the border cell repeated). The window may be larger than the grid; the
// cells it reaches more than once count as often as it reaches them.
//
// Scratch memory lives in a FilterScratch that the caller keeps for a whole sort,
// so a filter call allocates nothing once the scratch has grown. It is small: a row
// and a strip of columns per thread, never a second map.
//
// With a pool the rows, then the strips of columns, are shared among its threads;
// every value is computed with the same arithmetic whoever computes it, so the
// result does not depend on the pool.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vorla {

class SortPool;

struct FilterScratch {
    struct Worker {
        std::vector<float> line;
        std::vector<double> sums;
    };
    std::vector<Worker> workers;
    std::vector<int32_t> rowIndex;
    std::vector<int32_t> colIndex;
    std::vector<float> weightMeans;
};

void filterMap(float* map, int rows, int cols, int len, int radius, int wrap,
               FilterScratch& scratch, SortPool* pool = nullptr);

// Writes row y of the map's input, cols x len floats, to `line`; called once per
// row, from any thread of the pool.
using RowSource = std::function<void(int y, float* line)>;

// The same where the input comes from source row by row and the map buffer only
// receives the result: filling and filtering in one pass over memory. Without a
// source, the map buffer is the input.
void filterMap(const RowSource& source, float* map, int rows, int cols, int len, int radius,
               int wrap, FilterScratch& scratch, SortPool* pool = nullptr);

// The map buffer holds weight x value per cell and `weights` one weight per cell
// (at least 1); the result is the window sum of the weighted values divided by
// the window sum of the weights, i.e. plain values again.
void filterMapWeighted(float* map, const int32_t* weights, int rows, int cols, int len, int radius,
                       int wrap, FilterScratch& scratch, SortPool* pool = nullptr);
void filterMapWeighted(const RowSource& source, float* map, const int32_t* weights, int rows,
                       int cols, int len, int radius, int wrap, FilterScratch& scratch,
                       SortPool* pool = nullptr);

}  // namespace vorla
