#pragma once
// The cell interface of the sorted grid. The sorter and the similarity ranking
// read a cell's feature vector in place through `features()`: while either runs,
// nothing may replace that vector, and the values stay the cell's own storage
// for the whole call. A cell's vector is never changed in place; a writer gives
// the cell a new one.

#include <span>

namespace vorla {

class MapPlace {
  public:
    virtual ~MapPlace() = default;

    // The cell's feature vector (normally 117 values), read in place.
    virtual std::span<const float> features() const = 0;

    // A fixed cell (false) keeps its place under the variants that honour it.
    virtual bool movable() const = 0;
};

}  // namespace vorla
