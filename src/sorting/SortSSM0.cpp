#include "sorting/SortSSM.h"

#include "sorting/SortSchedule.h"
#include "sorting/SortState.h"

#include <algorithm>
#include <array>

namespace vorla {

namespace {

constexpr int32_t kMovableWeight = 10;
constexpr int32_t kFixedWeight = 1000;

double squaredDistance(const float* a, const float* b, int len) {
    double sum = 0;
    for (int f = 0; f < len; ++f) {
        const double d = static_cast<double>(a[f]) - b[f];
        sum += d * d;
    }
    return sum;
}

// One quad: the best order of its four records, applied at once.
void sortQuad(SortState& state, const std::array<int, 4>& quad) {
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            // Cells that coincide (a radius that wraps onto itself) would duplicate
            // one record and drop another.
            if (quad[i] == quad[j])
                return;
        }
    }
    std::array<int32_t, 4> record{};
    int movable = 0;
    for (int i = 0; i < 4; ++i) {
        record[i] = state.cellRecord[quad[i]];
        movable += state.records[record[i]].movable ? 1 : 0;
    }
    if (movable < 2)
        return;

    double distance[4][4];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            distance[r][c] =
                squaredDistance(state.valuesOf(record[r]), state.mapAt(quad[c]), state.len);
    }

    // Lexicographic order from the identity; the first lowest score wins.
    std::array<int, 4> order{0, 1, 2, 3};
    std::array<int, 4> best = order;
    double bestScore = 0;
    bool found = false;
    do {
        bool movesFixed = false;
        double score = 0;
        for (int c = 0; c < 4; ++c) {
            if (order[c] != c && !state.records[record[order[c]]].movable)
                movesFixed = true;
            score += distance[order[c]][c];
        }
        if (movesFixed)
            continue;
        if (!found || score < bestScore) {
            found = true;
            bestScore = score;
            best = order;
        }
    } while (std::next_permutation(order.begin(), order.end()));

    for (int c = 0; c < 4; ++c) {
        if (best[c] == c)
            continue;
        state.cellRecord[quad[c]] = record[best[c]];
        // The buffer holds filtered values here, so the moved record enters it at
        // that scale; the weighted form is rebuilt before the next filter.
        std::copy_n(state.valuesOf(record[best[c]]), state.len, state.mapAt(quad[c]));
    }
}

}  // namespace

const char* sortSSM0(Place* places, int32_t rows, int32_t cols, int32_t featuresLen, int32_t wrap) {
    const char* name = "SSM0";
    if (rows <= 0 || cols <= 0 || featuresLen <= 0)
        return name;
    SortState state(places, rows, cols, featuresLen, wrap);
    if (state.cells < 2)
        return name;

    const SweepSchedule schedule = scheduleC(rows, cols);
    state.fillAndFilterWeighted(schedule.initialRadius, kMovableWeight, kFixedWeight);
    for (size_t sweep = 0; sweep < schedule.sweepRadii.size(); ++sweep) {
        const int radius = schedule.sweepRadii[sweep];
        for (int y = 0; y < rows; ++y) {
            const int y2 = (y + radius) % rows;
            for (int x = 0; x < cols; ++x) {
                const int x2 = (x + radius) % cols;
                sortQuad(state, {y * cols + x, y * cols + x2, y2 * cols + x, y2 * cols + x2});
            }
        }
        if (sweep + 1 < schedule.sweepRadii.size()) {
            state.fillAndFilterWeighted(radius, kMovableWeight, kFixedWeight);
        }
    }
    state.writeBack(places);
    return name;
}

}  // namespace vorla
