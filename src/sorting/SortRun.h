#pragma once
// How a sort runs, beside what it computes: the threads it may use and where it
// reports its passes. Neither changes the arrangement.

#include <cstdint>
#include <vector>

namespace vorla {

// What one pass over the grid did (a stage of the 30-cell variant, a sweep of the
// 20-cell ones), for diagnostics.
struct SwapStageReport {
    int radius = 0;
    int64_t groups = 0;
    // The longest chain of groups each of which shares a cell with an earlier one
    // in the chain: the groups that must wait for one another.
    int64_t criticalPath = 0;
    // Groups solved ahead of their turn on the pool, and how many of those had to be
    // solved again because an earlier group moved a record at one of their cells.
    int64_t speculative = 0;
    int64_t redone = 0;
    // The threads that solved the groups: the pool's, or 1 where the pass ran on
    // the calling thread alone.
    int threads = 1;
    double seconds = 0;
};

struct SortRun {
    // At least 1; the calling thread is one of them.
    int threads = 1;
    // When set, the swap variants append one report per pass.
    std::vector<SwapStageReport>* reports = nullptr;
    // A pass is shared among the threads only when its groups outnumber its
    // critical path this many times (and the last shared pass solved at most half
    // of its groups twice); otherwise it runs on the calling thread alone. Either
    // way the result is the same.
    double minStageParallelism = 3.0;
};

}  // namespace vorla
