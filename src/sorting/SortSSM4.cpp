#include "sorting/SortSSM.h"

#include "sorting/SortSchedule.h"
#include "sorting/SortState.h"
#include "sorting/SwapGroup.h"

#include <algorithm>
#include <cmath>

namespace vorla {

namespace {

constexpr int kGroupSizeB = 30;
constexpr int kHashSlotsB = 481;
constexpr int kBlockStep = 4;

}  // namespace

const char* sortSSM4(Place* places, int32_t rows, int32_t cols, int32_t featuresLen, int32_t wrap,
                     int32_t firstDims, float weight) {
    const char* name = "SSM4";
    if (rows <= 0 || cols <= 0 || featuresLen <= 0)
        return name;
    if (!std::isfinite(weight))
        weight = 1.0f;
    SortState state(places, rows, cols, featuresLen, wrap, firstDims, weight);
    const int g = std::min(state.cells, kGroupSizeB);
    // Fewer than two cells can swap nothing.
    if (g < 2)
        return name;

    CellHashSet hashSet(kHashSlotsB);
    std::vector<int> group;
    group.reserve(g);
    const size_t matrixSize = static_cast<size_t>(g) * featuresLen;
    std::vector<float> recordValues(matrixSize);
    std::vector<float> mapValues(matrixSize);
    std::vector<int32_t> columnRow(g);
    std::vector<int32_t> before(g);
    SwapGroupScratch scratch;

    for (const int radius : scheduleB(rows, cols)) {
        state.fillPlain();
        state.filterPlain(radius);
        const int window = scheduleBWindow(radius, rows, cols, g);
        const long offset = (window - 1) / 2;
        for (int by = 0; by < rows; by += kBlockStep) {
            for (int bx = 0; bx < cols; bx += kBlockStep) {
                group.clear();
                hashSet.clear();
                // The window reaches at least g distinct cells, so this ends.
                while (static_cast<int>(group.size()) < g) {
                    const int cell = state.drawCell(bx - offset, by - offset, window);
                    if (hashSet.insert(cell))
                        group.push_back(cell);
                }
                // The group's rows lie anywhere in memory on a large grid; asking for
                // all of them first lets their cache misses overlap.
                for (int j = 0; j < g; ++j) {
                    prefetchRow(state.valuesAt(group[j]), featuresLen);
                    prefetchRow(state.mapAt(group[j]), featuresLen);
                }
                for (int j = 0; j < g; ++j) {
                    // The records enter the cost weighted as the map buffer is, so
                    // both sides of the distance use the same scale.
                    std::copy_n(state.valuesAt(group[j]), featuresLen,
                                recordValues.data() + static_cast<size_t>(j) * featuresLen);
                    std::copy_n(state.mapAt(group[j]), featuresLen,
                                mapValues.data() + static_cast<size_t>(j) * featuresLen);
                }
                solveSwapGroup(recordValues.data(), mapValues.data(), g, featuresLen,
                               columnRow.data(), scratch);
                for (int j = 0; j < g; ++j)
                    before[j] = state.cellRecord[group[j]];
                for (int k = 0; k < g; ++k)
                    state.cellRecord[group[k]] = before[columnRow[k]];
            }
        }
    }
    state.writeBack(places);
    return name;
}

}  // namespace vorla
