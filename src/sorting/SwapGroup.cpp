/*
 * Turns two g x len matrices into a table of integer costs and lets the assignment solver pick the
 * record for each cell. The overload without norms computes them into the scratch and forwards to
 * the other, so both produce their costs the same way.
 */
#include "sorting/SwapGroup.h"

#include "sorting/LinearAssignment.h"
#include "sorting/SortCost.h"

#include <cblas.h>

namespace vorla {

void squaredNorms(const float* m, int rows, int len, float* out) {
    for (int i = 0; i < rows; ++i) {
        const float* row = m + static_cast<long>(i) * len;
        out[i] = cblas_sdot(len, row, 1, row, 1);
    }
}

void solveSwapGroup(const float* a, const float* b, int g, int len, int32_t* columnRow,
                    SwapGroupScratch& scratch) {
    if (g <= 0)
        return;
    scratch.normsA.resize(g);
    scratch.normsB.resize(g);
    squaredNorms(a, g, len, scratch.normsA.data());
    squaredNorms(b, g, len, scratch.normsB.data());
    solveSwapGroup(a, b, scratch.normsA.data(), scratch.normsB.data(), g, len, columnRow, scratch);
}

void solveSwapGroup(const float* a, const float* b, const float* normsA, const float* normsB, int g,
                    int len, int32_t* columnRow, SwapGroupScratch& scratch) {
    if (g <= 0)
        return;
    // Widened before the multiplication, so g * g is not computed as an int.
    const size_t cells = static_cast<size_t>(g) * g;
    scratch.product.resize(cells);
    scratch.cost.resize(cells);

    // Entry (j, k) becomes A_j.B_k; the factor 0 on the target makes what an earlier group left
    // there irrelevant.
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, g, g, len, 1.0f, a, len, b, len, 0.0f,
                scratch.product.data(), g);

    for (int j = 0; j < g; ++j) {
        const float* productRow = scratch.product.data() + static_cast<size_t>(j) * g;
        int32_t* costRow = scratch.cost.data() + static_cast<size_t>(j) * g;
        const float normA = normsA[j];
        for (int k = 0; k < g; ++k) {
            // For A_j = (1, 2) and B_k = (3, 5) this is 5 - 2 * 13 + 34 = 13, the same as 2² + 3².
            const float distance = (normA - 2.0f * productRow[k]) + normsB[k];
            costRow[k] = shiftedCost(distance, 6);
        }
    }
    solveLinearAssignment(scratch.cost.data(), columnRow, g);
}

}  // namespace vorla
