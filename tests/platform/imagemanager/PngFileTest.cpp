// The thumbnail cache's PNG reader against QImageReader on generated files of
// every kind (so that a thumbnail never reads differently for going through
// libpng directly), damaged files, texts around the pixels, and the writer's
// round trip.

#include "platform/imagemanager/internal/PngFile.h"

#include "MediaFixtures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QtEndian>

#include <gtest/gtest.h>

#include <random>

namespace vorla {
namespace {

using test::pngChunk;

// Gradients in every channel, alpha included, so a swapped channel, a
// premultiplication or a shifted row shows.
QImage gradientImage(QSize size, QImage::Format format) {
    // The pattern is computed in straight 32-bit ARGB, where a row can be addressed as QRgb
    // values, and converted only at the end. The pixel at x = 3, y = 2 gets red 111, green 106,
    // blue 6 and alpha 9. A target format without alpha drops the last value.
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgba((x * 37) % 256, (y * 53) % 256, (x * y) % 256, (x + 3 * y) % 256);
    }
    return image.convertToFormat(format);
}

QByteArray savedByQt(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes;
}

// What the thumbnail cache read before: QImageReader's image, none when it
// reports a failure (it may leave a part of the image behind).
QImage readByQt(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    QImage image;
    return reader.read(&image) ? image : QImage();
}

// Null on both sides counts as agreement, so a caller that expects an actual picture has to check
// for that itself.
void expectSameImage(const QImage& ours, const QImage& qt, const char* name) {
    SCOPED_TRACE(name);
    // This assertion leaves only the helper, not the calling test, so a loop over cases goes on
    // with the next one.
    ASSERT_EQ(ours.isNull(), qt.isNull());
    EXPECT_EQ(ours.format(), qt.format());
    EXPECT_EQ(ours.size(), qt.size());
    // QImage's comparison leaves out texts and resolution, so these are compared one by one below.
    EXPECT_TRUE(ours == qt);
    EXPECT_EQ(ours.textKeys(), qt.textKeys());
    for (const QString& key : qt.textKeys())
        EXPECT_EQ(ours.text(key), qt.text(key)) << qPrintable(key);
    EXPECT_EQ(ours.dotsPerMeterX(), qt.dotsPerMeterX());
    EXPECT_EQ(ours.dotsPerMeterY(), qt.dotsPerMeterY());
    EXPECT_EQ(ours.colorSpace(), qt.colorSpace());
}

// Where the chunk of `type` starts (its length field); -1 when none.
qsizetype chunkAt(const QByteArray& png, const QByteArray& type) {
    // The walk starts behind the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, the
    // data and a 4-byte CRC, hence 12 plus the length per step: IHDR at 8 with 13 bytes of data
    // puts the next chunk at 33.
    qsizetype at = 8;
    // Both the length and the type must lie within the bytes before they are read, so a file cut
    // short ends the search.
    while (at + 8 <= png.size()) {
        if (png.mid(at + 4, 4) == type)
            return at;
        at += 12 + qFromBigEndian<quint32>(png.constData() + at);
    }
    return -1;
}

// An 8-bit PNG of `channels` channels whose rows are random bytes under
// the filter types 0 to 4 in turn: any bytes are a valid filtered row, so
// every filter is undone on every kind of neighbour.
QByteArray everyFilterPng(int width, int height, int channels, unsigned seed) {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(seed);
    QByteArray rows;
    for (int y = 0; y < height; ++y) {
        // A PNG row begins with its filter type. With the 20 rows used below, each of the five
        // types occurs four times.
        rows += char(y % 5);
        for (int i = 0; i < width * channels; ++i)
            rows += char(random() % 256);
    }
    // The zeros left in the last three bytes select the standard compression and filter methods
    // and no interlacing.
    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    // Byte 8 is the bit depth. Byte 9 is the colour type, 6 for RGB with alpha and 2 for RGB
    // alone, so only 3 and 4 make sense for channels.
    header[8] = 8;
    header[9] = char(channels == 4 ? 6 : 2);
    // qCompress puts a 4-byte length of its own before the zlib stream. PNG readers expect the
    // bare stream, so those four bytes are cut off.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", qCompress(rows).mid(4)) + pngChunk("IEND", {});
}

TEST(PngFile, ReadsEveryKindOfFileAsQImageReaderDoes) {
    QImage texts = gradientImage({33, 17}, QImage::Format_ARGB32);
    texts.setText("Thumb::URI", "file:///photos/a%20b/holiday-in-the-mountains-2023-07.jpg");
    texts.setText("Thumb::MTime", "1700000000");
    texts.setText("Comment", QString::fromUtf8("Grüße, 写真"));
    QImage dense = gradientImage({20, 10}, QImage::Format_RGB32);
    // The two resolutions differ so that swapped axes would show.
    dense.setDotsPerMeterX(5000);
    dense.setDotsPerMeterY(2500);
    QImage srgb = gradientImage({16, 16}, QImage::Format_ARGB32);
    srgb.setColorSpace(QColorSpace::SRgb);
    // `direct`: decoded by the reader itself (only then is its check called).
    const struct {
        const char* name;
        QImage image;
        bool direct;
    } cases[] = {
        {"RGBA 8", gradientImage({128, 96}, QImage::Format_ARGB32), true},
        {"RGB 8", gradientImage({97, 31}, QImage::Format_RGB32), true},
        {"one pixel", gradientImage({1, 1}, QImage::Format_ARGB32), true},
        {"texts, long and not Latin-1", texts, true},
        {"dots per metre", dense, true},
        {"premultiplied", gradientImage({40, 30}, QImage::Format_ARGB32_Premultiplied), true},
        {"colour space", srgb, false},
        {"grey", gradientImage({40, 30}, QImage::Format_Grayscale8), false},
        {"palette",
         gradientImage({40, 30}, QImage::Format_ARGB32).convertToFormat(QImage::Format_Indexed8),
         false},
        {"16 bits", gradientImage({40, 30}, QImage::Format_RGBA64), false},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = savedByQt(c.image);
        bool checked = false;
        // The check accepts whatever it is given and only records that it was called. Files that
        // are not decoded directly must still give the right image, but without this call.
        const QImage ours = PngFile::read(bytes, [&](const PngFile::Texts&) {
            checked = true;
            return true;
        });
        expectSameImage(ours, readByQt(bytes), c.name);
        EXPECT_EQ(checked, c.direct) << c.name;
    }
    for (const int channels : {3, 4}) {
        const QByteArray bytes = everyFilterPng(23, 20, channels, unsigned(channels));
        expectSameImage(PngFile::read(bytes), readByQt(bytes), "every filter type");
        // Two failed reads would satisfy the comparison above, so the size proves that a picture
        // was really decoded.
        EXPECT_EQ(PngFile::read(bytes).size(), QSize(23, 20));
    }
}

TEST(PngFile, DamagedFilesAndTextsAfterThePixelsReadAsQImageReaderReads) {
    const QByteArray good = savedByQt(gradientImage({64, 48}, QImage::Format_ARGB32));
    const qsizetype idat = chunkAt(good, "IDAT");
    const qsizetype iend = chunkAt(good, "IEND");
    // A chunk that was not found gives -1, which would send the edits below to the wrong bytes.
    ASSERT_GT(idat, 0);
    ASSERT_GT(iend, idat);
    QByteArray badCrc = good;
    badCrc[iend - 1] = char(badCrc[iend - 1] ^ 0x55);  // the last IDAT's CRC
    QByteArray badPixels = good;
    // The chunk's data begins at idat + 8, so this flips its byte 12, behind the 2-byte zlib
    // header. The CRC is left as it was and no longer matches either.
    badPixels[idat + 20] = char(badPixels[idat + 20] ^ 0xff);
    QByteArray badAncillary = good;
    // The text holds a NUL between key and value, so its length of 7 has to be given. Inserting at
    // idat puts the new chunk where the pixel data began, which is why the next line counts from
    // there.
    badAncillary.insert(idat, pngChunk("tEXt", QByteArray("Title\0x", 7)));
    badAncillary[idat + 8 + 7] = char(badAncillary[idat + 8 + 7] ^ 1);  // its CRC
    QByteArray textAfter = good;
    // The literal is split because \0 followed by 42 would be read as one octal escape. The key's
    // 12 characters, the NUL and the two digits make 15 bytes.
    textAfter.insert(iend, pngChunk("tEXt", QByteArray("Thumb::MTime\0"
                                                       "42",
                                                       15)));
    // Cutting at 33 keeps the 8-byte signature and the 25 bytes of the IHDR chunk, and nothing
    // else.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut in the pixels", good.left(idat + 30)},
        {"cut after the header", good.left(33)},
        {"pixel data's CRC wrong", badCrc},
        {"pixel data damaged", badPixels},
        {"ancillary chunk's CRC wrong", badAncillary},
        {"text after the pixels", textAfter},
        {"not a PNG", QByteArray("GIF89a and then some more bytes")},
        {"empty", QByteArray()},
        {"header only", test::pngHeaderOnly(64, 48)},
    };
    // No case states whether an image should come out; QImageReader's answer for the same bytes is
    // the measure.
    for (const auto& c : cases)
        expectSameImage(PngFile::read(c.bytes), readByQt(c.bytes), c.name);
}

