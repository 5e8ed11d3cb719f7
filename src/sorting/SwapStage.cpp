#include "sorting/SwapStage.h"

#include "sorting/SortPool.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace vorla {

namespace {

// Waits until ready(value) holds: a short busy wait first, as the group waited for
// is usually a few microseconds from done, then asleep on the value, as the machine
// may have fewer free cores than the pool has threads. Whoever changes the value
// notifies.
template <typename Ready>
void waitFor(const std::atomic<int64_t>& value, Ready ready) {
    for (int spin = 0; spin < 256; ++spin) {
        if (ready(value.load(std::memory_order_acquire)))
            return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    for (;;) {
        const int64_t seen = value.load(std::memory_order_acquire);
        if (ready(seen))
            return;
        value.wait(seen, std::memory_order_acquire);
    }
}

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

void solveInTurn(SortState& state, const SwapGroups& groups, GroupSolver& solver) {
    const int g = groups.size();
    solver.reserve(1);
    std::vector<int32_t> records(g), nextRecords(g), columnRow(g);
    for (int64_t index = 0; index < groups.count(); ++index) {
        const int32_t* cells = groups.group(index);
        for (int k = 0; k < g; ++k)
            records[k] = state.cellRecord[cells[k]];
        // The next group's rows are fetched while this one is solved; most of its
        // records stay where they are.
        if (index + 1 < groups.count()) {
            const int32_t* nextCells = groups.group(index + 1);
            for (int k = 0; k < g; ++k)
                nextRecords[k] = state.cellRecord[nextCells[k]];
            solver.prefetch(nextCells, nextRecords.data());
        }
        solver.solve(0, cells, records.data(), columnRow.data());
        for (int k = 0; k < g; ++k)
            state.cellRecord[cells[k]] = records[columnRow[k]];
    }
}

// Workers 1 .. n - 1 take the groups in order and solve each on the records they
// find at its cells; worker 0 moves the records group after group, checking each
// solution against the records now at the group's cells and solving again where
// they differ. When the next group is not yet taken, worker 0 takes it itself: all
// before it are in place, so its solution is final.
//
// A worker solves no further ahead of the groups in place than `ahead`: the
// further ahead, the more of the records it sees are moved before the group's
// turn. Group i uses slot i mod (ahead + 1), which group i + ahead + 1 can only
// take once group i is in place.
void solveAhead(SortState& state, const SwapGroups& groups, GroupSolver& solver,
                SwapStageReport* report) {
    const int g = groups.size();
    const int64_t count = groups.count();
    const int64_t ahead = 2 * static_cast<int64_t>(state.pool->threads());
    const int slots = static_cast<int>(ahead) + 1;
    solver.reserve(slots);
    std::vector<int32_t> seen(static_cast<size_t>(slots) * g);
    std::vector<int32_t> solutions(static_cast<size_t>(slots) * g);
    // The group whose solution a slot holds, plus 1; 0 while there is none.
    const std::unique_ptr<std::atomic<int64_t>[]> solvedGroup(new std::atomic<int64_t>[slots]);
    for (int slot = 0; slot < slots; ++slot)
        solvedGroup[slot].store(0, std::memory_order_relaxed);
    std::atomic<int64_t> next{0};
    std::atomic<int64_t> committed{0};
    int64_t speculative = 0;
    int64_t redone = 0;

    state.pool->run([&](int worker) {
        if (worker != 0) {
            for (;;) {
                const int64_t index = next.fetch_add(1, std::memory_order_relaxed);
                if (index >= count)
                    return;
                waitFor(committed, [&](int64_t done) { return index - done <= ahead; });
                const int slot = static_cast<int>(index % slots);
                const int32_t* cells = groups.group(index);
                int32_t* records = seen.data() + static_cast<size_t>(slot) * g;
                for (int k = 0; k < g; ++k)
                    records[k] = loadRecord(state.cellRecord, cells[k]);
                solver.solve(slot, cells, records,
                             solutions.data() + static_cast<size_t>(slot) * g);
                solvedGroup[slot].store(index + 1, std::memory_order_release);
                solvedGroup[slot].notify_all();
            }
        }
        std::vector<int32_t> current(g);
        std::vector<int32_t> changed(g);
        for (int64_t index = 0; index < count; ++index) {
            const int slot = static_cast<int>(index % slots);
            const int32_t* cells = groups.group(index);
            int32_t* columnRow = solutions.data() + static_cast<size_t>(slot) * g;
            for (int k = 0; k < g; ++k)
                current[k] = state.cellRecord[cells[k]];
            int64_t expected = index;
            if (solvedGroup[slot].load(std::memory_order_acquire) != index + 1 &&
                next.load(std::memory_order_relaxed) == index &&
                next.compare_exchange_strong(expected, index + 1, std::memory_order_relaxed)) {
                solver.solve(slot, cells, current.data(), columnRow);
            } else {
                waitFor(solvedGroup[slot], [&](int64_t group) { return group == index + 1; });
                ++speculative;
                const int32_t* records = seen.data() + static_cast<size_t>(slot) * g;
                int changedCount = 0;
                for (int k = 0; k < g; ++k) {
                    if (current[k] != records[k])
                        changed[changedCount++] = k;
                }
                if (changedCount > 0) {
                    ++redone;
                    solver.resolve(slot, cells, current.data(), changed.data(), changedCount,
                                   columnRow);
                }
            }
            for (int k = 0; k < g; ++k)
                storeRecord(state.cellRecord, cells[k], current[columnRow[k]]);
            committed.store(index + 1, std::memory_order_release);
            committed.notify_all();
        }
    });
    if (report) {
        report->speculative = speculative;
        report->redone = redone;
    }
}

}  // namespace

void solveGroups(SortState& state, const SwapGroups& groups, GroupSolver& solver,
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
        solveAhead(state, groups, solver, report);
    else
        solveInTurn(state, groups, solver);
}

}  // namespace vorla
