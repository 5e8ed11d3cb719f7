#pragma once
// The hand-crafted colour and layout descriptor: 50 signed bytes describing a
// 64 x 64 rendering of an image (colour layout, colour histogram, chroma
// spread, edges, texture). Pure functions on caller-owned buffers; safe to
// call from any thread.

#include "features/FeatureVector.h"
#include "features/Planes.h"

#include <array>
#include <cstdint>

namespace vorla {

// Where each part lies in the descriptor.
inline constexpr int colorLayoutIndex = 0;       // 15 cosine-transform values
inline constexpr int colorHistogramIndex = 15;   // 18 histogram bins
inline constexpr int chromaDeviationIndex = 33;  // 2 chroma standard deviations
inline constexpr int edgeHistogramIndex = 35;    // 6 edge bins
inline constexpr int textureIndex = 41;          // 9 texture energies

// The descriptor before quantisation.
using DescriptorValues = std::array<float, descriptorLength>;

// pixels: descriptorImageSize x descriptorImageSize pixels, 4 bytes each, row
// by row, in memory order alpha, red, green, blue (premultiplied). Writes
// descriptorLength bytes in -127..127 to output and returns 1; returns 0 and
// writes nothing unless both buffers are given, width and height are
// descriptorImageSize and outputLength is descriptorLength.
int computeDescriptor(const std::uint8_t* pixels, int width, int height, std::int8_t* output,
                      int outputLength);

// The steps of computeDescriptor, for tests. `pixels` as above; `planes` holds
// three descriptorImageSize x descriptorImageSize planes: luminance Y, then
// the chroma planes C1 (green against magenta) and C2 (red against blue).
DescriptorValues computeDescriptorValues(const std::uint8_t* pixels);
void convertToOpponentColors(const std::uint8_t* pixels, Planes& planes);
void computeDctFeatures(const Planes& planes, DescriptorValues& v);
void computeColorHistogram(const Planes& planes, DescriptorValues& v);
void computeEdgeHistogram(const Planes& planes, DescriptorValues& v);
void computeTextureFeatures(const Planes& planes, DescriptorValues& v);
void quantizeDescriptor(const DescriptorValues& v, std::int8_t* output);

}  // namespace vorla
