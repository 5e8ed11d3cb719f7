// The descriptor on small synthetic 64 x 64 images whose values follow from
// the formulas by hand: a wrong coefficient, plane order, threshold, bin order
// or fold shows up as a wrong value, which a range check would miss.

#include "features/ColorHistogram.h"
#include "features/Descriptor.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace vorla {
namespace {

using Rgb = std::array<int, 3>;
using PixelAt = std::function<Rgb(int row, int col)>;

// Opaque pixels in memory order alpha, red, green, blue.
std::vector<std::uint8_t> makePixels(const PixelAt& pixelAt) {
    std::vector<std::uint8_t> bytes(descriptorImageSize * descriptorImageSize * 4);
    for (int r = 0; r < descriptorImageSize; ++r) {
        for (int c = 0; c < descriptorImageSize; ++c) {
            const Rgb rgb = pixelAt(r, c);
            std::uint8_t* p = bytes.data() + (r * descriptorImageSize + c) * 4;
            p[0] = 255;
            p[1] = static_cast<std::uint8_t>(rgb[0]);
            p[2] = static_cast<std::uint8_t>(rgb[1]);
            p[3] = static_cast<std::uint8_t>(rgb[2]);
        }
    }
    return bytes;
}

PixelAt uniform(Rgb rgb) {
    return [rgb](int, int) { return rgb; };
}
Rgb grey(int g) {
    return {g, g, g};
}

// A compressed histogram bin holding `share` of the pixels' weight.
double bin(double share) {
    return 0.65 * std::pow(share, 0.34);
}

// Histogram slots: 15 level 0 grey; 16 level 1 grey; 17..23 level 1 colour
// sectors 0, 1, 2, 3, 4, 5, 7; 24 level 2 grey; 25..31 level 2 colour; 32
// level 3 grey. Luminance level weights of a grey byte g: L = g + 72, level
// L / 100 with its fraction split linearly towards the nearer neighbour.
constexpr double edgeUnit = 0.0033116543;
const double sqrt8 = std::sqrt(8.0);
// Sum of cos((2n + 1) pi / 16) over n = 0..3; the other half is its negative.
const double halfCosines = [] {
    double s = 0.0;
    for (int n = 0; n < 4; ++n)
        s += std::cos((2 * n + 1) * std::numbers::pi / 16);
    return s;
}();
// Texture energy of a response r at 120 of the 3600 positions (an edge two
// positions wide over 60 rows).
double edgeEnergy(double r) {
    return std::sqrt(120.0 * r * r / 3600.0) * 0.004;
}

struct DescriptorCase {
    std::string name;
    PixelAt pixelAt;
    std::vector<std::pair<int, double>> expected;
    // Indices not in `expected` but in this range must be 0.
    std::pair<int, int> zeroRange = {0, descriptorLength};
};

std::vector<DescriptorCase> descriptorCases() {
    const double diag = 0.7071067811865476;
    return {
        // Y = 0, no chroma: all weight on the grey bins of levels 1 and 2.
        {"grey128", uniform(grey(128)), {{16, bin(0.5)}, {24, bin(0.5)}}},
        // Y = -128: DC 8 x Y x 0.0008; L = 72 gives level 0 0.78, level 1 0.22.
        {"black", uniform(grey(0)), {{0, -0.8192}, {15, bin(0.78)}, {16, bin(0.22)}}},
        // Y = 127; L = 327: level 3 0.77, level 2 0.23.
        {"white", uniform(grey(255)), {{0, 0.8128}, {32, bin(0.77)}, {24, bin(0.23)}}},
        // Y = -64.25, C1 = -318.75, C2 = 318.75; block chroma limited to 160,
        // so each part is 160 / sqrt 2. L = 135.75: level 1 0.8575, level 0
        // 0.1425 (folded into level 1). Hue: z = -1, atan 2.35210 rad + 22.5
        // degrees = 157.2623, sector 3 with fraction 0.494718: sector 3 gets
        // 0.994718, sector 2 0.005282.
        {"red",
         uniform({255, 0, 0}),
         {{0, -0.4112},
          {1, 8 * 160 / std::sqrt(2.0) * 0.0008},
          {2, -8 * 160 / std::sqrt(2.0) * 0.0008},
          {19, bin(0.0052816)},
          {20, bin(0.9947184)}}},
        // Y = -0.5, C1 = 637.5 (limited to 160), C2 = 0. Hue 22.5 degrees:
        // sector 0 exactly. L = 199.5: level 1 0.505, level 2 0.495.
        {"green",
         uniform({0, 255, 0}),
         {{0, -0.0032}, {2, 8 * 160 * 0.0008}, {17, bin(0.505)}, {25, bin(0.495)}}},
        // Y = -64.25, C1 = C2 = -318.75. Hue 247.7 degrees: sectors 5 and 6,
        // and 6 is folded into 5; level 0 folds into level 1.
        {"blue",
         uniform({0, 0, 255}),
         {{0, -0.4112},
          {1, -8 * 160 / std::sqrt(2.0) * 0.0008},
          {2, -8 * 160 / std::sqrt(2.0) * 0.0008},
          {22, bin(1.0)}}},
        // Left black, right white. Mean Y -0.5. Row DCT k = 1 of
        // [-128 x 4, 127 x 4] times sqrt 8 for the constant columns. The edge
        // at columns 31 | 32 falls inside the blocks at k = 31: a vertical
        // edge in each of 31 block rows. Texture at x = 31, 32: horizontal
        // gradient 255 + diag x 510, saddle +-255.
        {"blackWhiteHalves",
         [](int, int c) { return grey(c < 32 ? 0 : 255); },
         {{0, -0.0032},
          {3, sqrt8 * 0.5 * (-255 * halfCosines) * 0.0008},
          {15, bin(0.39)},
          {16, bin(0.11)},
          {24, bin(0.115)},
          {32, bin(0.385)},
          {38, 31 * edgeUnit},
          {41, edgeEnergy(255 + diag * 510)},
          {43, edgeEnergy(255)}}},
        // Top grey 60 (Y -68), bottom grey 200 (Y 72): a horizontal edge.
        // Level weights: 60 -> level 1 0.82, level 0 0.18; 200 -> level 2
        // 0.78, level 3 0.22. Texture at y = 31, 32: vertical gradient
        // 140 + diag x 280, saddle +-140.
        {"horizontalEdge",
         [](int r, int) { return grey(r < 32 ? 60 : 200); },
         {{0, 8 * 2 * 0.0008},
          {6, sqrt8 * 0.5 * (-140 * halfCosines) * 0.0008},
          {15, bin(0.09)},
          {16, bin(0.41)},
          {24, bin(0.39)},
          {32, bin(0.11)},
          {37, 31 * edgeUnit},
          {42, edgeEnergy(140 + diag * 280)},
          {43, edgeEnergy(140)}}},
        // Left grey 120 (Y -8), right 125 (Y -3): strongest response
        // (2 x 5)^2 = 100 lies between 40 and 250, a weak edge.
        {"weakVerticalEdge",
         [](int, int c) { return grey(c < 32 ? 120 : 125); },
         {{0, 8 * -5.5 * 0.0008},
          {3, sqrt8 * 0.5 * (-5 * halfCosines) * 0.0008},
          {16, bin(0.555)},
          {24, bin(0.445)},
          {35, 31 * edgeUnit},
          {41, edgeEnergy(5 + diag * 10)},
          {43, edgeEnergy(5)}}},
        // A step of 3 (response 36) is no edge at all.
        {"faintVerticalEdge", [](int, int c) { return grey(c < 32 ? 120 : 123); }, {}, {35, 41}},
        // One-pixel checkerboard: every block is a pure non-directional
        // edge; all three texture filters cancel on it.
        {"checkerboard",
         [](int r, int c) { return grey((r + c) % 2 == 0 ? 0 : 255); },
         {{0, -0.0032},
          {15, bin(0.39)},
          {16, bin(0.11)},
          {24, bin(0.115)},
          {32, bin(0.385)},
          {36, 961 * edgeUnit}}},
        // Every block a = 100, b = c = 0, e = -20 (Y): diagonal (120 x 1.414)^2
        // is strongest; the non-directional 4 x 80^2 is 0.889 of it, above its
        // threshold 0.68, so both bins count every block.
        {"twoBinBlocks",
         [](int r, int c) {
             const int a = (r + 1) % 2 * 2 + (c + 1) % 2;  // 0 a, 1 b, 2 c, 3 e
             return grey(a == 0 ? 228 : a == 3 ? 108 : 128);
         },
         {{36, 961 * edgeUnit}, {39, 961 * edgeUnit}},
         {35, 41}},
        // Red = 4 x column: Y = x - 128, C1 = -5x, C2 = 5x. Luminance layout:
        // DC from the mean 31.5 - 128; k = 1 of the block ramp 8b + 3.5 - 128;
        // k = 2 and the vertical frequencies vanish. Chroma deviation of
        // 0.8 x C = 4x: 4 sqrt((64^2 - 1) / 12). Steps of 1 are no edges.
        // Horizontal gradient 2 + diag x 4 everywhere, times 5 for chroma.
        {"redRamp",
         [](int, int c) {
             return Rgb{4 * c, 0, 0};
         },
         {{0, 8 * (31.5 - 128) * 0.0008},
          {3,
           [] {
               double s = 0.0;
               for (int b = 0; b < 8; ++b)
                   s += 8 * b * std::cos((2 * b + 1) * std::numbers::pi / 16);
               return sqrt8 * 0.5 * s * 0.0008;
           }()},
          {33, 4 * std::sqrt((64.0 * 64.0 - 1) / 12) * 0.0158},
          {34, 4 * std::sqrt((64.0 * 64.0 - 1) / 12) * 0.0158},
          {41, (2 + diag * 4) * 0.004},
          {44, 5 * (2 + diag * 4) * 0.004},
          {47, 5 * (2 + diag * 4) * 0.004}},
         {33, descriptorLength}},
    };
}

TEST(Descriptor, ValuesOfSyntheticImagesMatchTheFormulas) {
    for (const DescriptorCase& test : descriptorCases()) {
        SCOPED_TRACE(test.name);
        const DescriptorValues v = computeDescriptorValues(makePixels(test.pixelAt).data());
        std::array<bool, descriptorLength> listed{};
        for (const auto& [index, value] : test.expected) {
            EXPECT_NEAR(v[index], value, 1e-4) << "index " << index;
            listed[index] = true;
        }
        for (int i = test.zeroRange.first; i < test.zeroRange.second; ++i) {
            if (!listed[i]) {
                EXPECT_NEAR(v[i], 0.0, 1e-6) << "index " << i;
            }
        }
    }
}

TEST(Descriptor, RampLayoutHasNoVerticalOrSecondFrequency) {
    const DescriptorValues v = computeDescriptorValues(makePixels([](int, int c) {
                                                           return Rgb{4 * c, 0, 0};
                                                       }).data());
    for (int i : {6, 9, 12})
        EXPECT_NEAR(v[i], 0.0, 1e-5) << "index " << i;
}

TEST(Descriptor, QuantisesToSignedBytes) {
    // Uniform grey: layout 0 stays 0; the two filled bins 0.51353 - 0.5 give
    // 3; empty bins and zero deviations, edges and textures give -127.
    std::array<std::int8_t, descriptorLength> out{};
    auto greyPixels = makePixels(uniform(grey(128)));
    ASSERT_EQ(computeDescriptor(greyPixels.data(), 64, 64, out.data(), descriptorLength), 1);
    for (int i = 0; i < descriptorLength; ++i) {
        const int expected = i < 15 ? 0 : (i == 16 || i == 24) ? 3 : -127;
        EXPECT_EQ(out[i], expected) << "index " << i;
    }

    // Scaling by 3.8 / (1 + sum of |v| outside the histogram), then clamping
    // to +-0.5 and truncating toward zero.
    DescriptorValues v{};
    v[0] = 1.0f;    // with v[1] and v[33]: d = 2.2, s = 1.72727; 1.727 -> 127
    v[1] = -0.1f;   // -0.172727 -> -43.87 -> -43
    v[33] = 0.1f;   // 0.172727 - 0.5 -> -83.13 -> -83
    v[15] = 0.7f;   // the histogram is not scaled: 0.2 -> 50.8 -> 50
    v[16] = -0.3f;  // -0.8 clamps to -0.5 -> -127
    v[20] = 0.25f;  // -0.25 -> -63.5 -> -63
    quantizeDescriptor(v, out.data());
    EXPECT_EQ(out[0], 127);
    EXPECT_EQ(out[1], -43);
    EXPECT_EQ(out[33], -83);
    EXPECT_EQ(out[15], 50);
    EXPECT_EQ(out[16], -127);
    EXPECT_EQ(out[20], -63);
    EXPECT_EQ(out[2], 0);
}

TEST(Descriptor, BlackQuantisesAsWorkedOut) {
    // v[0] = -0.8192 scaled by 3.8 / 1.8192 clamps to -127; bins 0.59735 and
    // 0.38845 give 24 and -28 (toward zero).
    std::array<std::int8_t, descriptorLength> out{};
    auto pixels = makePixels(uniform(grey(0)));
    ASSERT_EQ(computeDescriptor(pixels.data(), 64, 64, out.data(), descriptorLength), 1);
    EXPECT_EQ(out[0], -127);
    EXPECT_EQ(out[15], 24);
    EXPECT_EQ(out[16], -28);
    for (int i = 1; i < 15; ++i)
        EXPECT_EQ(out[i], 0) << "index " << i;
    for (int i = 17; i < descriptorLength; ++i) {
        if (i != 24 && i != 32) {
            EXPECT_EQ(out[i], -127) << "index " << i;
        }
    }
}

TEST(Descriptor, RefusesWrongArgumentsAndWritesNothing) {
    auto pixels = makePixels(uniform(grey(128)));
    struct Args {
        const char* name;
        const std::uint8_t* pixels;
        int width;
        int height;
        bool output;
        int length;
    };
    const Args cases[] = {
        {"width63", pixels.data(), 63, 64, true, 50},
        {"height65", pixels.data(), 64, 65, true, 50},
        {"length49", pixels.data(), 64, 64, true, 49},
        {"length51", pixels.data(), 64, 64, true, 51},
        {"noPixels", nullptr, 64, 64, true, 50},
        {"noOutput", pixels.data(), 64, 64, false, 50},
    };
    for (const Args& a : cases) {
        SCOPED_TRACE(a.name);
        std::array<std::int8_t, 64> out;
        out.fill(42);
        EXPECT_EQ(computeDescriptor(a.pixels, a.width, a.height, a.output ? out.data() : nullptr,
                                    a.length),
                  0);
        for (std::int8_t b : out)
            EXPECT_EQ(b, 42);
    }
}

TEST(Descriptor, NoiseGivesBytesInRange) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 5; ++round) {
        auto pixels = makePixels([&](int, int) {
            return Rgb{byte(random), byte(random), byte(random)};
        });
        std::array<std::int8_t, descriptorLength> out{};
        ASSERT_EQ(computeDescriptor(pixels.data(), 64, 64, out.data(), descriptorLength), 1);
        for (std::int8_t b : out) {
            EXPECT_GE(b, -127);
            EXPECT_LE(b, 127);
        }
    }
}

