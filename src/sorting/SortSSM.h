#pragma once
// The Self-Sorting Map variants. Each permutes the caller's array of rows x cols
// Place records (row-major) in place so that records with similar slices end up
// in neighbouring cells, and returns its name as a constant text owned by the
// engine. wrap 1 treats the grid as a torus, wrap 0 mirrors it at the border for
// the filter (the swap groups are always drawn modulo the grid). Every record's
// `features` must hold at least featuresLen values; the sorter never writes them.
//
// The random variants draw from a generator of their own seeded with 8, so equal
// input gives equal output whatever else runs. Scratch memory lives for one call.
// Any thread; the records' feature vectors must not change during the call. The
// forms with a SortRun may use its threads (their own, for the call) and report
// their passes; the arrangement is the same whatever the threads.

#include "sorting/Place.h"
#include "sorting/SortRun.h"

#include <cstdint>

namespace vorla {

// Weighted filter; records with movable 0 never leave their cell.
const char* sortSSM1(Place* places, int32_t rows, int32_t cols, int32_t featuresLen, int32_t wrap);
const char* sortSSM1(Place* places, int32_t rows, int32_t cols, int32_t featuresLen, int32_t wrap,
                     const SortRun& run);
// Plain slices, 20-cell swap groups, six sweeps per stage.
const char* sortSSM2(Place* places, int32_t rows, int32_t cols, int32_t featuresLen, int32_t wrap);
const char* sortSSM2(Place* places, int32_t rows, int32_t cols, int32_t featuresLen, int32_t wrap,
                     const SortRun& run);
// As sortSSM2 with the first firstDims values of every slice multiplied by weight.
const char* sortSSM3(Place* places, int32_t rows, int32_t cols, int32_t featuresLen, int32_t wrap,
                     int32_t firstDims, float weight);
const char* sortSSM3(Place* places, int32_t rows, int32_t cols, int32_t featuresLen, int32_t wrap,
                     int32_t firstDims, float weight, const SortRun& run);
// 30-cell swap groups with matrix-product costs over a slowly shrinking radius.
const char* sortSSM4(Place* places, int32_t rows, int32_t cols, int32_t featuresLen, int32_t wrap,
                     int32_t firstDims, float weight);
const char* sortSSM4(Place* places, int32_t rows, int32_t cols, int32_t featuresLen, int32_t wrap,
                     int32_t firstDims, float weight, const SortRun& run);
// Deterministic quad swaps; records with movable 0 never leave their cell.
const char* sortSSM0(Place* places, int32_t rows, int32_t cols, int32_t featuresLen, int32_t wrap);

// Writes one record's slice into the cell-major map buffer at `cell`, multiplying
// the first min(firstDims, featuresLen) values by weight (copied unchanged when
// that count is 0 or the weight is exactly 1).
void copyWeightedFeatures(float* map, int cell, const float* features, int featuresLen,
                          int firstDims, float weight);

}  // namespace vorla
