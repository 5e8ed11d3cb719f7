#pragma once
// The sorted grid: rows of columns of shared cells, read as a torus. The cells are
// shared references so that the same records can be archived once and referred to
// from the grid. Not thread-safe: one thread fills or sorts a map at a time.

#include "sorting/MapPlace.h"

#include <memory>
#include <vector>

namespace vorla {

class Map {
  public:
    using Row = std::vector<std::shared_ptr<MapPlace>>;

    // places[y][x] is the cell in row y, column x; every row has the same length.
    std::vector<Row> places;

    int rows() const { return static_cast<int>(places.size()); }
    int cols() const { return places.empty() ? 0 : static_cast<int>(places.front().size()); }
};

}  // namespace vorla
