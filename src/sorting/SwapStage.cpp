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
template <typename T, typename Ready>
void waitFor(const std::atomic<T>& value, Ready ready) {
    for (int spin = 0; spin < 256; ++spin) {
        if (ready(value.load(std::memory_order_acquire)))
            return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    for (;;) {
        const T seen = value.load(std::memory_order_acquire);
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

void solveInTurn(SortState& state, const SwapGroups& groups, GroupSolver& solver) {
    const int g = groups.size();
    solver.reserve(1);
    std::vector<int32_t> records(g), nextRecords(g), columnRow(g);
    if (groups.count() > 0) {
        for (int k = 0; k < g; ++k)
            records[k] = state.cellRecord[groups.group(0)[k]];
        solver.prefetch(groups.group(0), records.data());
    }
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

// The share of a pass's groups solved twice above which the next pass runs on one
// thread.
constexpr double kMostRedone = 0.5;

struct SpeculationCounts {
    int64_t speculative = 0;
    int64_t redone = 0;
};

// Every worker takes the next group in order and moves its records itself as soon
// as the groups it must come after are in place; groups without a common cell are
// moved in any order, as the result of either order is the same. A group whose
// earlier groups are all in place is solved once, on its final records. Otherwise
// it is solved ahead on the records it finds, then, once those groups are in place,
// checked against the records now at its cells and solved again where they differ.
// The lowest group not yet in place can always go on, so the workers never wait
// on one another in a circle.
SpeculationCounts solveByOrder(SortState& state, const SwapGroups& groups, GroupSolver& solver,
                               const std::function<void()>& beside) {
    const int g = groups.size();
    const int64_t count = groups.count();
    const int threads = state.pool->threads();
    solver.reserve(threads);
    const std::unique_ptr<std::atomic<int32_t>[]> placed(new std::atomic<int32_t>[count]);
    for (int64_t index = 0; index < count; ++index)
        placed[index].store(0, std::memory_order_relaxed);
    std::atomic<int64_t> next{0};
    std::atomic<bool> besideTaken{false};
    std::atomic<int64_t> speculative{0};
    std::atomic<int64_t> redone{0};

    state.pool->run([&](int worker) {
        std::vector<int32_t> seen(g), current(g), changed(g), columnRow(g);
        int64_t workerSpeculative = 0;
        int64_t workerRedone = 0;
        for (;;) {
            const int64_t index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= count) {
                if (beside && !besideTaken.exchange(true, std::memory_order_relaxed))
                    beside();
                break;
            }
            const int32_t* cells = groups.group(index);
            const int32_t* before = groups.before(index);
            const int64_t beforeCount = groups.beforeCount(index);
            auto inPlace = [&](int64_t e) {
                return placed[before[e]].load(std::memory_order_acquire) != 0;
            };
            int64_t waiting = 0;
            while (waiting < beforeCount && inPlace(waiting))
                ++waiting;
            for (int k = 0; k < g; ++k)
                seen[k] = loadRecord(state.cellRecord, cells[k]);
            solver.prefetch(cells, seen.data());
            solver.solve(worker, cells, seen.data(), columnRow.data());
            if (waiting < beforeCount) {
                ++workerSpeculative;
                for (; waiting < beforeCount; ++waiting)
                    waitFor(placed[before[waiting]], [](int32_t done) { return done != 0; });
                int changedCount = 0;
                for (int k = 0; k < g; ++k) {
                    current[k] = loadRecord(state.cellRecord, cells[k]);
                    if (current[k] != seen[k])
                        changed[changedCount++] = k;
                }
                if (changedCount > 0) {
                    ++workerRedone;
                    solver.resolve(worker, cells, current.data(), changed.data(), changedCount,
                                   columnRow.data());
                    seen.swap(current);
                }
            }
            for (int k = 0; k < g; ++k)
                storeRecord(state.cellRecord, cells[k], seen[columnRow[k]]);
            placed[index].store(1, std::memory_order_release);
            placed[index].notify_all();
        }
        speculative.fetch_add(workerSpeculative, std::memory_order_relaxed);
        redone.fetch_add(workerRedone, std::memory_order_relaxed);
    });
    return {speculative.load(), redone.load()};
}

}  // namespace

void SwapGroups::order(int cells) {
    const int g = size_;
    const int64_t total = count();
    // lastHolder_[c]: the last group so far that holds cell c; namedBy_[p]: the last
    // group that listed p, so that each earlier group is listed once.
    lastHolder_.assign(cells, -1);
    namedBy_.assign(total, -1);
    depthOf_.assign(total, 0);
    before_.clear();
    first_.assign(total + 1, 0);
    criticalPath_ = 0;
    for (int64_t index = 0; index < total; ++index) {
        const int32_t* cellsOfGroup = group(index);
        int64_t depth = 0;
        for (int k = 0; k < g; ++k) {
            const int32_t holder = lastHolder_[cellsOfGroup[k]];
            lastHolder_[cellsOfGroup[k]] = static_cast<int32_t>(index);
            if (holder < 0 || namedBy_[holder] == index)
                continue;
            namedBy_[holder] = static_cast<int32_t>(index);
            before_.push_back(holder);
            depth = std::max(depth, depthOf_[holder]);
        }
        depthOf_[index] = depth + 1;
        criticalPath_ = std::max(criticalPath_, depth + 1);
        first_[index + 1] = static_cast<int64_t>(before_.size());
    }
    ordered_ = true;
}

void solveGroups(SortState& state, SwapGroups& groups, GroupSolver& solver, SwapStageReport* report,
                 const std::function<void()>& beside) {
    if (report) {
        report->groups = groups.count();
        report->speculative = 0;
        report->redone = 0;
        report->threads = 1;
    }
    const bool pool = state.pool && state.pool->threads() > 1;
    if (groups.count() == 0 || groups.size() == 0 || (!pool && !report)) {
        solveInTurn(state, groups, solver);
        if (beside)
            beside();
        return;
    }
    if (!groups.ordered())
        groups.order(state.cells);
    if (report)
        report->criticalPath = groups.criticalPath();
    // Where most groups must wait for the one before, the threads mostly hand work
    // to one another and wait to be woken, which costs more than they gain; where
    // the last pass on them had to solve most groups twice, likewise.
    const double parallelism =
        static_cast<double>(groups.count()) / static_cast<double>(groups.criticalPath());
    if (!pool) {
        solveInTurn(state, groups, solver);
        if (beside)
            beside();
        return;
    }
    if (parallelism < state.minStageParallelism || state.lastRedoneShare > kMostRedone) {
        state.pool->run(
            [&](int worker) {
                if (worker == 0)
                    solveInTurn(state, groups, solver);
                else if (beside)
                    beside();
            },
            beside ? 2 : 1);
        return;
    }
    const SpeculationCounts counts = solveByOrder(state, groups, solver, beside);
    state.lastRedoneShare =
        static_cast<double>(counts.redone) / static_cast<double>(groups.count());
    if (report) {
        report->speculative = counts.speculative;
        report->redone = counts.redone;
        report->threads = state.pool->threads();
    }
}

}  // namespace vorla
