#include "sorting/SortSSM.h"

#include "sorting/LinearAssignment.h"
#include "sorting/SortCost.h"
#include "sorting/SortSchedule.h"
#include "sorting/SortState.h"

#include <algorithm>
#include <cmath>

namespace vorla {

namespace {

constexpr int kGroupSizeA = 20;
constexpr int kHashSlotsA = 321;
constexpr int kBlockStep = 4;
constexpr int32_t kMovableWeight = 10;
constexpr int32_t kFixedWeight = 1000;

struct ScheduleAOptions {
    bool movableOnly;  // draw only cells holding a movable record; weighted map
    int firstDims;
    float weight;
};

// Squared distance of two slices, summed in double so that no slice can push the
// cost past what the conversion to an integer can hold.
double squaredDistance(const float* a, const float* b, int len) {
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
    for (; f < len; ++f) {
        const float d = a[f] - b[f];
        s0 += static_cast<double>(d) * d;
    }
    return (s0 + s1) + (s2 + s3);
}

class ScheduleA {
  public:
    ScheduleA(SortState& state, const ScheduleAOptions& options)
        : state_(state), options_(options), hashSet_(kHashSlotsA) {}

    void run() {
        int candidates = state_.cells;
        if (options_.movableOnly) {
            candidates = 0;
            for (const Place& record : state_.records)
                candidates += record.movable ? 1 : 0;
        }
        g_ = std::min(candidates, kGroupSizeA);
        // Fewer than two cells can swap nothing.
        if (g_ < 2)
            return;
        group_.reserve(g_);
        cost_.resize(static_cast<size_t>(g_) * g_);
        columnRow_.resize(g_);
        before_.resize(g_);

        const SweepSchedule schedule = scheduleA(state_.rows, state_.cols);
        refillAndFilter(schedule.initialRadius);
        for (size_t sweep = 0; sweep < schedule.sweepRadii.size(); ++sweep) {
            const int radius = schedule.sweepRadii[sweep];
            for (int by = 0; by < state_.rows; by += kBlockStep) {
                for (int bx = 0; bx < state_.cols; bx += kBlockStep) {
                    drawGroup(bx, by, radius);
                    swapGroup();
                }
            }
            // Nothing reads the map after the last sweep.
            if (sweep + 1 < schedule.sweepRadii.size())
                refillAndFilter(radius);
        }
    }

  private:
    void refillAndFilter(int radius) {
        if (options_.movableOnly) {
            state_.fillWeighted(kMovableWeight, kFixedWeight);
            state_.filterWeighted(radius);
        } else {
            state_.fillPlain();
            state_.filterPlain(radius);
        }
    }

    // Draws up to `draws` cells from the window of `width` starting at the group's
    // corner; true once the group is full.
    bool drawFrom(long startX, long startY, long width, long draws) {
        for (long n = 0; n < draws; ++n) {
            const int cell = state_.drawCell(startX, startY, width);
            if (options_.movableOnly && !state_.recordAt(cell).movable)
                continue;
            if (!hashSet_.insert(cell))
                continue;
            group_.push_back(cell);
            if (static_cast<int>(group_.size()) == g_)
                return true;
        }
        return false;
    }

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

    void swapGroup() {
        const int len = state_.len;
        for (int j = 0; j < g_; ++j) {
            prefetchRow(state_.valuesAt(group_[j]), len);
            prefetchRow(state_.mapAt(group_[j]), len);
        }
        for (int j = 0; j < g_; ++j) {
            const float* values = state_.valuesAt(group_[j]);
            for (int k = 0; k < g_; ++k) {
                const double distance = squaredDistance(values, state_.mapAt(group_[k]), len);
                cost_[static_cast<size_t>(j) * g_ + k] = shiftedCost(distance, 7);
            }
        }
        solveLinearAssignment(cost_.data(), columnRow_.data(), g_);
        for (int j = 0; j < g_; ++j)
            before_[j] = state_.cellRecord[group_[j]];
        for (int k = 0; k < g_; ++k)
            state_.cellRecord[group_[k]] = before_[columnRow_[k]];
    }

    SortState& state_;
    ScheduleAOptions options_;
    CellHashSet hashSet_;
    int g_ = 0;
    std::vector<int> group_;
    std::vector<int32_t> cost_;
    std::vector<int32_t> columnRow_;
    std::vector<int32_t> before_;
};

const char* runScheduleA(Place* places, int rows, int cols, int featuresLen, int wrap,
                         const ScheduleAOptions& options, const char* name) {
    if (rows <= 0 || cols <= 0 || featuresLen <= 0)
        return name;
    SortState state(places, rows, cols, featuresLen, wrap, options.firstDims, options.weight);
    ScheduleA(state, options).run();
    state.writeBack(places);
    return name;
}

}  // namespace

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
    return runScheduleA(places, rows, cols, featuresLen, wrap, {true, 0, 1.0f}, "SSM1");
}

const char* sortSSM2(Place* places, int32_t rows, int32_t cols, int32_t featuresLen, int32_t wrap) {
    return runScheduleA(places, rows, cols, featuresLen, wrap, {false, 0, 1.0f}, "SSM2");
}

const char* sortSSM3(Place* places, int32_t rows, int32_t cols, int32_t featuresLen, int32_t wrap,
                     int32_t firstDims, float weight) {
    if (!std::isfinite(weight))
        weight = 1.0f;
    return runScheduleA(places, rows, cols, featuresLen, wrap, {false, firstDims, weight}, "SSM3");
}

}  // namespace vorla
