#pragma once
// JPEG decoding at the smallest DCT scale (1/8 in each side) straight through
// libjpeg-turbo, for small requests of large photos. At 1/8 scale only the DC
// coefficients of a full-size component reach the output, so a progressive
// file is read without that component's AC scans: the same result as a full
// read, in a fraction of the time. Baseline
// files are read once from memory into the image buffer.
//
// Stateless and safe to call from any thread at once.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>

namespace vorla::JpegImageReader {

enum class Outcome {
    decoded,
    notHandled,  // a colour space or scale left to the general path; nothing decoded
    failed,      // not a JPEG, damaged beyond recovery, or above the pixel limit
};

struct Result {
    Outcome outcome = Outcome::failed;
    QImage image;  // stored orientation: RGB32 for colour, Grayscale8 for grey
};

// True when a `stored` image reaches `wanted` (stored orientation) at 1/8 scale.
bool coversAtEighthScale(QSize stored, QSize wanted);

// `data` decoded at 1/8 scale and scaled to exactly `wanted` (smooth, or fast
// filtering with cheaper chroma upsampling when `fast`). A buffer above
// `maxPixelCount` is never allocated. A cut file gives what was decoded
// before the cut, the rest grey, as libjpeg recovers it.
Result decodeAtEighthScale(const QByteArray& data, QSize wanted, bool fast,
                           std::int64_t maxPixelCount);

}  // namespace vorla::JpegImageReader
