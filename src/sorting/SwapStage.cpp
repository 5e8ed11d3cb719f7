#include "sorting/SwapStage.h"

#include "sorting/SortPool.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace vorla {

namespace {

// A short busy wait first: the group waited for is usually a few microseconds from
// done. Then the thread gives way, as the machine may have fewer free cores than
// the pool has threads.
class Backoff {
  public:
    void wait() {
        if (++spins_ < 64) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            return;
        }
        std::this_thread::yield();
    }

  private:
    int spins_ = 0;
};

int32_t loadRecord(std::vector<int32_t>& cellRecord, int32_t cell) {
    return std::atomic_ref<int32_t>(cellRecord[cell]).load(std::memory_order_relaxed);
}

void storeRecord(std::vector<int32_t>& cellRecord, int32_t cell, int32_t record) {
    std::atomic_ref<int32_t>(cellRecord[cell]).store(record, std::memory_order_relaxed);
}

int64_t criticalPath(const SwapGroups& groups, int cells) {
    // depthAt[c]: the longest chain ending in the last group that holds cell c.
    std::vector<int64_t> depthAt(cells, 0);
    int64_t longest = 0;
    for (int64_t index = 0; index < groups.count(); ++index) {
        const int32_t* group = groups.group(index);
        int64_t depth = 0;
        for (int k = 0; k < groups.size(); ++k)
            depth = std::max(depth, depthAt[group[k]]);
        ++depth;
        for (int k = 0; k < groups.size(); ++k)
            depthAt[group[k]] = depth;
        longest = std::max(longest, depth);
    }
    return longest;
}

void solveInTurn(SortState& state, const SwapGroups& groups, const GroupSolver& solve) {
    const int g = groups.size();
    std::vector<int32_t> records(g), columnRow(g);
    for (int64_t index = 0; index < groups.count(); ++index) {
        const int32_t* cells = groups.group(index);
        for (int k = 0; k < g; ++k)
            records[k] = state.cellRecord[cells[k]];
        solve(cells, records.data(), columnRow.data(), 0);
        for (int k = 0; k < g; ++k)
            state.cellRecord[cells[k]] = records[columnRow[k]];
    }
}

// Workers 1 .. n - 1 take the groups in order and solve each on the records they
// find at its cells; worker 0 moves the records group after group, checking each
// solution against the records now at the group's cells and solving again where
// they differ. When the next group is not yet taken, worker 0 takes it itself: all
// before it are in place, so its solution is final.
void solveAhead(SortState& state, const SwapGroups& groups, const GroupSolver& solve,
                SwapStageReport* report) {
    const int g = groups.size();
    const int64_t count = groups.count();
    std::vector<int32_t> seen(static_cast<size_t>(count) * g);
    std::vector<int32_t> solutions(static_cast<size_t>(count) * g);
    const std::unique_ptr<std::atomic<uint8_t>[]> solved(new std::atomic<uint8_t>[count]);
    for (int64_t index = 0; index < count; ++index)
        solved[index].store(0, std::memory_order_relaxed);
    std::atomic<int64_t> next{0};
    // The groups in place; a worker solves no further ahead of it than `ahead`, since
    // the further ahead, the more of the records it sees are moved before its turn.
    std::atomic<int64_t> committed{0};
    const int64_t ahead = 2 * static_cast<int64_t>(state.pool->threads());
    int64_t speculative = 0;
    int64_t redone = 0;

    state.pool->run([&](int worker) {
        if (worker != 0) {
            for (;;) {
                const int64_t index = next.fetch_add(1, std::memory_order_relaxed);
                if (index >= count)
                    return;
                Backoff backoff;
                while (index - committed.load(std::memory_order_acquire) > ahead)
                    backoff.wait();
                const int32_t* cells = groups.group(index);
                int32_t* records = seen.data() + index * g;
                for (int k = 0; k < g; ++k)
                    records[k] = loadRecord(state.cellRecord, cells[k]);
                solve(cells, records, solutions.data() + index * g, worker);
                solved[index].store(1, std::memory_order_release);
            }
        }
        std::vector<int32_t> current(g);
        for (int64_t index = 0; index < count; ++index) {
            const int32_t* cells = groups.group(index);
            int32_t* columnRow = solutions.data() + index * g;
            for (int k = 0; k < g; ++k)
                current[k] = state.cellRecord[cells[k]];
            int64_t expected = index;
            if (solved[index].load(std::memory_order_acquire) == 0 &&
                next.load(std::memory_order_relaxed) == index &&
                next.compare_exchange_strong(expected, index + 1, std::memory_order_relaxed)) {
                solve(cells, current.data(), columnRow, 0);
            } else {
                Backoff backoff;
                while (solved[index].load(std::memory_order_acquire) == 0)
                    backoff.wait();
                ++speculative;
                if (!std::equal(current.begin(), current.end(), seen.begin() + index * g)) {
                    ++redone;
                    solve(cells, current.data(), columnRow, 0);
                }
            }
            for (int k = 0; k < g; ++k)
                storeRecord(state.cellRecord, cells[k], current[columnRow[k]]);
            committed.store(index + 1, std::memory_order_release);
        }
    });
    if (report) {
        report->speculative = speculative;
        report->redone = redone;
    }
}

}  // namespace

void solveGroups(SortState& state, const SwapGroups& groups, const GroupSolver& solve,
                 SwapStageReport* report) {
    if (report) {
        report->groups = groups.count();
        report->criticalPath = criticalPath(groups, state.cells);
        report->speculative = 0;
        report->redone = 0;
    }
    if (groups.count() == 0 || groups.size() == 0)
        return;
    if (state.pool && state.pool->threads() > 1)
        solveAhead(state, groups, solve, report);
    else
        solveInTurn(state, groups, solve);
}

}  // namespace vorla
