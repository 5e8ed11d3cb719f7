#pragma once
// Turning a squared distance into an assignment cost without integer overflow.

#include <algorithm>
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

// The same for a single-precision value, without branches so that a row of costs
// runs in vector instructions: 2147483520 is the largest float below 2^31.
inline int32_t shiftedCost(float value, int shift) {
    const float clamped = std::max(std::min(value, 2147483520.0f), -2147483648.0f);
    const int32_t truncated = value == value ? static_cast<int32_t>(clamped) : 2147483647;
    return truncated >> shift;
}

}  // namespace vorla
