#pragma once
// The swap groups of one pass over the grid (a sweep of the 20-cell variants, a
// stage of the 30-cell one), and their solving. The groups are drawn first, in the
// order the sorter visits the blocks; solveGroups then leaves the cell table as if
// each group had been solved and its records moved in turn, in that order.
//
// A group's solution depends only on the records at its cells and on what stays
// fixed during the pass (the map buffer, the records' values), and groups without a
// common cell can be solved and moved in either order. So on a pool each group
// waits only for the earlier groups that hold one of its cells; it is solved ahead
// on the records it finds while those are still open, and checked once they are in
// place: when one of them has since moved a record at one of its cells, it is
// solved again on the records now there. A pass whose groups mostly wait for one
// another runs on the calling thread alone. Whatever the threads, the result is
// that of solving the groups one after another.
// Internal to the sorting engine.

#include "sorting/SortRun.h"
#include "sorting/SortState.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vorla {

class SwapGroups {
  public:
    void reset(int size) {
        size_ = size;
        cells_.clear();
        ordered_ = false;
    }
    // Appends a group of size() cells.
    void add(const int32_t* cells) { cells_.insert(cells_.end(), cells, cells + size_); }

    int size() const { return size_; }
    int64_t count() const { return size_ == 0 ? 0 : static_cast<int64_t>(cells_.size()) / size_; }
    const int32_t* group(int64_t index) const { return cells_.data() + index * size_; }

    // Works out, once all groups are added, which earlier groups each must come
    // after (those holding one of its cells) on a grid of `cells` cells; solveGroups
    // does it when it needs it and it is not yet done.
    void order(int cells);
    bool ordered() const { return ordered_; }
    // The groups that group `index` must come after, each named once.
    const int32_t* before(int64_t index) const { return before_.data() + first_[index]; }
    int64_t beforeCount(int64_t index) const { return first_[index + 1] - first_[index]; }
    // The longest chain of groups each of which shares a cell with the one before.
    int64_t criticalPath() const { return criticalPath_; }

  private:
    int size_ = 0;
    std::vector<int32_t> cells_;
    bool ordered_ = false;
    std::vector<int32_t> before_;
    std::vector<int64_t> first_;
    int64_t criticalPath_ = 0;
    // Scratch of order().
    std::vector<int32_t> lastHolder_;
    std::vector<int32_t> namedBy_;
    std::vector<int64_t> depthOf_;
};

// Solves the groups of one pass for solveGroups. A slot holds what one solve of a
// group leaves behind (gathered values, costs), so that the same group can be
// solved again cheaply when some of its records have changed; each slot is used by
// one thread at a time. A solution may depend only on the cells, the records at
// them and what stays fixed during the pass.
class GroupSolver {
  public:
    virtual ~GroupSolver() = default;
    // Makes room for `count` slots.
    virtual void reserve(int count) = 0;
    // cells[k] holds records[k]; writes to columnRow[k] the index (into records) of
    // the record that cell k receives.
    virtual void solve(int slot, const int32_t* cells, const int32_t* records,
                       int32_t* columnRow) = 0;
    // The same group again, the slot holding its earlier solve: the records at the
    // positions listed in `changed` are new.
    virtual void resolve(int slot, const int32_t* cells, const int32_t* records,
                         const int32_t* changed, int changedCount, int32_t* columnRow) = 0;
    // A group solved soon, with the records now at its cells: the solver may ask for
    // the memory it will read. solve() does not ask for it itself; callers do, as
    // early as they know the group.
    virtual void prefetch(const int32_t* cells, const int32_t* records) = 0;
};

// Solves every group and moves the records, on state.pool when the pass leaves its
// threads enough to share (see SortRun::minStageParallelism), else on the calling
// thread. When report is given, fills its groups, critical path and speculation
// counts. When `beside` is given, a worker of the pool that the pass leaves idle
// runs it during the pass (without a pool, the calling thread after it); it may
// touch nothing the pass reads or writes.
void solveGroups(SortState& state, SwapGroups& groups, GroupSolver& solver, SwapStageReport* report,
                 const std::function<void()>& beside = {});

}  // namespace vorla
