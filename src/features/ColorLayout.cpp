/*
 * Shrinks each plane to an 8 x 8 grid of block means, transforms the grid into cosine frequencies
 * and keeps five low ones per plane as the first 15 descriptor values. computeDctFeatures runs the
 * steps in that order on one small Planes object, which holds first the means and then,
 * overwritten in place, the coefficients. The input planes are only read.
 */
#include "features/ColorLayout.h"

#include <array>
#include <cmath>
#include <numbers>

namespace vorla {

namespace {

constexpr int blockPixels = descriptorImageSize / layoutBlocks;

// cosines[k][n] = scale(k) x cos((2n + 1) k pi / 16), orthonormal.
std::array<std::array<float, layoutBlocks>, layoutBlocks> makeCosines() {
    std::array<std::array<float, layoutBlocks>, layoutBlocks> table{};
    for (int k = 0; k < layoutBlocks; ++k) {
        const double scale = k == 0 ? 1.0 / std::sqrt(8.0) : 0.5;
        for (int n = 0; n < layoutBlocks; ++n) {
            table[k][n] = static_cast<float>(
                scale * std::cos((2 * n + 1) * k * std::numbers::pi / (2.0 * layoutBlocks)));
        }
    }
    return table;
}

// Filled once during static initialisation and only read afterwards, so concurrent transforms can
// share it.
const auto cosines = makeCosines();

// Transforms, in place, the eight values that lie `stride` floats apart.
void dct8(float* values, int stride) {
    // The copy is needed because each output depends on all eight inputs, which the results
    // overwrite.
    float in[layoutBlocks];
    for (int n = 0; n < layoutBlocks; ++n)
        in[n] = values[n * stride];
    for (int k = 0; k < layoutBlocks; ++k) {
        float sum = 0.0f;
        for (int n = 0; n < layoutBlocks; ++n)
            sum += in[n] * cosines[k][n];
        values[k * stride] = sum;
    }
}

}  // namespace

void computeBlockMeans(const Planes& planes, Planes& blocks) {
    for (int by = 0; by < layoutBlocks; ++by) {
        for (int bx = 0; bx < layoutBlocks; ++bx) {
            float sums[3] = {0.0f, 0.0f, 0.0f};
            for (int p = 0; p < 3; ++p) {
                for (int r = by * blockPixels; r < (by + 1) * blockPixels; ++r) {
                    const float* row = planes.row(p, r);
                    for (int c = bx * blockPixels; c < (bx + 1) * blockPixels; ++c) {
                        sums[p] += row[c];
                    }
                }
            }
            // 0.015625 is 1 / 64, for the 8 x 8 pixels of a block.
            float y = sums[0] * 0.015625f;
            float c1 = sums[1] * 0.015625f;
            float c2 = sums[2] * 0.015625f;
            // Limits the weight a strongly coloured block has in the layout.
            const float length2 = c1 * c1 + c2 * c2;
            // 25600 is 160 squared, so the root is taken only above the limit. Both parts shrink
            // by the same factor, which keeps the hue: (240, 180), of length 300, becomes (128,
            // 96).
            if (length2 > 25600.0f) {
                const float k = 160.0f / std::sqrt(length2);
                c1 *= k;
                c2 *= k;
            }
            blocks.row(0, by)[bx] = y;
            blocks.row(1, by)[bx] = c1;
            blocks.row(2, by)[bx] = c2;
        }
    }
}

void dct8x8(Planes& blocks) {
    for (int p = 0; p < blocks.count(); ++p) {
        for (int r = 0; r < layoutBlocks; ++r)
            dct8(blocks.row(p, r), 1);
        // The stride steps down a column, which relies on the plane's rows lying directly one
        // after another.
        for (int c = 0; c < layoutBlocks; ++c)
            dct8(blocks.row(p, 0) + c, layoutBlocks);
    }
}

void selectDctCoefficients(const Planes& coefficients, DescriptorValues& v) {
    struct Frequency {
        int row;
        int col;
    };
    constexpr Frequency frequencies[] = {{0, 0}, {0, 1}, {1, 0}, {2, 0}, {0, 2}};
    // Luminance first, then red against blue, then green against magenta.
    constexpr int planeOrder[] = {0, 2, 1};
    // Fills v[0] to v[14], three planes per frequency. Coefficient {0, 0} is 8 times the grid's
    // mean, so a white image with Y = 127 gives 1016 x 0.0008, about 0.81.
    int i = colorLayoutIndex;
    for (const Frequency& f : frequencies) {
        for (int p : planeOrder)
            v[i++] = coefficients.row(p, f.row)[f.col] * 0.0008f;
    }
}

void computeDctFeatures(const Planes& planes, DescriptorValues& v) {
    Planes blocks(3, layoutBlocks, layoutBlocks);
    computeBlockMeans(planes, blocks);
    dct8x8(blocks);
    selectDctCoefficients(blocks, v);
}

}  // namespace vorla
