#pragma once
// Reads what the library needs from one media file: type, dates, location,
// displayed pixel size, duration, frame rate and the hints smart and people
// albums use. Reads headers and metadata only, never whole images, except for
// a still whose header claims more pixels than the image decoder's limit:
// such a still is an asset only when a reduced decode (a JPEG at 1/8, an
// embedded thumbnail) can show it from the file's own data (a JPEG whose
// scan data cannot fill its frame is none), so that a file that would never
// render is skipped like a truncated one. Safe to call from several threads at once.
// Library errors are caught here: a file that is not a readable still or
// video gives none and a message.

#include "platform/photos/internal/PhotoRecord.h"

#include <QString>

#include <optional>

namespace vorla {

class PhotoMetadataReader {
  public:
    enum class Kind { none, still, video };
    // By the file name's extension (case-insensitive).
    static Kind kindOfFile(const FilePath& path);
    static Kind kindOfName(const QByteArray& fileName);

    static std::optional<PhotoFileMetadata> read(const PhotoFileIdentity& file, QString* error);

    // Parses an ISO 6709 location ("+52.5200+013.4050+034.5/").
    static std::optional<GeoLocation> parseIso6709(const QString& text);
};

}  // namespace vorla
