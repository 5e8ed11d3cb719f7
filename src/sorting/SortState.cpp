/*
 * Holds what a sort works on: the records and their scaled values stay where they were copied,
 * while cellRecord says which record sits in which cell, so a move changes an index. The fill
 * methods read the values through that index and filter them into the map. drawCell and
 * CellHashSet serve the drawing of swap groups, and writeBack applies the final arrangement to the
 * caller's array.
 */
#include "sorting/SortState.h"

#include "sorting/SortSSM.h"

#include <algorithm>
#include <cmath>

namespace vorla {

// Resets only the slots in use, so the cost follows the group's size and not the table's.
void CellHashSet::clear() {
    for (const int32_t slot : used_)
        slots_[slot] = -1;
    used_.clear();
}

// Linear probing that returns false for a cell already held. With 321 slots, cells 1 and 322 both
// start at slot 68, so the second goes to 69. At least one slot must stay empty, or the search for
// a new cell would not end; -1 marks empty and cannot be stored.
bool CellHashSet::insert(int32_t cell) {
    const uint32_t mixed = static_cast<uint32_t>(cell) * 1310711u;
    size_t slot = mixed % slots_.size();
    for (;;) {
        if (slots_[slot] == cell)
            return false;
        if (slots_[slot] == -1) {
            slots_[slot] = cell;
            used_.push_back(static_cast<int32_t>(slot));
            return true;
        }
        if (++slot == slots_.size())
            slot = 0;
    }
}

SortState::SortState(const Place* places, int rows, int cols, int featuresLen, int wrap,
                     int firstDims, float weight, SortPool* pool)
    : rows(rows),
      cols(cols),
      cells(rows * cols),
      len(featuresLen),
      wrap(wrap),
      records(places, places + static_cast<size_t>(rows) * cols),
      values(static_cast<size_t>(rows) * cols * featuresLen),
      cellRecord(static_cast<size_t>(rows) * cols),
      map(static_cast<size_t>(rows) * cols * featuresLen),
      pool(pool) {
    for (int c = 0; c < cells; ++c)
        cellRecord[c] = c;
    // One scratch slice per thread, so workers never share one. Non-finite values become 0 there,
    // as the caller's features must not be written.
    std::vector<std::vector<float>> finite(pool ? pool->threads() : 1, std::vector<float>(len));
    forEachIndex(pool, cells, 256, [&](int64_t c, int worker) {
        const float* in = records[c].features;
        float* out = finite[worker].data();
        for (int f = 0; f < len; ++f)
            out[f] = std::isfinite(in[f]) ? in[f] : 0.0f;
        copyWeightedFeatures(values.data(), static_cast<int>(c), out, len, firstDims, weight);
    });
}

// Reads from the private copy, so overwriting `places` in order loses no record.
void SortState::writeBack(Place* places) const {
    for (int c = 0; c < cells; ++c)
        places[c] = records[cellRecord[c]];
}

void SortState::fillAndFilterPlain(int radius) {
    // The records of a row lie anywhere in memory: each is asked for a few cells
    // before it is copied, so that the misses overlap.
    static constexpr int kAhead = 8;
    const RowSource source = [this](int y, float* line) {
        const int first = y * cols;
        // With 20 columns, cells 0 to 7 are requested up front, and copying cell 0 requests cell
        // 8.
        for (int x = 0; x < std::min(kAhead, cols); ++x)
            prefetchRow(valuesAt(first + x), len);
        for (int x = 0; x < cols; ++x) {
            if (x + kAhead < cols)
                prefetchRow(valuesAt(first + x + kAhead), len);
            std::copy_n(valuesAt(first + x), len, line + static_cast<size_t>(x) * len);
        }
    };
    filterMap(source, map.data(), rows, cols, len, radius, wrap, filter, pool);
}

void SortState::fillAndFilterWeighted(int radius, int32_t movableWeight, int32_t fixedWeight) {
    // Rebuilt on each call, because records may have changed cells since the last filter.
    cellWeight.resize(cells);
    for (int c = 0; c < cells; ++c)
        cellWeight[c] = recordAt(c).movable ? movableWeight : fixedWeight;
    const RowSource source = [this](int y, float* line) {
        for (int x = 0; x < cols; ++x) {
            const int c = y * cols + x;
            const float weight = static_cast<float>(cellWeight[c]);
            const float* in = valuesAt(c);
            float* out = line + static_cast<size_t>(x) * len;
            for (int f = 0; f < len; ++f)
                out[f] = in[f] * weight;
        }
    };
    filterMapWeighted(source, map.data(), cellWeight.data(), rows, cols, len, radius, wrap, filter,
                      pool);
}

int SortState::drawCell(long startX, long startY, long width) {
    // Two statements fix the order of the draws: the first number is for the column, the second
    // for the row.
    const long first = random.next();
    const long second = random.next();
    // The remainder keeps the sign of a negative start: with 10 columns, -16 + 3 gives -3, which
    // becomes column 7.
    long x = (startX + first % width) % cols;
    if (x < 0)
        x += cols;
    long y = (startY + second % width) % rows;
    if (y < 0)
        y += rows;
    return static_cast<int>(y * cols + x);
}

}  // namespace vorla
