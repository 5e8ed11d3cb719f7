#include "sorting/SortState.h"

#include "sorting/SortSSM.h"

#include <algorithm>
#include <cmath>

namespace vorla {

void CellHashSet::clear() {
    for (const int32_t slot : used_)
        slots_[slot] = -1;
    used_.clear();
}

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
                     int firstDims, float weight)
    : rows(rows),
      cols(cols),
      cells(rows * cols),
      len(featuresLen),
      wrap(wrap),
      records(places, places + static_cast<size_t>(rows) * cols),
      values(static_cast<size_t>(rows) * cols * featuresLen),
      cellRecord(static_cast<size_t>(rows) * cols),
      map(static_cast<size_t>(rows) * cols * featuresLen) {
    std::vector<float> finite(len);
    for (int c = 0; c < cells; ++c) {
        cellRecord[c] = c;
        const float* in = records[c].features;
        for (int f = 0; f < len; ++f)
            finite[f] = std::isfinite(in[f]) ? in[f] : 0.0f;
        copyWeightedFeatures(values.data(), c, finite.data(), len, firstDims, weight);
    }
}

void SortState::writeBack(Place* places) const {
    for (int c = 0; c < cells; ++c)
        places[c] = records[cellRecord[c]];
}

void SortState::fillPlain() {
    for (int c = 0; c < cells; ++c)
        std::copy_n(valuesAt(c), len, mapAt(c));
}

void SortState::fillWeighted(int32_t movableWeight, int32_t fixedWeight) {
    cellWeight.resize(cells);
    for (int c = 0; c < cells; ++c) {
        const int32_t weight = recordAt(c).movable ? movableWeight : fixedWeight;
        cellWeight[c] = weight;
        const float* in = valuesAt(c);
        float* out = mapAt(c);
        for (int f = 0; f < len; ++f)
            out[f] = in[f] * static_cast<float>(weight);
    }
}

int SortState::drawCell(long startX, long startY, long width) {
    const long first = random.next();
    const long second = random.next();
    long x = (startX + first % width) % cols;
    if (x < 0)
        x += cols;
    long y = (startY + second % width) % rows;
    if (y < 0)
        y += rows;
    return static_cast<int>(y * cols + x);
}

}  // namespace vorla
