#pragma once
// HEIC and HEIF files through libheif: the primary image, rotated and mirrored
// as the file says, or one of its embedded thumbnails when that covers the
// wanted size. Safe from any thread (each call has its own libheif context).

#include "platform/media/ImageDecoder.h"

#include <QByteArray>
#include <QImage>

#include <optional>

namespace vorla::HeifImageReader {

// True when the first bytes of a file are those of a HEIF file libheif reads.
bool isHeif(const QByteArray& head);
bool isHeifFile(const FilePath& path);
MediaProbe probe(const FilePath& path);
DecodedImage decode(const FilePath& path, const ImageDecodeOptions& options);

// The primary image of HEIF bytes at full size, upright, with what the file
// says of its colours: its ICC profile when it has one, else the colour
// primaries of its colour description (ITU-T H.273 codes; 0 without one).
struct Picture {
    QImage image;
    QByteArray iccProfile;
    int colourPrimaries = 0;
};
// None when the bytes are not a HEIF image libheif decodes whole, or when
// the image has more than `maxPixelCount` pixels.
std::optional<Picture> decodePicture(
    const QByteArray& bytes, std::int64_t maxPixelCount = ImageDecodeOptions::defaultMaxPixelCount);

}  // namespace vorla::HeifImageReader
