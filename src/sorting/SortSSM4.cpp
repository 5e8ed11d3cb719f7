#include "sorting/SortSSM.h"

#include "sorting/SortPool.h"
#include "sorting/SortSchedule.h"
#include "sorting/SortState.h"
#include "sorting/SwapGroup.h"
#include "sorting/SwapStage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>

namespace vorla {

namespace {

constexpr int kGroupSizeB = 30;
constexpr int kHashSlotsB = 481;
constexpr int kBlockStep = 4;

// The costs of a group are one matrix product of the records' values (A) and the
// filtered map at the cells (B). A slot keeps both gathered, so solving the group
// again after some records changed gathers only their rows; the product itself is
// always taken whole, so that every cost comes out of the same computation.
class ProductSolver : public GroupSolver {
  public:
    ProductSolver(const SortState& state, const std::vector<float>& recordNorms,
                  const std::vector<float>& mapNorms, int g)
        : state_(state), recordNorms_(recordNorms), mapNorms_(mapNorms), g_(g) {}

    void reserve(int count) override {
        const size_t matrixSize = static_cast<size_t>(g_) * state_.len;
        while (static_cast<int>(slots_.size()) < count) {
            Slot& slot = slots_.emplace_back();
            slot.recordValues.resize(matrixSize);
            slot.mapValues.resize(matrixSize);
            slot.normsA.resize(g_);
            slot.normsB.resize(g_);
        }
    }

    void solve(int slot, const int32_t* cells, const int32_t* records,
               int32_t* columnRow) override {
        Slot& s = slots_[slot];
        const int len = state_.len;
        for (int j = 0; j < g_; ++j) {
            gatherRecord(s, j, records[j]);
            std::copy_n(state_.map.data() + static_cast<size_t>(cells[j]) * len, len,
                        s.mapValues.data() + static_cast<size_t>(j) * len);
            s.normsB[j] = mapNorms_[cells[j]];
        }
        solveSwapGroup(s.recordValues.data(), s.mapValues.data(), s.normsA.data(), s.normsB.data(),
                       g_, len, columnRow, s.product);
    }

    void resolve(int slot, const int32_t*, const int32_t* records, const int32_t* changed,
                 int changedCount, int32_t* columnRow) override {
        Slot& s = slots_[slot];
        for (int c = 0; c < changedCount; ++c)
            gatherRecord(s, changed[c], records[changed[c]]);
        solveSwapGroup(s.recordValues.data(), s.mapValues.data(), s.normsA.data(), s.normsB.data(),
                       g_, state_.len, columnRow, s.product);
    }

    void prefetch(const int32_t* cells, const int32_t* records) override {
        for (int j = 0; j < g_; ++j) {
            prefetchRow(state_.valuesOf(records[j]), state_.len);
            prefetchRow(state_.map.data() + static_cast<size_t>(cells[j]) * state_.len, state_.len);
        }
    }

  private:
    struct Slot {
        std::vector<float> recordValues;
        std::vector<float> mapValues;
        std::vector<float> normsA;
        std::vector<float> normsB;
        SwapGroupScratch product;
    };

    // The records enter the cost weighted as the map buffer is, so both sides of the
    // distance use the same scale.
    void gatherRecord(Slot& s, int j, int32_t record) {
        std::copy_n(state_.valuesOf(record), state_.len,
                    s.recordValues.data() + static_cast<size_t>(j) * state_.len);
        s.normsA[j] = recordNorms_[record];
    }

    const SortState& state_;
    const std::vector<float>& recordNorms_;
    const std::vector<float>& mapNorms_;
    int g_;
    std::vector<Slot> slots_;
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
    state.minStageParallelism = run.minStageParallelism;

    // The squared lengths of the records' values do not change during the sort, nor
    // those of the filtered map during a stage: each is computed once, not per group.
    std::vector<float> recordNorms(cellCount);
    std::vector<float> mapNorms(cellCount);
    forEachIndex(pool.get(), cellCount, 1024, [&](int64_t r, int) {
        squaredNorms(state.valuesOf(static_cast<int32_t>(r)), 1, featuresLen, &recordNorms[r]);
    });

    ProductSolver solver(state, recordNorms, mapNorms, g);

    // The draws depend only on the generator and the grid, so the groups of the
    // next stage are drawn (and ordered for the pool) while this one is solved.
    const std::vector<int> radii = scheduleB(rows, cols);
    CellHashSet hashSet(kHashSlotsB);
    SwapGroups groups[2];
    auto draw = [&](size_t stage) {
        SwapGroups& into = groups[stage % 2];
        drawGroups(state, scheduleBWindow(radii[stage], rows, cols, g), g, hashSet, into);
        if (pool)
            into.order(cellCount);
    };
    draw(0);
    for (size_t stage = 0; stage < radii.size(); ++stage) {
        const auto start = std::chrono::steady_clock::now();
        state.fillAndFilterPlain(radii[stage]);
        forEachIndex(pool.get(), cellCount, 1024, [&](int64_t c, int) {
            squaredNorms(state.mapAt(static_cast<int>(c)), 1, featuresLen, &mapNorms[c]);
        });
        SwapStageReport report;
        report.radius = radii[stage];
        const std::function<void()> drawNext = [&, stage] { draw(stage + 1); };
        solveGroups(state, groups[stage % 2], solver, run.reports ? &report : nullptr,
                    stage + 1 < radii.size() ? drawNext : std::function<void()>());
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
