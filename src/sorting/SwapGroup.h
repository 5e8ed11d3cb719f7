#pragma once
// The swap-group step of the fine-to-coarse sorter: the cost of giving each of g
// records one of g cells, computed with one single-precision matrix product
// (OpenBLAS CBLAS), then the minimum-cost assignment. OpenBLAS splits a product
// over rows and columns only, never along the shared dimension, and runs a product
// of this size on the calling thread, so the costs do not depend on its thread
// count. Safe to call from several threads with separate scratch.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorla {

struct SwapGroupScratch {
    std::vector<float> product;
    std::vector<float> normsA;
    std::vector<float> normsB;
    std::vector<int32_t> cost;
};

// out[i] = the squared length of row i of the rows x len row-major matrix m.
void squaredNorms(const float* m, int rows, int len, float* out);

// A (g x len): the records' values; B (g x len): the filtered map at the cells.
// cost[j][k] = (|A_j|^2 - 2 A_j.B_k + |B_k|^2) saturated to 32 bits, shifted right
// by 6. On return columnRow[k] is the record (row of A) that cell k receives.
void solveSwapGroup(const float* a, const float* b, int g, int len, int32_t* columnRow,
                    SwapGroupScratch& scratch);

// The same with the squared row lengths given: normsA[j] of row j of A, normsB[k] of
// row k of B, as squaredNorms computes them.
void solveSwapGroup(const float* a, const float* b, const float* normsA, const float* normsB, int g,
                    int len, int32_t* columnRow, SwapGroupScratch& scratch);

}  // namespace vorla
