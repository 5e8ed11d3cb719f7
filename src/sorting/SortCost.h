#pragma once
// Turning a squared distance into an assignment cost without integer overflow.

#include <cmath>
#include <cstdint>

namespace vorla {

// Truncates toward zero and saturates to the 32-bit range; a NaN counts as the
// largest cost. Then shifts right arithmetically, which keeps the costs small
// enough for the assignment solver's 32-bit sums.
inline int32_t shiftedCost(double value, int shift) {
    int32_t truncated;
    if (!(value < 2147483647.0))
        truncated = 2147483647;
    else if (value <= -2147483648.0)
        truncated = INT32_MIN;
    else
        truncated = static_cast<int32_t>(std::trunc(value));
    return truncated >> shift;
}

}  // namespace vorla