TEST(PngFile, TextCheckSeesTheTextsBeforeThePixelsAndCanRefuse) {
    QImage image = gradientImage({32, 24}, QImage::Format_ARGB32);
    image.setText("Thumb::URI", "file:///a.jpg");
    QByteArray bytes = PngFile::write(image);
    ASSERT_FALSE(bytes.isEmpty());
    // Placed before IEND, this text follows the pixels, so it is not known yet when the check is
    // called but must still be in the finished image.
    bytes.insert(chunkAt(bytes, "IEND"), pngChunk("tEXt", QByteArray("After\0"
                                                                     "1",
                                                                     7)));

    PngFile::Texts seen;
    const QImage kept = PngFile::read(bytes, [&](const PngFile::Texts& texts) {
        seen = texts;
        return true;
    });
    EXPECT_EQ(seen, (PngFile::Texts{{"Thumb::URI", "file:///a.jpg"}}));
    EXPECT_EQ(kept.text("After"), "1");
    EXPECT_TRUE(kept == image);
    // A check that returns false makes the read give a null image, though the file itself is good.
    EXPECT_TRUE(PngFile::read(bytes, [](const PngFile::Texts&) { return false; }).isNull());
}

TEST(PngFile, WrittenFilesKeepPixelsAndTextsForEveryReader) {
    QImage texts = gradientImage({50, 40}, QImage::Format_ARGB32);
    texts.setText("Thumb::URI", "file:///tmp/x.jpg");
    texts.setText("Thumb::Mimetype", "image/jpeg");
    texts.setText("Title", QString::fromUtf8("Grüße, 写真"));
    // PNG keywords have 1 to 79 bytes and are Latin-1, so neither this key nor the next can be
    // stored.
    texts.setText(QString(80, 'k'), "a key too long for a PNG");
    texts.setText(QString::fromUtf8("写真"), "a key that is not Latin-1");
    const struct {
        const char* name;
        QImage image;
    } cases[] = {
        {"RGBA", gradientImage({128, 96}, QImage::Format_ARGB32)},
        {"opaque", gradientImage({31, 7}, QImage::Format_RGB32)},
        {"premultiplied", gradientImage({16, 9}, QImage::Format_ARGB32_Premultiplied)},
        {"texts", texts},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = PngFile::write(c.image);
        ASSERT_FALSE(bytes.isEmpty());
        const QImage ours = PngFile::read(bytes);
        expectSameImage(ours, readByQt(bytes), c.name);
        // This holds for the opaque and the premultiplied source as well, so the pixels are
        // compared with the source converted to the same format.
        EXPECT_EQ(ours.format(), QImage::Format_ARGB32);
        EXPECT_TRUE(ours == c.image.convertToFormat(QImage::Format_ARGB32));
        QStringList kept = c.image.textKeys();
        // This takes out just the two keys that PNG cannot hold. Title stays, because a value
        // outside Latin-1 must survive even though such a key does not.
        kept.removeIf([](const QString& key) { return key.size() > 79 || key.startsWith(u'写'); });
        EXPECT_EQ(ours.textKeys(), kept);
        for (const QString& key : kept)
            EXPECT_EQ(ours.text(key), c.image.text(key));
    }
    // A null image has nothing to write and gives empty bytes.
    EXPECT_TRUE(PngFile::write(QImage()).isEmpty());
}

}  // namespace
}  // namespace vorla
