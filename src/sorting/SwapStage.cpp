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

// For each group, the earlier groups it must come after: for each of its cells the
// last earlier group holding that cell, each named once. Once those are in place,
// so is every record the group reads, and nothing the group writes is read by a
// group still waiting for them.
struct GroupOrder {
    std::vector<int32_t> before;
    // Group i's entries are before[first[i]] .. before[first[i + 1] - 1].
    std::vector<int64_t> first;
    int64_t criticalPath = 0;
};

void orderGroups(const SwapGroups& groups, int cells, GroupOrder& order) {
    const int g = groups.size();
    const int64_t count = groups.count();
    // lastHolder[c]: the last group so far that holds cell c; namedBy[p]: the last
    // group that listed p, so that each earlier group is listed once.
    std::vector<int32_t> lastHolder(cells, -1);
    std::vector<int32_t> namedBy(count, -1);
    std::vector<int64_t> depthOf(count, 0);
    order.before.clear();
    order.before.reserve(static_cast<size_t>(count) * 4);
    order.first.assign(count + 1, 0);
    order.criticalPath = 0;
    for (int64_t index = 0; index < count; ++index) {
        const int32_t* group = groups.group(index);
        int64_t depth = 0;
        for (int k = 0; k < g; ++k) {
            const int32_t holder = lastHolder[group[k]];
            lastHolder[group[k]] = static_cast<int32_t>(index);
            if (holder < 0 || namedBy[holder] == index)
                continue;
            namedBy[holder] = static_cast<int32_t>(index);
            order.before.push_back(holder);
            depth = std::max(depth, depthOf[holder]);
        }
        depthOf[index] = depth + 1;
        order.criticalPath = std::max(order.criticalPath, depth + 1);
        order.first[index + 1] = static_cast<int64_t>(order.before.size());
    }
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
SpeculationCounts solveByOrder(SortState& state, const SwapGroups& groups, const GroupOrder& order,
                               GroupSolver& solver) {
    const int g = groups.size();
    const int64_t count = groups.count();
    const int threads = state.pool->threads();
    solver.reserve(threads);
    const std::unique_ptr<std::atomic<int32_t>[]> placed(new std::atomic<int32_t>[count]);
    for (int64_t index = 0; index < count; ++index)
        placed[index].store(0, std::memory_order_relaxed);
    std::atomic<int64_t> next{0};
    std::atomic<int64_t> speculative{0};
    std::atomic<int64_t> redone{0};

    state.pool->run([&](int worker) {
        std::vector<int32_t> seen(g), current(g), changed(g), columnRow(g);
        int64_t workerSpeculative = 0;
        int64_t workerRedone = 0;
        for (;;) {
            const int64_t index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= count)
                break;
            const int32_t* cells = groups.group(index);
            const int32_t* before = order.before.data() + order.first[index];
            const int64_t beforeCount = order.first[index + 1] - order.first[index];
            auto inPlace = [&](int64_t e) {
                return placed[before[e]].load(std::memory_order_acquire) != 0;
            };
            int64_t waiting = 0;
            while (waiting < beforeCount && inPlace(waiting))
                ++waiting;
            for (int k = 0; k < g; ++k)
                seen[k] = loadRecord(state.cellRecord, cells[k]);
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

void solveGroups(SortState& state, const SwapGroups& groups, GroupSolver& solver,
                 SwapStageReport* report) {
    if (report) {
        report->groups = groups.count();
        report->speculative = 0;
        report->redone = 0;
    }
    if (groups.count() == 0 || groups.size() == 0)
        return;
    const bool pool = state.pool && state.pool->threads() > 1;
    if (!pool && !report) {
        solveInTurn(state, groups, solver);
        return;
    }
    GroupOrder order;
    orderGroups(groups, state.cells, order);
    if (report)
        report->criticalPath = order.criticalPath;
    // Where most groups must wait for the one before, the threads mostly hand work
    // to one another and wait to be woken, which costs more than they gain; where
    // the last pass on them had to solve most groups twice, likewise.
    const double parallelism =
        static_cast<double>(groups.count()) / static_cast<double>(order.criticalPath);
    if (!pool || parallelism < state.minStageParallelism || state.lastRedoneShare > kMostRedone) {
        solveInTurn(state, groups, solver);
        return;
    }
    const SpeculationCounts counts = solveByOrder(state, groups, order, solver);
    state.lastRedoneShare =
        static_cast<double>(counts.redone) / static_cast<double>(groups.count());
    if (report) {
        report->speculative = counts.speculative;
        report->redone = counts.redone;
    }
}

}  // namespace vorla
