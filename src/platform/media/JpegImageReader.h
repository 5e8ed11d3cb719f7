#pragma once
// JPEG decoding straight through libjpeg-turbo at the smallest DCT scale M/8
// (M = 1..8 in each side) whose output still covers the wanted size, so a
// photo shown on a screen is never decoded at its full size first: a 4000 px
// photo asked for at 2880 px decodes at 6/8, at 1920 px at 4/8. At 1/8 scale
// only the DC coefficients of a full-size component reach the output, so a
// progressive file is then read without that component's AC scans: the same
// result as a full read, in a fraction of the time. Files are read once from
// memory into the image buffer, in QImage's byte order.
//
// Stateless and safe to call from any thread at once.

#include <QByteArray>
#include <QIODevice>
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

// The smallest M (1..8) for which the M/8 scale of `stored` covers `wanted`
// in both sides (stored orientation), as libjpeg rounds output sizes up; 8
// when only the full size does; 0 when either size is empty.
int scaleEighthsFor(QSize stored, QSize wanted);
// True when a `stored` image reaches `wanted` at 1/8 scale.
bool coversAtEighthScale(QSize stored, QSize wanted);

// The memory a decode under `maxPixelCount` may give libjpeg itself (its
// coefficient buffer and working rows), besides the output image: three
// bytes per pixel of the limit, which holds a progressive 4:2:0 frame of the
// limit's size.
std::int64_t decoderMemoryBudget(std::int64_t maxPixelCount);

// False when the file's scan data is too short to code every block of its
// frame (a header claiming a size its data does not fill: libjpeg would
// complete it in grey at the full cost of the claimed size), or when it has
// no frame at all.
bool holdsScanDataForItsFrame(const QByteArray& data);

// The least bytes of scan data the frame declared by the file's header
// needs (the bound holdsScanDataForItsFrame tests the scan data against),
// read from the segments' headers alone: the bodies before the frame header
// are skipped, so that a folder scan reads a few hundred bytes of each file.
// 0 for an arithmetic-coded frame (a block can cost less than a bit), for a
// file that is no JPEG, and for a header that cannot be read.
qint64 leastScanDataBytes(QIODevice& device);

// False when the file is progressive (or has several scans) and its
// whole-frame coefficient buffer would exceed decoderMemoryBudget(); true
// for every other file and for headers that cannot be read.
bool wholeFrameFits(const QByteArray& data, std::int64_t maxPixelCount);

// `data` decoded at scale scaleEighthsFor(stored size, wanted) / 8 and scaled
// to exactly `wanted` (smooth, or fast filtering with cheaper IDCT and chroma
// upsampling when `fast`). A buffer above `maxPixelCount` is never
// allocated, a progressive file whose coefficients would exceed
// decoderMemoryBudget() fails before any is, and so does a file whose scan
// data cannot fill its frame (holdsScanDataForItsFrame). A cut file gives
// what was decoded before the cut, the rest grey, as libjpeg recovers it;
// with `completeDataOnly` it fails instead, before the grey is made.
Result decodeScaled(const QByteArray& data, QSize wanted, bool fast, std::int64_t maxPixelCount,
                    bool completeDataOnly = false);

}  // namespace vorla::JpegImageReader
