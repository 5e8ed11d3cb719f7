/*
 * Steps through a JPEG's segments by their length fields, handing each to a callback whose return
 * value is the next offset. The byte-array walk wraps its data in a bounds-checked reader and runs
 * the general one. Metadata removal drives that with a visitor that copies what it keeps up to the
 * first scan header.
 */
#include "platform/media/JpegSegments.h"

#include <cstring>

namespace vorla::JpegSegments {

bool isStartOfFrame(unsigned char marker) {
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

End walk(qint64 size, const Reader& read, const Visitor& visit) {
    unsigned char head[4];
    if (size < 2 || !read(0, head, 2) || head[0] != 0xff || head[1] != 0xd8)
        return End::malformed;
    qint64 at = 2;
    while (at + 4 <= size) {
        if (!read(at, head, 4) || head[0] != 0xff)
            return End::malformed;
        const unsigned char marker = head[1];
        if (marker == 0xff) {
            // Moves one byte only, since the second 0xFF may be the one that starts the marker: FF
            // FF E1 is read again as FF E1.
            ++at;
            continue;
        }
        if (marker == 0xd9)
            return End::ended;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            return End::malformed;  // a marker without a length outside scan data
        const qint64 length = (qint64(head[2]) << 8) | head[3];
        if (length < 2 || at + 2 + length > size)
            return End::malformed;
        const qint64 next = visit(Segment{marker, at, length});
        // Each accepted offset lies further on, so the loop ends whatever the visitor returns.
        if (next <= at)
            return End::stopped;
        at = next;
    }
    return End::ended;
}

End walk(const QByteArray& data, const Visitor& visit) {
    const auto read = [&data](qint64 at, unsigned char* out, qint64 length) {
        if (at < 0 || length < 0 || at + length > data.size())
            return false;
        std::memcpy(out, data.constData() + at, std::size_t(length));
        return true;
    };
    return walk(data.size(), read, visit);
}

QByteArray withoutMetadata(const QByteArray& data) {
    QByteArray kept("\xff\xd8", 2);
    qint64 scanData = -1;
    bool dropped = false;
    walk(data, [&](const Segment& s) -> qint64 {
        const QByteArrayView body(data.constData() + s.body(), s.length - 2);
        if (s.marker == 0xfe ||
            (s.marker == 0xe1 && !body.startsWith(QByteArrayView("Exif\0\0", 6)))) {
            dropped = true;
            return s.end();
        }
        kept.append(data.constData() + s.at, s.end() - s.at);
        if (s.marker != 0xda)
            return s.end();
        // Entropy-coded data has no length field to step over, so the walk stops here and the rest
        // is copied unparsed, later segments included.
        scanData = s.end();
        return -1;
    });
    // The walk's result can go unread: scanData stays -1 unless a scan header was reached, so a
    // partial copy is never returned.
    if (!dropped || scanData < 0)
        return data;
    kept.append(data.constData() + scanData, data.size() - scanData);
    return kept;
}

}  // namespace vorla::JpegSegments
