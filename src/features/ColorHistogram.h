#pragma once
// Steps of the descriptor's soft colour histogram: 4 luminance levels x 2
// saturation rings (0 grey, 1 coloured) x 8 hue sectors, folded to 18 bins.

namespace vorla {

struct ColorHistogram {
    static constexpr int levels = 4;
    static constexpr int rings = 2;
    static constexpr int sectors = 8;
    static constexpr int keptBins = 18;

    float bin[levels][rings][sectors] = {};
};

// Adds one pixel (luminance y, chroma c1 and c2, already scaled by 0.8) with
// linear weights to its two nearest levels, both rings and two nearest sectors.
void addToColorHistogram(ColorHistogram& histogram, float y, float c1, float c2);
// The hue of a pixel in degrees, 0..360, with chroma length c; 0 for grey.
float hueAngle(float c1, float c2, float c);
// Approximate atan2 in radians.
float fastAtan2(float y, float x);
void mergeGrayBins(ColorHistogram& histogram);
// Every bin becomes 0.65 x (bin x factor)^0.34.
void compressHistogram(ColorHistogram& histogram, double factor);
// Writes the ColorHistogram::keptBins bins that survive the folding.
void collectHistogramBins(const ColorHistogram& histogram, float* out);

}  // namespace vorla
