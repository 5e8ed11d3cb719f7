/*
 * Sorts by repeated sweeps: the current arrangement is filtered into a smoothed map, one group of
 * up to 20 distinct cells is drawn per block, and the records of each group are reassigned among
 * its cells by their distance to the map. runScheduleA copies the caller's records into a
 * SortState, lets ScheduleA walk the radii of scheduleA, and writes the arrangement back at the
 * end. DistanceSolver supplies the costs when solveGroups asks for them. The entry points at the
 * end differ only in the options they pass.
 */
#include "sorting/SortSSM.h"

#include "sorting/LinearAssignment.h"
#include "sorting/SortCost.h"
#include "sorting/SortPool.h"
#include "sorting/SortSchedule.h"
#include "sorting/SortState.h"
#include "sorting/SwapStage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace vorla {

namespace {

constexpr int kGroupSizeA = 20;
// Far more slots than the 20 cells a group can hold, so a probe in CellHashSet::insert meets an
// empty slot and ends.
constexpr int kHashSlotsA = 321;
// One group is drawn per 4 x 4 block: a grid of 6 rows and 10 columns has corners at 0 and 4 down
// and 0, 4 and 8 across, so 6 groups a sweep.
constexpr int kBlockStep = 4;
constexpr int32_t kMovableWeight = 10;
// A fixed record weighs 100 times a movable one, so it dominates the filtered map around its cell.
constexpr int32_t kFixedWeight = 1000;

struct ScheduleAOptions {
    bool movableOnly;  // draw only cells holding a movable record; weighted map
    int firstDims;
    float weight;
};

// Squared distance of two slices, summed in double so that no slice can push the
// cost past what the conversion to an integer can hold.
double squaredDistance(const float* a, const float* b, int len) {
    // Four partial sums added in a fixed order. Floating-point addition is not associative, so
    // regrouping them can change the last bits of a cost and with them the arrangement.
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int f = 0;
    for (; f + 4 <= len; f += 4) {
        const float d0 = a[f] - b[f];
        const float d1 = a[f + 1] - b[f + 1];
        const float d2 = a[f + 2] - b[f + 2];
        const float d3 = a[f + 3] - b[f + 3];
        s0 += static_cast<double>(d0) * d0;
        s1 += static_cast<double>(d1) * d1;
        s2 += static_cast<double>(d2) * d2;
        s3 += static_cast<double>(d3) * d3;
    }
    // The values left over when len is no multiple of 4; with len 10 the last two go into s0.
    for (; f < len; ++f) {
        const float d = a[f] - b[f];
        s0 += static_cast<double>(d) * d;
    }
    return (s0 + s1) + (s2 + s3);
}

// The costs of a group are the distances of each record's values to the filtered
// map at each cell, one pair at a time; a slot keeps them, so solving the group
// again after some records changed recomputes only their rows.
class DistanceSolver : public GroupSolver {
  public:
    DistanceSolver(SortState& state, int g) : state_(state), g_(g) {}

    // Slots are only added, so matrices from earlier calls are reused. A slot must exist before
    // solve is called with its number.
    void reserve(int count) override {
        while (static_cast<int>(slots_.size()) < count)
            slots_.emplace_back(static_cast<size_t>(g_) * g_);
    }

    void solve(int slot, const int32_t* cells, const int32_t* records,
               int32_t* columnRow) override {
        for (int j = 0; j < g_; ++j)
            costRow(slots_[slot], j, cells, records[j]);
        solveLinearAssignment(slots_[slot].data(), columnRow, g_);
    }

    // Valid only after solve has filled this slot for the same cells, since the rows not listed
    // are kept from then. `changed` holds positions within the group, not record numbers.
    void resolve(int slot, const int32_t* cells, const int32_t* records, const int32_t* changed,
                 int changedCount, int32_t* columnRow) override {
        for (int c = 0; c < changedCount; ++c)
            costRow(slots_[slot], changed[c], cells, records[changed[c]]);
        solveLinearAssignment(slots_[slot].data(), columnRow, g_);
    }

    void prefetch(const int32_t* cells, const int32_t* records) override {
        for (int j = 0; j < g_; ++j) {
            prefetchRow(state_.valuesOf(records[j]), state_.len);
            prefetchRow(state_.mapAt(cells[j]), state_.len);
        }
    }

