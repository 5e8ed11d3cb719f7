#pragma once
// Encodes an image as JPEG through libjpeg, with an ICC profile embedded when
// one is given (split into APP2 markers as the ICC specification says).
// Alpha is dropped. Stateless; safe from any thread at once.

#include <QByteArray>
#include <QImage>

#include <optional>

namespace vorla::JpegImageWriter {

// `quality` 1..100 (libjpeg's scale); none when the image is null or libjpeg
// fails.
std::optional<QByteArray> encode(const QImage& image, int quality,
                                 const QByteArray& iccProfile = {});

}  // namespace vorla::JpegImageWriter
