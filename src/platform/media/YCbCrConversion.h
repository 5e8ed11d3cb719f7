#pragma once
// Turns decoded Y'CbCr planes (8 bits, chroma at full, half or quarter
// resolution), or planar R, G and B (as libheif composes a grid of tiles),
// into an RGB32 image, reduced on the way by an integer factor: each output
// pixel is the mean of a factor x factor block of luma and of the chroma
// samples under it, or of each colour. A 12-megapixel photo shown at screen size so
// converts a quarter of its pixels, and the full-size one converts once, into
// the format the program draws with, on several threads.
//
// Stateless and safe to call from any thread at once.

#include <QImage>
#include <QSize>

#include <array>
#include <cstdint>
#include <optional>

namespace vorla::YCbCrConversion {

struct Planes {
    const std::uint8_t* y = nullptr;
    int yStride = 0;
    const std::uint8_t* cb = nullptr;
    const std::uint8_t* cr = nullptr;
    int chromaStride = 0;
    QSize lumaSize;
    int chromaShiftX = 1;  // 1: half horizontal chroma resolution, 0: full
    int chromaShiftY = 1;
};

// 8-bit R, G and B planes of one size.
struct RgbPlanes {
    std::array<const std::uint8_t*, 3> rgb{};
    std::array<int, 3> strides{};
    QSize size;
};

struct Matrix {
    double kr = 0.299;  // BT.601
    double kb = 0.114;
    bool fullRange = true;

    // The matrix of ISO/IEC 23091-2 matrix coefficients `code`; none for
    // those that are not a plain Kr/Kb matrix (identity, YCgCo, chromaticity-derived).
    static std::optional<Matrix> forCoefficients(int code, bool fullRange);
};

// The largest factor by which `size` can be reduced and still cover `wanted`
// in both sides; 1 when `wanted` is empty.
int reductionFactor(QSize size, QSize wanted);

// RGB32, (lumaSize / factor) rounded down; null when the planes are unusable.
// Uses up to `threads` threads for large outputs.
QImage toRgb32(const Planes& planes, const Matrix& matrix, int factor, int threads);
QImage toRgb32(const RgbPlanes& planes, int factor, int threads);

}  // namespace vorla::YCbCrConversion
