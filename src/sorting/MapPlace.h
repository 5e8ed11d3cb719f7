#pragma once
// The cell interface of the sorted grid. The sorter and the similarity ranking
// read a cell's feature vector in place through `features()`: while either runs,
// nothing may resize or change that vector, and the reference must stay the
// cell's own storage for the whole call.

#include <vector>

namespace vorla {

class MapPlace {
  public:
    virtual ~MapPlace() = default;

    // The cell's feature vector (normally 117 values), readable and writable in place.
    virtual std::vector<float>& features() = 0;

    // A fixed cell (false) keeps its place under the variants that honour it.
    virtual bool movable() const = 0;
};

}  // namespace vorla
