/*
 * Turns the luminance and two chroma planes into 18 histogram bins and two chroma deviations. Each
 * pixel spreads a total weight of 1 over neighbouring levels, rings and sectors, so a small colour
 * change shifts a little weight instead of flipping a bin. When all pixels are in, the bins must
 * be folded, then compressed, then copied out. The steps share only the ColorHistogram passed to
 * them.
 */
#include "features/ColorHistogram.h"

#include "features/Descriptor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorla {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// Linear weights between the bin a value falls in (fraction `f` of its width)
// and the nearer neighbouring bin; the two weights sum to 1.
struct SoftBins {
    int centre;
    float centreWeight;
    bool neighbourBelow;
    float neighbourWeight;
};

// The bin gets weight 1 at f = 0.5 and 0.5 at its edges, so weights do not jump between bins: f =
// 0.2 gives it 0.7 and the bin below 0.3. The caller has to clamp or wrap the neighbour.
SoftBins softBins(int bin, float f) {
    if (f < 0.5f)
        return {bin, f + 0.5f, true, 1.0f - (f + 0.5f)};
    return {bin, 1.5f - f, false, 1.0f - (1.5f - f)};
}

}  // namespace

float fastAtan2(float y, float x) {
    if (x == 0.0f) {
        if (y > 0.0f)
            return pi / 2;
        if (y == 0.0f)
            return 0.0f;
        return -pi / 2;
    }
    const float z = y / x;
    // The formula suits slopes below 1; steeper ones use the complement to pi / 2. For y = x = 1
    // that gives pi / 2 - 1 / 1.28, about 0.790 against the exact 0.785.
    if (std::fabs(z) < 1.0f) {
        const float a = z / (1.0f + 0.28f * z * z);
        if (x < 0.0f)
            return y >= 0.0f ? a + pi : a - pi;
        return a;
    }
    const float a = pi / 2 - z / (z * z + 0.28f);
    return y < 0.0f ? a - pi : a;
}

float hueAngle(float c1, float c2, float c) {
    if (c - 10.0f <= 0.0f)
        return 0.0f;
    // The 22.5 degrees centre sector 0 on raw angle 0. A raw -90 becomes -67.5, then 292.5, which
    // is sector position 6.5: all weight in sector 6.
    float angle = fastAtan2(c2, c1) * 180.0f / pi + 22.5f;
    if (angle < 0.0f) {
        angle += 360.0f;
    } else if (angle > 360.0f) {
        angle -= 360.0f;
    }
    return angle;
}

void addToColorHistogram(ColorHistogram& histogram, float y, float c1, float c2) {
    float lum = y + 200.0f;
    if (lum >= 400.0f)
        lum = 399.0f;
    if (lum < 0.0f)
        lum = 0.0f;
    const float l = lum / 100.0f;
    const int li = static_cast<int>(l);
    const SoftBins level = softBins(li, l - li);
    // At either end the clamped neighbour is the level itself, so no weight is lost: lum = 20 adds
    // 0.3 and 0.7 to level 0.
    const int levels[2] = {
        level.neighbourBelow ? std::max(li - 1, 0) : std::min(li + 1, ColorHistogram::levels - 1),
        li};
    const float levelWeights[2] = {level.neighbourWeight, level.centreWeight};

    const float c = std::sqrt(c1 * c1 + c2 * c2);
    // Chroma up to 10 is all grey, 70 is split evenly, and 130 or more is all coloured.
    const float t = std::clamp((c - 10.0f) / 120.0f, 0.0f, 1.0f);
    const float ringWeights[2] = {1.0f - t, t};

    const float sectorPosition = hueAngle(c1, c2, c) / 45.0f;
    // A hue a hair below 0 degrees wraps to 360.0f after rounding, which would
    // be sector 8; sector 7 with fraction 1 puts the same weights on 7 and 0.
    const int hi = std::clamp(static_cast<int>(sectorPosition), 0, ColorHistogram::sectors - 1);
    const SoftBins sector = softBins(hi, sectorPosition - hi);
    const int sectors[2] = {sector.neighbourBelow
                                ? (hi + ColorHistogram::sectors - 1) % ColorHistogram::sectors
                                : (hi + 1) % ColorHistogram::sectors,
                            hi};
    const float sectorWeights[2] = {sector.neighbourWeight, sector.centreWeight};

    for (int i = 0; i < 2; ++i) {
        for (int ring = 0; ring < ColorHistogram::rings; ++ring) {
            for (int j = 0; j < 2; ++j) {
                histogram.bin[levels[i]][ring][sectors[j]] +=
                    levelWeights[i] * ringWeights[ring] * sectorWeights[j];
            }
        }
    }
}

