/*
 * Converts a 64 x 64 bitmap into three opponent colour planes, lets four feature steps write into
 * one float array, and quantises that array to 50 signed bytes. computeDescriptor checks its
 * arguments before it reads or writes a buffer, then runs these stages in order. No state is kept
 * between calls.
 */
#include "features/Descriptor.h"

#include <algorithm>
#include <cmath>

namespace vorla {

namespace {

constexpr int planeCount = 3;

}  // namespace

void convertToOpponentColors(const std::uint8_t* pixels, Planes& planes) {
    for (int r = 0; r < descriptorImageSize; ++r) {
        float* y = planes.row(0, r);
        float* c1 = planes.row(1, r);
        float* c2 = planes.row(2, r);
        const std::uint8_t* p = pixels + static_cast<std::size_t>(r) * descriptorImageSize * 4;
        for (int c = 0; c < descriptorImageSize; ++c, p += 4) {
            // Byte 0 is alpha; the colour bytes are already premultiplied.
            const float red = p[1];
            const float green = p[2];
            const float blue = p[3];
            // Y runs from -128 to 127; equal red, green and blue give zero in both chroma planes.
            y[c] = (2.0f * green + red + blue) * 0.25f - 128.0f;
            c1[c] = (2.0f * green - red - blue) * 1.25f;
            c2[c] = (red - blue) * 1.25f;
        }
    }
}

DescriptorValues computeDescriptorValues(const std::uint8_t* pixels) {
    Planes planes(planeCount, descriptorImageSize, descriptorImageSize);
    convertToOpponentColors(pixels, planes);
    DescriptorValues v{};
    computeDctFeatures(planes, v);
    computeColorHistogram(planes, v);
    computeEdgeHistogram(planes, v);
    computeTextureFeatures(planes, v);
    return v;
}

void quantizeDescriptor(const DescriptorValues& v, std::int8_t* output) {
    // The histogram is already on a fixed scale; every other part is scaled
    // together so that images of different contrast stay comparable.
    float d = 1.0f;
    // Starting the sum at 1 keeps the division below defined when all these values are zero.
    for (int i = 0; i < descriptorLength; ++i) {
        if (i < colorHistogramIndex || i >= chromaDeviationIndex)
            d += std::fabs(v[i]);
    }
    const float s = 3.8f / d;
    for (int i = 0; i < descriptorLength; ++i) {
        float x;
        if (i < colorHistogramIndex) {
            x = v[i] * s;
        } else if (i < chromaDeviationIndex) {
            x = v[i] - 0.5f;
        } else {
            // The shift maps 0 to -127, so the deviations and edge shares, which cannot be
            // negative, use the whole signed range.
            x = v[i] * s - 0.5f;
        }
        x = std::clamp(x, -0.5f, 0.5f);
        // Doubling spans -1 to 1 and the cast cuts toward zero: a histogram bin of 0.65 gives
        // 0.15, then 38.1, stored as 38.
        output[i] = static_cast<std::int8_t>(static_cast<int>((x + x) * 127.0f));
    }
}

int computeDescriptor(const std::uint8_t* pixels, int width, int height, std::int8_t* output,
                      int outputLength) {
    if (pixels == nullptr || output == nullptr || width != descriptorImageSize ||
        height != descriptorImageSize || outputLength != descriptorLength) {
        return 0;
    }
    quantizeDescriptor(computeDescriptorValues(pixels), output);
    return 1;
}

}  // namespace vorla
