#pragma once
// HEIC and HEIF files through libheif: the primary image, rotated and mirrored
// as the file says, or one of its embedded thumbnails when that covers the
// wanted size. Safe from any thread (each call has its own libheif context).

#include "platform/media/ImageDecoder.h"

#include <QByteArray>

namespace vorla::HeifImageReader {

// True when the first bytes of a file are those of a HEIF file libheif reads.
bool isHeif(const QByteArray& head);
bool isHeifFile(const FilePath& path);
MediaProbe probe(const FilePath& path);
DecodedImage decode(const FilePath& path, const ImageDecodeOptions& options);

}  // namespace vorla::HeifImageReader