void mergeGrayBins(ColorHistogram& histogram) {
    // Hue means nothing for grey pixels; the colour of the darkest and the
    // brightest level counts with its neighbour.
    for (int level = 0; level < ColorHistogram::levels; ++level) {
        float* grey = histogram.bin[level][0];
        for (int s = 1; s < ColorHistogram::sectors; ++s) {
            grey[0] += grey[s];
            grey[s] = 0.0f;
        }
        float* colour = histogram.bin[level][1];
        // Fold before the move below: level 3 moves into level 2, which the loop has already
        // passed, so weight still in sector 6 would stay there and be missed by
        // collectHistogramBins.
        colour[5] += colour[6];
        colour[6] = 0.0f;
        if (level == 0 || level == ColorHistogram::levels - 1) {
            float* into = histogram.bin[level == 0 ? 1 : ColorHistogram::levels - 2][1];
            for (int s = 0; s < ColorHistogram::sectors; ++s) {
                into[s] += colour[s];
                colour[s] = 0.0f;
            }
        }
    }
}

// Runs after the folding because the power of a sum is not the sum of the powers. With factor 1 /
// pixels, a bin holding every pixel becomes 0.65 and one holding 1 % about 0.14.
void compressHistogram(ColorHistogram& histogram, double factor) {
    for (auto& level : histogram.bin) {
        for (auto& ring : level) {
            for (float& bin : ring)
                bin = static_cast<float>(0.65 * std::pow(bin * factor, 0.34));
        }
    }
}

void collectHistogramBins(const ColorHistogram& histogram, float* out) {
    // Sector 6 is left out because mergeGrayBins emptied it; 1 + 8 + 8 + 1 values make the 18.
    constexpr int colourSectors[] = {0, 1, 2, 3, 4, 5, 7};
    *out++ = histogram.bin[0][0][0];
    for (int level = 1; level <= 2; ++level) {
        *out++ = histogram.bin[level][0][0];
        for (int s : colourSectors)
            *out++ = histogram.bin[level][1][s];
    }
    *out++ = histogram.bin[3][0][0];
}

void computeColorHistogram(const Planes& planes, DescriptorValues& v) {
    ColorHistogram histogram;
    // Double sums: in float, the squares of a uniform image would not cancel.
    double sum1 = 0.0;
    double sumSquares1 = 0.0;
    double sum2 = 0.0;
    double sumSquares2 = 0.0;
    for (int r = 0; r < planes.rows(); ++r) {
        const float* y = planes.row(0, r);
        const float* chroma1 = planes.row(1, r);
        const float* chroma2 = planes.row(2, r);
        for (int c = 0; c < planes.cols(); ++c) {
            // Cancels the factor 1.25 of convertToOpponentColors: c1 is again 2 x green - red -
            // blue, and c2 red - blue.
            const float c1 = chroma1[c] * 0.8f;
            const float c2 = chroma2[c] * 0.8f;
            sum1 += c1;
            sumSquares1 += static_cast<double>(c1) * c1;
            sum2 += c2;
            sumSquares2 += static_cast<double>(c2) * c2;
            addToColorHistogram(histogram, y[c], c1, c2);
        }
    }
    const double pixels = static_cast<double>(planes.rows()) * planes.cols();
    mergeGrayBins(histogram);
    compressHistogram(histogram, 1.0 / pixels);
    collectHistogramBins(histogram, v.data() + colorHistogramIndex);

    // Rounding can leave a variance slightly below zero; std::max keeps the square root from
    // giving NaN.
    auto deviation = [pixels](double sum, double sumSquares) {
        const double mean = sum / pixels;
        return static_cast<float>(std::sqrt(std::max(0.0, sumSquares / pixels - mean * mean)) *
                                  0.0158);
    };
    v[chromaDeviationIndex] = deviation(sum1, sumSquares1);
    v[chromaDeviationIndex + 1] = deviation(sum2, sumSquares2);
}

}  // namespace vorla
