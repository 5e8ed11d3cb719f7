#pragma once
// The segments of a JPEG file, walked by their headers from the start of
// image on: each segment's marker, where it stands and its length go to a
// visitor, which says where the walk goes on (past the segment, past the
// entropy-coded data of a scan it measured) or stops it. Fill bytes (0xFF
// before a marker) are skipped. The walk ends at the end-of-image marker or
// when fewer than a segment header's four bytes are left (a file that ends
// with the marker ends so), when the visitor stops it, or at bytes that are
// not a segment: no start of image, a byte other than 0xFF where a marker
// belongs, a marker without a length outside scan data, a length below 2 or
// one that runs past the end of the file.
//
// Stateless; safe from any thread.

#include <QByteArray>
#include <QtGlobal>

#include <functional>

namespace vorla::JpegSegments {

struct Segment {
    unsigned char marker = 0;
    qint64 at = 0;      // where its 0xFF stands
    qint64 length = 0;  // its length field, which counts itself and the body

    qint64 body() const { return at + 4; }
    // Where the next segment (or a scan's entropy-coded data) starts.
    qint64 end() const { return at + 2 + length; }
};

enum class End {
    ended,      // the end-of-image marker, or fewer than four bytes left
    stopped,    // the visitor stopped
    malformed,  // bytes that are not a segment (see above)
};

// Where the walk goes on, past the segment's start; any other value (a
// negative one, say) stops it.
using Visitor = std::function<qint64(const Segment&)>;
// Reads `length` bytes at `at` into `out`; false when not all of them can be
// read.
using Reader = std::function<bool(qint64 at, unsigned char* out, qint64 length)>;

// A marker of a frame header (SOF0-SOF15 without DHT, JPG and DAC).
bool isStartOfFrame(unsigned char marker);

// The walk over a file of `size` bytes read through `read`.
End walk(qint64 size, const Reader& read, const Visitor& visit);
// The walk over `data`.
End walk(const QByteArray& data, const Visitor& visit);

// `data` without the metadata segments that no decode needs but that a
// reader copies whole before the pixels: comments (Qt's reader makes each a
// text of the image, held as long as the image is) and application segments
// 1 other than Exif's (XMP and its extension segments, which libjpeg holds
// while it decodes, since Qt has it keep every APP1 for the Exif). The
// frame, the tables, Exif, colour profiles, every other segment and the scan
// data stay as they are, in their order. `data` itself when it holds no such
// segment, or when its segments do not walk to a scan (no JPEG, or a damaged
// one, which is left to the decoder as it is).
QByteArray withoutMetadata(const QByteArray& data);

}  // namespace vorla::JpegSegments