  private:
    // Row j is the record at position j, column k the cell at position k: in a group of 20, row 2
    // and column 5 is entry 45. Both solve and resolve fill rows here, so a recomputed row follows
    // the same arithmetic as a first one.
    void costRow(std::vector<int32_t>& cost, int j, const int32_t* cells, int32_t record) {
        const float* values = state_.valuesOf(record);
        for (int k = 0; k < g_; ++k) {
            const double distance = squaredDistance(values, state_.mapAt(cells[k]), state_.len);
            cost[static_cast<size_t>(j) * g_ + k] = shiftedCost(distance, 7);
        }
    }

    SortState& state_;
    int g_;
    std::vector<std::vector<int32_t>> slots_;
};

class ScheduleA {
  public:
    ScheduleA(SortState& state, const ScheduleAOptions& options, const SortRun& run)
        : state_(state), options_(options), run_(run), hashSet_(kHashSlotsA) {}

    // Call order matters: the map must be filtered before the first sweep, because the costs are
    // measured against it, and it stays as it is until the sweep's groups are solved.
    void run() {
        // Fixed records never move, so the cells that hold a movable record are the
        // same for the whole sort.
        drawable_.assign(state_.cells, 1);
        int candidates = state_.cells;
        if (options_.movableOnly) {
            candidates = 0;
            for (int c = 0; c < state_.cells; ++c) {
                drawable_[c] = state_.recordAt(c).movable ? 1 : 0;
                candidates += drawable_[c];
            }
        }
        // A group cannot be larger than the cells it may draw from, or drawGroup would never fill
        // it. With 12 movable records the groups have 12 cells.
        g_ = std::min(candidates, kGroupSizeA);
        // Fewer than two cells can swap nothing.
        if (g_ < 2)
            return;
        group_.reserve(g_);
        DistanceSolver solver(state_, g_);

        const SweepSchedule schedule = scheduleA(state_.rows, state_.cols);
        refillAndFilter(schedule.initialRadius);
        for (size_t sweep = 0; sweep < schedule.sweepRadii.size(); ++sweep) {
            const auto start = std::chrono::steady_clock::now();
            const int radius = schedule.sweepRadii[sweep];
            // The whole sweep is drawn before any group is solved. The draws do not depend on
            // where records lie, but their order fixes which random numbers each block gets, so
            // the block loops must keep theirs.
            groups_.reset(g_);
            for (int by = 0; by < state_.rows; by += kBlockStep) {
                for (int bx = 0; bx < state_.cols; bx += kBlockStep) {
                    drawGroup(bx, by, radius);
                    groups_.add(group_.data());
                }
            }
            SwapStageReport report;
            report.radius = radius;
            solveGroups(state_, groups_, solver, run_.reports ? &report : nullptr);
            // Nothing reads the map after the last sweep.
            if (sweep + 1 < schedule.sweepRadii.size())
                refillAndFilter(radius);
            // The time covers drawing, solving and the filter that prepares the next sweep.
            if (run_.reports) {
                report.seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                run_.reports->push_back(report);
            }
        }
    }

  private:
    void refillAndFilter(int radius) {
        if (options_.movableOnly) {
            state_.fillAndFilterWeighted(radius, kMovableWeight, kFixedWeight);
        } else {
            state_.fillAndFilterPlain(radius);
        }
    }

    // Draws up to `draws` cells from the window of `width` starting at the group's
    // corner; true once the group is full.
    bool drawFrom(long startX, long startY, long width, long draws) {
        // `draws` limits attempts, not hits: a cell that is not drawable or already in the group
        // uses one up too. Returning as soon as the group is full leaves the following random
        // numbers to the next group.
        for (long n = 0; n < draws; ++n) {
            const int cell = state_.drawCell(startX, startY, width);
            if (!drawable_[cell])
                continue;
            if (!hashSet_.insert(cell))
                continue;
            group_.push_back(cell);
            if (static_cast<int>(group_.size()) == g_)
                return true;
        }
        return false;
    }

