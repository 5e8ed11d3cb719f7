#pragma once
// Reads what the library needs from one media file: type, dates, location,
// displayed pixel size, duration, frame rate and the hints smart and people
// albums use (within the bounds below). Reads headers and metadata only,
// never whole images, so that a file that would never render is skipped like
// a truncated one:
// - a JPEG of any size whose file is shorter than the scan data of the frame
//   its header claims needs is none;
// - a still whose header claims more pixels than the image decoder's limit
//   is an asset only when a reduced decode (a JPEG at 1/8, an embedded
//   thumbnail) can show it from the file's own data (a JPEG whose scan data
//   cannot fill its frame is none).
// Safe to call from several threads at once. Library errors are caught here:
// a file that is not a readable still or video gives none and a message.

#include "platform/photos/internal/PhotoRecord.h"

#include <QString>

#include <optional>

namespace vorla {

class PhotoMetadataReader {
  public:
    // Bounds of what one file's XMP may give. No photo's packet comes near
    // the first (a camera's has a few KB, a photo tool's with edits and faces
    // tens of KB), and past it the parser alone takes seconds while the map
    // waits for the scan: a larger packet is left unread (with a log line).
    // Each name of a face region makes a people album: a group photo has
    // dozens, a file names no more than these.
    static constexpr qint64 maxXmpPacketBytes = 256 * 1024;
    static constexpr int maxRegionNamesPerFile = 500;
    static constexpr int maxPeoplePerFile = 200;
    static constexpr int maxPersonNameLength = 200;

    enum class Kind : unsigned char { none, still, video };
    // By the file name's extension (case-insensitive).
    static Kind kindOfFile(const FilePath& path);
    static Kind kindOfName(const QByteArray& fileName);

    static std::optional<PhotoFileMetadata> read(const PhotoFileIdentity& file, QString* error);

    // Parses an ISO 6709 location ("+52.5200+013.4050+034.5/").
    static std::optional<GeoLocation> parseIso6709(const QString& text);
};

}  // namespace vorla
