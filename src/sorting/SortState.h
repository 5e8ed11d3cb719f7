#pragma once
// The working state of one sorting-variant call: the private copy of the records,
// the cell table, the map buffer and all scratch, allocated once for the call.
// Internal to the sorting engine.

#include "sorting/BoxFilter.h"
#include "sorting/LargeBuffer.h"
#include "sorting/Place.h"
#include "sorting/Prefetch.h"
#include "sorting/SortPool.h"
#include "sorting/SortRandom.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorla {

// The set of cells already in a swap group: open addressing on a fixed table.
class CellHashSet {
  public:
    explicit CellHashSet(int slotCount) : slots_(slotCount, -1) { used_.reserve(slotCount); }
    void clear();
    // True when the cell was not yet in the set (it is now).
    bool insert(int32_t cell);

  private:
    std::vector<int32_t> slots_;
    // The slots holding a cell, so clearing touches only those.
    std::vector<int32_t> used_;
};

struct SortState {
    // firstDims and weight: the weighting of the records' values (see `values`).
    // With a pool, the per-cell work (filling, filtering) is shared among its threads.
    SortState(const Place* places, int rows, int cols, int featuresLen, int wrap, int firstDims = 0,
              float weight = 1.0f, SortPool* pool = nullptr);

    // Caller record c becomes the record now at cell c.
    void writeBack(Place* places) const;

    const Place& recordAt(int cell) const { return records[cellRecord[cell]]; }
    const float* valuesOf(int32_t record) const {
        return values.data() + static_cast<size_t>(record) * len;
    }
    const float* valuesAt(int cell) const { return valuesOf(cellRecord[cell]); }
    float* mapAt(int cell) { return map.data() + static_cast<size_t>(cell) * len; }

    // The map buffer from the cell table, each cell with its record's values, filtered
    // with the radius.
    void fillAndFilterPlain(int radius);
    // The same with the values weighted by their record's movable flag, and the cells'
    // weights, for the weighted filter.
    void fillAndFilterWeighted(int radius, int32_t movableWeight, int32_t fixedWeight);

    // A cell drawn from a window of `width` columns and rows starting at
    // (startX, startY), always modulo the grid: two draws, column first.
    int drawCell(long startX, long startY, long width);

    int rows;
    int cols;
    int cells;
    int len;
    int wrap;
    std::vector<Place> records;
    // Every record's slice as the costs and the map buffer use it, record after
    // record: weighted as copyWeightedFeatures, with a NaN or an infinity counting as
    // 0 so that one damaged record cannot spread through the filter's sums. Never
    // changes during the call.
    LargeBuffer values;
    std::vector<int32_t> cellRecord;
    LargeBuffer map;
    std::vector<int32_t> cellWeight;
    FilterScratch filter;
    SortRandom random{8};
    SortPool* pool;
    // Passes on the pool: see SortRun::minStageParallelism. lastRedoneShare is the
    // share of its groups that the last pass on the pool solved twice.
    double minStageParallelism = 0;
    double lastRedoneShare = 0;
};

}  // namespace vorla