    // Cells found in one window are kept when the next is tried. With radius 8 and 20 cells, the
    // corner lies 16 left of and above the block corner; 81 draws come from a 33-wide window
    // centred on it, then 80 from a 65-wide one, then 40 each from widths 129, 193 and so on. The
    // radius must be at least 1, as scheduleA ensures, or the window would stay one cell wide.
    void drawGroup(int bx, int by, int radius) {
        group_.clear();
        hashSet_.clear();
        const long startX = bx - 2L * radius;
        const long startY = by - 2L * radius;
        const long m = radius;
        if (drawFrom(startX, startY, 4 * m + 1, 4L * g_ + 1))
            return;
        if (drawFrom(startX, startY, 8 * m + 1, 4L * g_))
            return;
        // The window keeps its corner and grows until it holds enough cells; once it
        // spans the grid every cell can be drawn, so this ends.
        for (long h = 4;; h += 2) {
            if (drawFrom(startX, startY, 4 * m * h + 1, 2L * g_))
                return;
        }
    }

    SortState& state_;
    ScheduleAOptions options_;
    SortRun run_;
    CellHashSet hashSet_;
    int g_ = 0;
    // One flag per cell, 1 where drawFrom may pick it.
    std::vector<uint8_t> drawable_;
    std::vector<int32_t> group_;
    SwapGroups groups_;
};

const char* runScheduleA(Place* places, int rows, int cols, int featuresLen, int wrap,
                         const ScheduleAOptions& options, const SortRun& run, const char* name) {
    // Nothing is read or written for an empty grid or empty slices; the name is returned all the
    // same.
    if (rows <= 0 || cols <= 0 || featuresLen <= 0)
        return name;
    // Declared before the state, which keeps a bare pointer to it, so the pool is destroyed last.
    // Null means the calling thread does everything.
    const std::unique_ptr<SortPool> pool =
        run.threads > 1 ? std::make_unique<SortPool>(run.threads) : nullptr;
    SortState state(places, rows, cols, featuresLen, wrap, options.firstDims, options.weight,
                    pool.get());
    state.minStageParallelism = run.minStageParallelism;
    ScheduleA(state, options, run).run();
    state.writeBack(places);
    return name;
}

}  // namespace

// The count is clamped to the slice: firstDims 8 with 5 values scales all 5, a negative one scales
// none. `map` needs room for (cell + 1) * featuresLen floats.
void copyWeightedFeatures(float* map, int cell, const float* features, int featuresLen,
                          int firstDims, float weight) {
    float* out = map + static_cast<size_t>(cell) * featuresLen;
    const int weighted = std::clamp(firstDims, 0, featuresLen);
    if (weighted == 0 || weight == 1.0f) {
        std::copy(features, features + featuresLen, out);
        return;
    }
    for (int f = 0; f < weighted; ++f)
        out[f] = features[f] * weight;
    std::copy(features + weighted, features + featuresLen, out + weighted);
}

const char* sortSSM1(Place* places, int32_t rows, int32_t cols, int32_t featuresLen, int32_t wrap) {
    return sortSSM1(places, rows, cols, featuresLen, wrap, SortRun{});
}

// Only this variant draws movable cells alone and filters with weights.
const char* sortSSM1(Place* places, int32_t rows, int32_t cols, int32_t featuresLen, int32_t wrap,
                     const SortRun& run) {
    return runScheduleA(places, rows, cols, featuresLen, wrap, {true, 0, 1.0f}, run, "SSM1");
}

const char* sortSSM2(Place* places, int32_t rows, int32_t cols, int32_t featuresLen, int32_t wrap) {
    return sortSSM2(places, rows, cols, featuresLen, wrap, SortRun{});
}

const char* sortSSM2(Place* places, int32_t rows, int32_t cols, int32_t featuresLen, int32_t wrap,
                     const SortRun& run) {
    return runScheduleA(places, rows, cols, featuresLen, wrap, {false, 0, 1.0f}, run, "SSM2");
}

const char* sortSSM3(Place* places, int32_t rows, int32_t cols, int32_t featuresLen, int32_t wrap,
                     int32_t firstDims, float weight) {
    return sortSSM3(places, rows, cols, featuresLen, wrap, firstDims, weight, SortRun{});
}

const char* sortSSM3(Place* places, int32_t rows, int32_t cols, int32_t featuresLen, int32_t wrap,
                     int32_t firstDims, float weight, const SortRun& run) {
    // A NaN or infinite weight would spread into the scaled values and from there into the map and
    // the costs, so it counts as 1.
    if (!std::isfinite(weight))
        weight = 1.0f;
    return runScheduleA(places, rows, cols, featuresLen, wrap, {false, firstDims, weight}, run,
                        "SSM3");
}

}  // namespace vorla
