/*
 * Measures how strongly neighbouring pixels differ in the first three planes. Each plane yields
 * three root mean squares, for left-right change, up-down change and a saddle shape, stored as
 * nine consecutive descriptor values.
 */
#include "features/Descriptor.h"

#include <cmath>

namespace vorla {

void computeTextureFeatures(const Planes& planes, DescriptorValues& v) {
    constexpr double diagonal = 0.7071067811865476;
    // Two pixels are left out at each edge, so the x - 1 and y + 1 neighbours always exist. A size
    // of 32 would give 2..29, or 784 positions.
    constexpr int first = 2;
    constexpr int last = descriptorImageSize - 3;
    constexpr double positions = (last - first + 1) * (last - first + 1);
    double sums[9] = {};
    for (int p = 0; p < 3; ++p) {
        double* sum = sums + 3 * p;
        for (int y = first; y <= last; ++y) {
            const float* u = planes.row(p, y - 1);
            const float* m = planes.row(p, y);
            const float* d = planes.row(p, y + 1);
            for (int x = first; x <= last; ++x) {
                const int l = x - 1;
                const int r = x + 1;
                const double horizontal =
                    (m[r] - m[l]) + diagonal * ((u[r] + d[r]) - (u[l] + d[l]));
                const double vertical = (d[x] - u[x]) + diagonal * ((d[l] + d[r]) - (u[l] + u[r]));
                // An even ramp cancels here: with values equal to x, both pairs sum to 2x.
                const double saddle = (m[l] + m[r]) - (u[x] + d[x]);
                sum[0] += horizontal * horizontal;
                sum[1] += vertical * vertical;
                sum[2] += saddle * saddle;
            }
        }
    }
    for (int i = 0; i < 9; ++i) {
        v[textureIndex + i] = static_cast<float>(std::sqrt(sums[i] * (1.0 / positions)) * 0.004);
    }
}

}  // namespace vorla