TEST(ColorHistogram, FastAtan2FollowsItsCases) {
    const double pi = std::numbers::pi;
    struct Case {
        float y, x;
        double expected;
    };
    const Case cases[] = {
        {1, 0, pi / 2},
        {0, 0, 0},
        {-1, 0, -pi / 2},
        {0.5f, 1, 0.5 / 1.07},
        {0.5f, -1, -0.5 / 1.07 + pi},
        {-0.5f, -1, 0.5 / 1.07 - pi},
        {2, 1, pi / 2 - 2 / 4.28},
        {-2, 1, pi / 2 + 2 / 4.28 - pi},
        {0, -1, pi},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(fastAtan2(c.y, c.x), c.expected, 1e-6) << c.y << ", " << c.x;
    }
}

TEST(ColorHistogram, HueJustBelowZeroStaysInSectorsSevenAndZero) {
    // A hue a hair below 0 degrees wraps to 360.0f in float; it must count in
    // sectors 7 and 0 of its own ring and nowhere else.
    const float c1 = 100.0f;
    auto angleOf = [&](float c2) { return hueAngle(c1, c2, std::sqrt(c1 * c1 + c2 * c2)); };
    float below = -60.0f;  // hue below 0 before wrapping: near 360
    float above = -20.0f;  // hue above 0
    for (int i = 0; i < 60; ++i) {
        const float mid = 0.5f * (below + above);
        (angleOf(mid) > 180.0f ? below : above) = mid;
    }
    int wrappedTo360 = 0;
    float c2 = below;
    for (int step = 0; step < 400; ++step, c2 = std::nextafter(c2, -100.0f)) {
        if (angleOf(c2) != 360.0f)
            continue;
        ++wrappedTo360;
        ColorHistogram histogram;
        addToColorHistogram(histogram, 0.0f, c1, c2);
        const float t = (std::sqrt(c1 * c1 + c2 * c2) - 10.0f) / 120.0f;
        for (int ring = 0; ring < ColorHistogram::rings; ++ring) {
            float inSevenAndZero = 0.0f;
            float elsewhere = 0.0f;
            for (int level = 0; level < ColorHistogram::levels; ++level) {
                for (int s = 0; s < ColorHistogram::sectors; ++s) {
                    (s == 0 || s == 7 ? inSevenAndZero : elsewhere) +=
                        histogram.bin[level][ring][s];
                }
            }
            EXPECT_NEAR(inSevenAndZero, ring == 0 ? 1.0f - t : t, 1e-5f);
            EXPECT_EQ(elsewhere, 0.0f);
        }
    }
    EXPECT_GT(wrappedTo360, 0);
}

TEST(ColorHistogram, MergeFoldsGreyHueAndOuterLevels) {
    ColorHistogram histogram;
    for (int level = 0; level < ColorHistogram::levels; ++level) {
        for (int ring = 0; ring < ColorHistogram::rings; ++ring) {
            for (int s = 0; s < ColorHistogram::sectors; ++s) {
                histogram.bin[level][ring][s] = static_cast<float>(1 + s);
            }
        }
    }
    mergeGrayBins(histogram);
    float kept[ColorHistogram::keptBins];
    collectHistogramBins(histogram, kept);
    // Grey bins: 1 + 2 + ... + 8 = 36. Colour sectors of levels 1 and 2 take
    // the outer level's too (doubling them); sector 5 takes sector 6.
    const float expected[ColorHistogram::keptBins] = {36, 36, 2, 4, 6, 8,  10, 26, 16,
                                                      36, 2,  4, 6, 8, 10, 26, 16, 36};
    for (int i = 0; i < ColorHistogram::keptBins; ++i)
        EXPECT_EQ(kept[i], expected[i]) << i;
}

}  // namespace
}  // namespace vorla
