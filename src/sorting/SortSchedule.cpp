#include "sorting/SortSchedule.h"

#include <algorithm>

namespace vorla {

SweepSchedule scheduleA(int rows, int cols) {
    SweepSchedule schedule;
    int d = std::max(rows, cols) / 2;
    schedule.initialRadius = d;
    for (;;) {
        // Computed in single precision, as the radii must match across platforms.
        const float h = static_cast<float>(d / 2);
        for (int s = 0; s < 6; ++s) {
            const float radius = h - static_cast<float>(s) * (h * 0.5f / 6.0f);
            schedule.sweepRadii.push_back(std::max(1, static_cast<int>(radius)));
        }
        if (d <= 3)
            break;
        d /= 2;
    }
    return schedule;
}

SweepSchedule scheduleC(int rows, int cols) {
    SweepSchedule schedule;
    int d = std::max(rows, cols);
    schedule.initialRadius = d;
    for (;;) {
        const float h = static_cast<float>(d / 2);
        for (int s = 0; s < 10; ++s) {
            const float radius = std::max(
                {1.0f, static_cast<float>(d / 4), h - static_cast<float>(s) * (h * 0.5f / 10.0f)});
            schedule.sweepRadii.push_back(static_cast<int>(radius));
        }
        if (d <= 3)
            break;
        d /= 2;
    }
    return schedule;
}

std::vector<int> scheduleB(int rows, int cols) {
    std::vector<int> radii;
    float r = static_cast<float>(std::max(rows, cols)) * 0.5f;
    do {
        radii.push_back(static_cast<int>(std::max(1.0f, r)));
        r *= 0.85f;
    } while (r > 0.92f);
    return radii;
}

int scheduleBWindow(int radius, int rows, int cols, int g) {
    // Growing until F x F reaches g is not enough on an elongated grid, where the
    // window wraps onto cells it already holds and drawing would never end.
    int f = 2 * radius + 1;
    while (static_cast<long>(std::min(f, cols)) * std::min(f, rows) < g)
        f += 2;
    return f;
}

}  // namespace vorla
