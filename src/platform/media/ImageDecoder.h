#pragma once
// Decodes a photo or a video's poster frame from a file into an upright image
// (EXIF orientation, HEIF rotation and a video's display matrix applied).
//
// Formats: JPEG, PNG, WebP, TIFF, GIF, BMP through Qt's image readers; HEIC and
// HEIF through libheif; videos (any container FFmpeg reads) as their first frame.
//
// Bounded work: a small wanted size is decoded at reduced scale where the format
// allows it (JPEG's DCT scaling, WebP, a HEIF file's embedded thumbnail, the
// video scaler); a buffer above `maxPixelCount` is never allocated, so a file
// whose header claims more than that is refused unless a smaller decode exists.
// A progressive JPEG, which is decoded through coefficients of its full frame
// at any scale, is refused when those exceed
// JpegImageReader::decoderMemoryBudget(maxPixelCount), and any JPEG whose
// scan data cannot fill its frame (a header alone, which the decoder would
// complete in grey at the cost of the size it claims) is unreadable.
//
// Stateless and safe to call from any thread at once.

#include <QImage>
#include <QSize>
#include <QString>

#include "platform/system/FilePath.h"

#include <cstdint>

namespace vorla {

struct ImageDecodeOptions {
    static constexpr std::int64_t defaultMaxPixelCount = 100'000'000;

    // The least size wanted, upright pixels; empty: the full image. The result
    // covers it in both sides when the original does (it may be larger).
    QSize minimumSize{};
    // When `minimumSize` needs a full decode but a reduced one (a HEIF file's
    // embedded thumbnail) covers this smaller size, that is decoded instead
    // and the result is smaller than `minimumSize`.
    QSize fallbackMinimumSize{};
    // Favour speed over filtering quality.
    bool fast = false;
    std::int64_t maxPixelCount = defaultMaxPixelCount;
    // A JPEG whose scan data stops before its frame is filled (cut short) is
    // unreadable, instead of completed in grey.
    bool completeDataOnly = false;
};

enum class DecodeStatus {
    ok,
    unreadable,  // not a known format, damaged, or empty
    tooLarge,    // refused by the pixel limit
};

struct DecodedImage {
    DecodeStatus status = DecodeStatus::unreadable;
    QImage image;        // upright, 8 bits per channel
    QSize originalSize;  // upright pixel size of the full image, when known
    QString typeIdentifier;
    // With tooLarge: even the least decode the file allows is above the
    // limit (a format decoded only whole, a JPEG at 1/8, a HEIF image without
    // an embedded thumbnail, a video's frame), so that no size is decoded.
    bool tooLargeAtEverySize = false;
};

struct MediaProbe {
    bool ok = false;
    bool isVideo = false;
    QSize size;              // upright pixel size
    QString typeIdentifier;  // "public.jpeg", "public.heic", "public.mpeg-4", ...
};

class ImageDecoder {
  public:
    // Reads only headers. Paths keep their bytes (FilePath.h).
    static MediaProbe probe(const FilePath& path);
    static DecodedImage decode(const FilePath& path, const ImageDecodeOptions& options = {});
};

}  // namespace vorla
