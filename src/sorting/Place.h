#pragma once
// The plain record the sorting functions permute: one per grid cell.

#include <cstdint>

namespace vorla {

struct Place {
    // Row-major cell index of the record before sorting.
    int32_t id;
    // 1 or 0: whether the record may leave its cell under the variants that honour it.
    int32_t movable;
    // Start of the slice the sort compares; read only, at least featuresLen values.
    const float* features;
    int32_t featuresLen;
};

}  // namespace vorla
