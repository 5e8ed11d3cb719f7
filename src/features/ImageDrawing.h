#pragma once
// The image drawing of the feature computation: any image redrawn into a
// small bitmap, and that bitmap's pixels in the byte order the descriptor and
// the mean colour read. Safe to call from any thread (each call draws into
// images of its own).

#include <QImage>

#include <cstdint>
#include <optional>
#include <vector>

namespace vorla {

// `image` stretched (aspect ratio not kept) to width x height pixels with
// smooth interpolation and drawn onto opaque black, so transparent areas read
// as black. A null image when `image` is null or empty, a size is not
// positive, or the drawing cannot be made.
QImage redrawImage(const QImage& image, int width, int height);

// The pixels of `image`, 4 bytes each, row by row, in memory order alpha,
// red, green, blue, colour premultiplied by alpha; none for a null image or
// when its pixels cannot be converted.
std::optional<std::vector<std::uint8_t>> argbPremultipliedBytes(const QImage& image);

}  // namespace vorla
