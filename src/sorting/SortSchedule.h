#pragma once
// The radius schedules of the sorting variants, as plain lists the sorters walk.

#include <vector>

namespace vorla {

// Schedules with sweeps (the 20-cell variants and the quad variant): the map is
// filtered with `initialRadius`; each sweep swaps with its radius on the map as last
// filtered and then filters again with that radius.
struct SweepSchedule {
    int initialRadius = 0;
    std::vector<int> sweepRadii;
};

// Six sweeps per stage, stages at d = max(rows, cols) / 2 halving while d > 3.
SweepSchedule scheduleA(int rows, int cols);

// Ten sweeps per stage, stages at d = max(rows, cols) halving while d > 3.
SweepSchedule scheduleC(int rows, int cols);

// The stage radii of the 30-cell variant: r = max(rows, cols) / 2, shrinking by
// 0.85 while it stays above 0.92; each stage filters with its radius, then swaps.
std::vector<int> scheduleB(int rows, int cols);

// The draw window of the 30-cell variant for stage radius R: 2R + 1, grown by 2
// until the window reaches at least g distinct cells of the grid.
int scheduleBWindow(int radius, int rows, int cols, int g);

}  // namespace vorla
