#pragma once
// A set of equally sized 32-bit float planes in one zeroed block, the scratch
// space of the descriptor. Freed with the object.

#include <cstddef>
#include <vector>

namespace vorla {

class Planes {
  public:
    Planes(int count, int rows, int cols)
        : count_(count),
          rows_(rows),
          cols_(cols),
          data_(static_cast<std::size_t>(count) * rows * cols, 0.0f) {}

    int count() const { return count_; }
    int rows() const { return rows_; }
    int cols() const { return cols_; }

    float* row(int plane, int r) { return data_.data() + offset(plane, r); }
    const float* row(int plane, int r) const { return data_.data() + offset(plane, r); }

  private:
    std::size_t offset(int plane, int r) const {
        return (static_cast<std::size_t>(plane) * rows_ + r) * cols_;
    }

    int count_;
    int rows_;
    int cols_;
    std::vector<float> data_;
};

}  // namespace vorla
