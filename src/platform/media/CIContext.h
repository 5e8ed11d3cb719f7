#pragma once
// What exports need of Core Image: HEIC and HEIF bytes rendered as JPEG.
//
// jpegRepresentation: the primary image of `heifData`, upright (the file's
// rotation and mirroring applied), as a JPEG at `quality` (0 to 1; 0.8 is
// libjpeg's 80) in the image's own colour space: the file's ICC profile is
// embedded, or, without one, a profile for the primaries its colour
// description names (Display P3), else sRGB. None when the bytes do not
// decode whole (damaged, cut short, not HEIF, above 100 megapixels): the
// caller keeps the original bytes.
//
// A context holds nothing between calls; any thread, several at once.

#include <QByteArray>

#include <optional>

namespace vorla {

class CIContext {
  public:
    std::optional<QByteArray> jpegRepresentation(const QByteArray& heifData, double quality) const;
};

}  // namespace vorla
