#include "sorting/SortSSM.h"

#include "sorting/SortPool.h"
#include "sorting/SortSchedule.h"
#include "sorting/SortState.h"
#include "sorting/SwapGroup.h"
#include "sorting/SwapStage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace vorla {

namespace {

constexpr int kGroupSizeB = 30;
constexpr int kHashSlotsB = 481;
constexpr int kBlockStep = 4;

// Per worker: the group's rows of A and B gathered for the matrix product, and the
// product's scratch.
struct GroupScratch {
    std::vector<float> recordValues;
    std::vector<float> mapValues;
    std::vector<float> normsA;
    std::vector<float> normsB;
    SwapGroupScratch product;
};

// The groups of one stage, in the order of the blocks; the window stays centred on
// each block corner.
void drawGroups(SortState& state, int window, int g, CellHashSet& hashSet, SwapGroups& groups) {
    groups.reset(g);
    std::vector<int32_t> group;
    group.reserve(g);
    const long offset = (window - 1) / 2;
    for (int by = 0; by < state.rows; by += kBlockStep) {
        for (int bx = 0; bx < state.cols; bx += kBlockStep) {
            group.clear();
            hashSet.clear();
            // The window reaches at least g distinct cells, so this ends.
            while (static_cast<int>(group.size()) < g) {
                const int cell = state.drawCell(bx - offset, by - offset, window);
                if (hashSet.insert(cell))
                    group.push_back(cell);
            }
            groups.add(group.data());
        }
    }
}

}  // namespace

const char* sortSSM4(Place* places, int32_t rows, int32_t cols, int32_t featuresLen, int32_t wrap,
                     int32_t firstDims, float weight) {
    return sortSSM4(places, rows, cols, featuresLen, wrap, firstDims, weight, SortRun{});
}

const char* sortSSM4(Place* places, int32_t rows, int32_t cols, int32_t featuresLen, int32_t wrap,
                     int32_t firstDims, float weight, const SortRun& run) {
    const char* name = "SSM4";
    if (rows <= 0 || cols <= 0 || featuresLen <= 0)
        return name;
    if (!std::isfinite(weight))
        weight = 1.0f;
    const int cellCount = rows * cols;
    const int g = std::min(cellCount, kGroupSizeB);
    // Fewer than two cells can swap nothing.
    if (g < 2)
        return name;
    const std::unique_ptr<SortPool> pool =
        run.threads > 1 ? std::make_unique<SortPool>(run.threads) : nullptr;
    SortState state(places, rows, cols, featuresLen, wrap, firstDims, weight, pool.get());

    // The squared lengths of the records' values do not change during the sort, nor
    // those of the filtered map during a stage: each is computed once, not per group.
    std::vector<float> recordNorms(cellCount);
    std::vector<float> mapNorms(cellCount);
    forEachIndex(pool.get(), cellCount, 1024, [&](int64_t r, int) {
        squaredNorms(state.valuesOf(static_cast<int32_t>(r)), 1, featuresLen, &recordNorms[r]);
    });

    std::vector<GroupScratch> scratch(pool ? pool->threads() : 1);
    const size_t matrixSize = static_cast<size_t>(g) * featuresLen;
    for (GroupScratch& s : scratch) {
        s.recordValues.resize(matrixSize);
        s.mapValues.resize(matrixSize);
        s.normsA.resize(g);
        s.normsB.resize(g);
    }
    const GroupSolver solve = [&](const int32_t* cells, const int32_t* records, int32_t* columnRow,
                                  int worker) {
        GroupScratch& s = scratch[worker];
        // The group's rows lie anywhere in memory on a large grid; asking for all of
        // them first lets their cache misses overlap.
        for (int j = 0; j < g; ++j) {
            prefetchRow(state.valuesOf(records[j]), featuresLen);
            prefetchRow(state.mapAt(cells[j]), featuresLen);
        }
        for (int j = 0; j < g; ++j) {
            // The records enter the cost weighted as the map buffer is, so both sides
            // of the distance use the same scale.
            std::copy_n(state.valuesOf(records[j]), featuresLen,
                        s.recordValues.data() + static_cast<size_t>(j) * featuresLen);
            std::copy_n(state.mapAt(cells[j]), featuresLen,
                        s.mapValues.data() + static_cast<size_t>(j) * featuresLen);
            s.normsA[j] = recordNorms[records[j]];
            s.normsB[j] = mapNorms[cells[j]];
        }
        solveSwapGroup(s.recordValues.data(), s.mapValues.data(), s.normsA.data(), s.normsB.data(),
                       g, featuresLen, columnRow, s.product);
    };

    CellHashSet hashSet(kHashSlotsB);
    SwapGroups groups;
    for (const int radius : scheduleB(rows, cols)) {
        const auto start = std::chrono::steady_clock::now();
        state.fillPlain();
        state.filterPlain(radius);
        forEachIndex(pool.get(), cellCount, 1024, [&](int64_t c, int) {
            squaredNorms(state.mapAt(static_cast<int>(c)), 1, featuresLen, &mapNorms[c]);
        });
        drawGroups(state, scheduleBWindow(radius, rows, cols, g), g, hashSet, groups);
        SwapStageReport report;
        report.radius = radius;
        solveGroups(state, groups, solve, run.reports ? &report : nullptr);
        if (run.reports) {
            report.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            run.reports->push_back(report);
        }
    }
    state.writeBack(places);
    return name;
}

}  // namespace vorla
