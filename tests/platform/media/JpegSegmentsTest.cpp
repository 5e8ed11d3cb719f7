// The walk over a JPEG's segments, on byte strings made in the test: what it
// hands the visitor and how it ends, from a byte array and from a reader,
// which must agree.
#include "platform/media/JpegSegments.h"

#include <QBuffer>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>

namespace vorla {
namespace {

using JpegSegments::End;
using JpegSegments::Segment;

// A segment: its marker, its length field and as many body bytes as that
// field counts.
QByteArray segment(unsigned char marker, int bodyBytes, char fill = 0) {
    QByteArray bytes;
    bytes.append(char(0xff)).append(char(marker));
    bytes.append(char((bodyBytes + 2) >> 8)).append(char((bodyBytes + 2) & 0xff));
    bytes.append(QByteArray(bodyBytes, fill));
    return bytes;
}

const QByteArray soi("\xff\xd8", 2);
const QByteArray eoi("\xff\xd9", 2);

TEST(JpegSegments, WalksSegmentHeadersToWhereTheFileStopsBeingOne) {
    QByteArray exif = segment(0xe1, 6);
    exif.replace(4, 6, QByteArray("Exif\0\0", 6));
    const QByteArray frame = segment(0xc0, 15);
    const QByteArray scan = segment(0xda, 8) + QByteArray("\x12\xff\x00\x34\xff\xd3\x56", 7);
    const struct {
        const char* what;
        QByteArray bytes;
        // The scan's entropy-coded data the visitor skips; negative: it
        // stops at the scan.
        int scanData;
        End end;
        QString visited;  // marker@at+length, in order
    } cases[] = {
        {"the application segments and the end", soi + segment(0xe0, 14) + exif + eoi, -1,
         End::ended, "e0@2+16 e1@20+8"},
        {"a scan reached", soi + segment(0xdb, 2) + frame + scan + eoi, -1, End::stopped,
         "db@2+4 c0@8+17 da@27+10"},
        {"a scan's data skipped by the visitor", soi + frame + scan + eoi, 7, End::ended,
         "c0@2+17 da@21+10"},
        {"fill bytes before a marker", soi + "\xff\xff" + segment(0xe0, 2) + eoi, -1, End::ended,
         "e0@4+4"},
        {"cut within a segment", soi + segment(0xe1, 300).left(40), -1, End::malformed, ""},
        {"a length below 2", soi + QByteArray("\xff\xe0\x00\x01\x00\x00", 6), -1, End::malformed,
         ""},
        {"a restart marker outside scan data", soi + QByteArray("\xff\xd0\x00\x04", 4), -1,
         End::malformed, ""},
        {"no marker where one belongs", soi + segment(0xe0, 2) + QByteArray("\x00\x11\x22\x33", 4),
         -1, End::malformed, "e0@2+4"},
        {"no start of image", segment(0xe0, 2) + eoi, -1, End::malformed, ""},
        {"too short for a segment header", soi + segment(0xe0, 2) + QByteArray("\xff\xdb\x00", 3),
         -1, End::ended, "e0@2+4"},
        {"empty", QByteArray(), -1, End::malformed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList visited;
        const JpegSegments::Visitor visit = [&](const Segment& s) -> qint64 {
            visited << QStringLiteral("%1@%2+%3").arg(s.marker, 2, 16).arg(s.at).arg(s.length);
            if (s.marker != 0xda)
                return s.end();
            return c.scanData < 0 ? -1 : s.end() + c.scanData;
        };
        EXPECT_EQ(JpegSegments::walk(c.bytes, visit), c.end);
        EXPECT_EQ(visited.join(' '), c.visited);

        // Through a reader, as a file is read: the same walk.
        visited.clear();
        QByteArray copy = c.bytes;
        QBuffer device(&copy);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        const JpegSegments::Reader read = [&](qint64 at, unsigned char* out, qint64 length) {
            return device.seek(at) && device.read(reinterpret_cast<char*>(out), length) == length;
        };
        EXPECT_EQ(JpegSegments::walk(device.size(), read, visit), c.end);
        EXPECT_EQ(visited.join(' '), c.visited);
    }

    // A reader that fails is a file that is not one.
    const QByteArray whole = soi + segment(0xe0, 2) + eoi;
    int reads = 0;
    const auto failingSecond = [&](qint64 at, unsigned char* out, qint64 length) {
        if (++reads > 1)
            return false;
        std::memcpy(out, whole.constData() + at, std::size_t(length));
        return true;
    };
    EXPECT_EQ(
        JpegSegments::walk(whole.size(), failingSecond, [](const Segment& s) { return s.end(); }),
        End::malformed);
    // A visitor that would go back stops the walk instead.
    EXPECT_EQ(JpegSegments::walk(whole, [](const Segment& s) { return s.at; }), End::stopped);
}

// Comments and the APP1 segments that are not Exif go; everything a decode
// reads stays in its order, the scan data after the first scan header
// untouched, whatever it holds.
TEST(JpegSegments, WithoutMetadataLeavesOutCommentsAndXmpOnly) {
    const auto withBody = [](unsigned char marker, const QByteArray& body) {
        QByteArray bytes = segment(marker, int(body.size()));
        bytes.replace(4, body.size(), body);
        return bytes;
    };
    const QByteArray jfif = withBody(0xe0, QByteArray("JFIF\0\1\1", 7));
    const QByteArray exif = withBody(0xe1, QByteArray("Exif\0\0MM", 8));
    const QByteArray xmp = withBody(0xe1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 33));
    const QByteArray shortApp1 = segment(0xe1, 3, 'E');
    const QByteArray icc = withBody(0xe2, QByteArray("ICC_PROFILE\0\1\1", 14));
    const QByteArray adobe = withBody(0xee, QByteArray("Adobe", 5));
    const QByteArray comment = withBody(0xfe, QByteArray("Note: kept by a tool"));
    const QByteArray tables = segment(0xdb, 65) + segment(0xc4, 20);
    const QByteArray frame = segment(0xc0, 15);
    // Scan data with a comment-like byte pair and a second scan behind it.
    const QByteArray scan = segment(0xda, 8) + QByteArray("\x12\xff\x00\xfe\x34", 5) +
                            segment(0xda, 8) + QByteArray("\x56", 1) + eoi;
    const struct {
        const char* what;
        QByteArray bytes;
        QByteArray expected;
    } cases[] = {
        {"comments, XMP and a short APP1 among what a decode needs",
         soi + jfif + comment + exif + xmp + icc + shortApp1 + adobe + tables + comment + frame +
             scan,
         soi + jfif + exif + icc + adobe + tables + frame + scan},
        {"nothing to leave out", soi + jfif + exif + tables + frame + scan,
         soi + jfif + exif + tables + frame + scan},
        {"no scan reached", soi + comment + frame + eoi, soi + comment + frame + eoi},
        {"damaged before the scan", soi + comment + QByteArray("\x00\x11", 2) + frame + scan,
         soi + comment + QByteArray("\x00\x11", 2) + frame + scan},
        {"no JPEG", QByteArray("\x89PNG\r\n\x1a\n", 8), QByteArray("\x89PNG\r\n\x1a\n", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(JpegSegments::withoutMetadata(c.bytes).toHex(' '), c.expected.toHex(' '));
    }
}

}  // namespace
}  // namespace vorla
