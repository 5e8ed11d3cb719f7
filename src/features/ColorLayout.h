#pragma once
// Steps of the descriptor's colour layout: the 8 x 8 block means of the three
// planes, their two-dimensional cosine transform, and the low frequencies kept.

#include "features/Descriptor.h"

namespace vorla {

inline constexpr int layoutBlocks = 8;

// blocks: three layoutBlocks x layoutBlocks planes (Y, C1, C2) of block means;
// each block's chroma is limited to a length of 160.
void computeBlockMeans(const Planes& planes, Planes& blocks);
// Orthonormal 8-point DCT-II over each row, then each column, of every plane.
void dct8x8(Planes& blocks);
void selectDctCoefficients(const Planes& coefficients, DescriptorValues& v);

}  // namespace vorla
