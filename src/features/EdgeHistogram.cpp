#include "features/Descriptor.h"

#include <algorithm>

namespace vorla {

namespace {

constexpr int edgeBins = 6;
constexpr int weakEdgeBin = 0;

float square(float x) {
    return x * x;
}

}  // namespace

void computeEdgeHistogram(const Planes& planes, DescriptorValues& v) {
    // Response thresholds as a share of the strongest response, for the
    // non-directional, horizontal, vertical, diagonal and anti-diagonal bins.
    constexpr float thresholds[edgeBins] = {0.0f, 0.68f, 0.98f, 0.98f, 0.98f, 0.98f};
    int counts[edgeBins] = {};
    // 2 x 2 blocks at odd rows and columns: 31 x 31 of them, none at the border.
    for (int r = 1; r < descriptorImageSize - 2; r += 2) {
        const float* top = planes.row(0, r);
        const float* bottom = planes.row(0, r + 1);
        for (int k = 1; k < descriptorImageSize - 2; k += 2) {
            const float a = top[k];
            const float b = top[k + 1];
            const float c = bottom[k];
            const float e = bottom[k + 1];
            float response[edgeBins];
            response[weakEdgeBin] = 0.0f;
            response[1] = square(2.0f * ((a - b) - c + e));
            response[2] = square((a + b) - c - e);
            response[3] = square((a - b) + c - e);
            response[4] = square((a - e) * 1.414f);
            response[5] = square((b - c) * 1.414f);
            const float m = *std::max_element(response + 1, response + edgeBins);
            if (m <= 40.0f)
                continue;
            if (m < 250.0f) {
                ++counts[weakEdgeBin];
                continue;
            }
            const float inverse = 1.0f / m;
            for (int i = 1; i < edgeBins; ++i) {
                if (response[i] * inverse > thresholds[i])
                    ++counts[i];
            }
        }
    }
    for (int i = 0; i < edgeBins; ++i) {
        v[edgeHistogramIndex + i] = static_cast<float>(counts[i]) * 0.0033116543f;
    }
}

}  // namespace vorla
