/*
 * Compares the direct JPEG path, which decodes at a reduced scale, with Qt's own reader and with
 * full decodes scaled down. Helpers write each kind of JPEG, and the tests then go through the
 * decoder by path or give the bytes straight to the reader. The reader answers with one of three
 * outcomes, decoded, failed or not handled, and an image goes with the first alone. Further tests
 * cover cut and corrupted data, headers without scan data, the choice of scale in eighths, and the
 * pixel limit, which applies to the buffer decoded into and not to the final size.
 */
#include "platform/media/ImageDecoder.h"
#include "platform/media/JpegImageReader.h"

#include "MediaFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace vorla {
namespace {

using test::quadrantImage;
using test::showsQuadrantsUpright;

// The quadrants with a gradient across them, so that a wrong scale or a
// missing refinement scan shows as a difference, not only a wrong corner.
QImage gradientQuadrants(QSize size) {
    // The conversion to 32 bits a pixel is what allows each scan line to be treated as an array of
    // QRgb below.
    QImage image = quadrantImage(size).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Integer division makes steps: up to 19 across and 9 down, so at most 28 is taken off
            // a channel. At x = 600 of 1200 in the top row it is 10. That is too little to change
            // which quadrant colour a pixel belongs to.
            const int shade = (x * 20 / size.width()) + (y * 10 / size.height());
            const QRgb c = line[x];
            // Channels that are already dark stop at zero; a negative value would wrap into a
            // bright one.
            line[x] = qRgb(std::max(0, qRed(c) - shade), std::max(0, qGreen(c) - shade),
                           std::max(0, qBlue(c) - shade));
        }
    }
    return image;
}

// The numeric values also go into file names, so that the kinds do not overwrite each other within
// a test.
enum class Kind { baseline, progressive, grey, cmyk };

// Qt writes no CMYK JPEG, so that one is written with libjpeg itself, in the
// inverted form Adobe's programs write.
bool writeCmykJpeg(const QString& path, const QImage& image) {
    std::FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager has to be in place before the compressor is created, because creating it
    // may already report an error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    // Component count and colour space must be set before the defaults, which derive the file's
    // own colour space and sampling from them.
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    // Set after the defaults, as they would overwrite it. Readers take this marker as the sign
    // that the ink values are stored inverted.
    info.write_Adobe_marker = TRUE;
    jpeg_start_compress(&info, TRUE);
    // One row buffer is enough: libjpeg has taken over its contents by the time the write call
    // returns.
    std::vector<JSAMPLE> row(std::size_t(image.width()) * 4);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // In the inverted form 255 means no ink. The brightest channel becomes the black value
            // and the others are stored relative to it: 200, 100, 50 gives 255, 127, 63 with 200
            // for black, and 127 x 200 / 255 leads back to about 100. A black pixel has a largest
            // channel of 0, which must not be divided by.
            const int k = std::max({qRed(c), qGreen(c), qBlue(c)});
            const auto inverted = [k](int v) { return JSAMPLE(k == 0 ? 0 : v * 255 / k); };
            JSAMPLE* p = &row[std::size_t(x) * 4];
            p[0] = inverted(qRed(c));
            p[1] = inverted(qGreen(c));
            p[2] = inverted(qBlue(c));
            p[3] = JSAMPLE(k);
        }
        // The library wants an array of row pointers; the address of this one pointer is an array
        // of one.
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    // Finishing writes the buffered data and the end marker, so it must come before the file is
    // closed.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Data may still sit in the stream's buffer, so a full disk can show only when closing; that
    // makes the result false.
    return std::fclose(out) == 0;
}

// Gives true only when the file was written, so callers can assert on it. Each kind has its own
// case, and the last return is there for a value outside the enumeration.
bool writeJpegOf(Kind kind, const QString& path, const QImage& image) {
    switch (kind) {
        case Kind::baseline:
            return test::writeJpeg(path, image);
        case Kind::progressive: {
            QImageWriter writer(path, "jpeg");
            writer.setQuality(90);
            writer.setProgressiveScanWrite(true);
            return writer.write(image);
        }
        case Kind::grey:
            // A greyscale image makes a JPEG with a single component, which is what the reader has
            // to recognise in order to return a greyscale image.
            return test::writeJpeg(path, image.convertToFormat(QImage::Format_Grayscale8));
        case Kind::cmyk:
            return writeCmykJpeg(path, image);
    }
    return false;
}

// What Qt's reader gives for the same request: the result callers had
// before the direct path existed.
QImage qtReference(const QString& path, QSize wanted, bool fast) {
    QImageReader reader(path);
    // Qt leaves the orientation tag alone by default, while the decoder under test applies it;
    // this makes the two comparable.
    reader.setAutoTransform(true);
    reader.setScaledSize(wanted);
    // Qt's JPEG reader takes a low quality as a wish for speed and uses a quicker, less exact
    // transform, which is the counterpart of the decoder's fast option.
    if (fast)
        reader.setQuality(25);
    return reader.read();
}

class JpegImageReaderTest : public ::testing::Test {
  protected:
    QString file(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(JpegImageReaderTest, SmallRequestsMatchQtsReaderInSizeFormatAndPixels) {
    const QImage picture = gradientQuadrants({1200, 800});
    // The format is the one a directly decoded picture must have. For the CMYK row it is not
    // compared, since that file goes through Qt's reader and has to match only the reference.
    const struct {
        Kind kind;
        const char* name;
        QImage::Format format;
    } cases[] = {
        {Kind::baseline, "baseline", QImage::Format_RGB32},
        {Kind::progressive, "progressive", QImage::Format_RGB32},
        {Kind::grey, "grey", QImage::Format_Grayscale8},
        {Kind::cmyk, "cmyk", QImage::Format_RGB32},
    };
    for (const auto& c : cases) {
        const QString path = file(QString("%1.jpg").arg(c.name));
        ASSERT_TRUE(writeJpegOf(c.kind, path, picture)) << c.name;
        // The direct reader takes bytes, so the file is read here; the decoder further down opens
        // the same path itself. Without this direct call a silent fallback to Qt's reader would
        // pass all the comparisons below.
        QFile source(path);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        // CMYK is left to Qt's reader; the others take the direct path.
        EXPECT_EQ(
            JpegImageReader::decodeScaled(source.readAll(), {150, 100}, false, 1'000'000).outcome,
            c.kind == Kind::cmyk ? JpegImageReader::Outcome::notHandled
                                 : JpegImageReader::Outcome::decoded)
            << c.name;
        // 150 x 100 is exactly 1/8; 96 x 64 needs scaling after the DCT.
        for (QSize minimum : {QSize(150, 100), QSize(96, 64)}) {
            for (bool fast : {false, true}) {
                const DecodedImage decoded =
                    ImageDecoder::decode(path, {.minimumSize = minimum, .fast = fast});
                // The reference gets the same size and the same speed setting, so differences come
                // from the decoding path and not from the request.
                const QImage reference = qtReference(path, minimum, fast);
                ASSERT_EQ(decoded.status, DecodeStatus::ok) << c.name;
                EXPECT_EQ(decoded.originalSize, QSize(1200, 800)) << c.name;
                EXPECT_EQ(decoded.image.size(), minimum) << c.name;
                EXPECT_EQ(decoded.image.format(), reference.format()) << c.name;
                if (c.kind != Kind::cmyk) {
                    EXPECT_EQ(decoded.image.format(), c.format) << c.name;
                }
                // Progressive files must come out practically the same as from Qt, so a single
                // scan wrongly left out would fail. The other kinds may differ by up to 1.5 on
                // average.
                EXPECT_LT(test::meanDifference(decoded.image, reference),
                          c.kind == Kind::progressive ? 0.01 : 1.5)
                    << c.name << " " << minimum.width() << (fast ? " fast" : " smooth");
                // The quadrants are told apart by colour, which a grey picture no longer has.
                if (c.kind != Kind::grey) {
                    EXPECT_TRUE(showsQuadrantsUpright(decoded.image)) << c.name;
                }
            }
        }
    }
}

// At 1/8 the upright picture is 120 x 80, which covers 90 x 60 and is scaled down further. For
// orientations 5 to 8 the stored sides are swapped, so the wanted size has to be swapped as well
// before a scale is chosen.
TEST_F(JpegImageReaderTest, EveryExifOrientationIsUprightAtReducedScale) {
    const QImage upright = quadrantImage({960, 640});
    for (Kind kind : {Kind::baseline, Kind::progressive}) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            const QString path = file(QString("o%1-%2.jpg").arg(orientation).arg(int(kind)));
            ASSERT_TRUE(writeJpegOf(kind, path, test::storedForOrientation(upright, orientation)));
            ASSERT_TRUE(test::setExifOrientation(path, orientation));
            const DecodedImage decoded = ImageDecoder::decode(path, {.minimumSize = {90, 60}});
            ASSERT_EQ(decoded.status, DecodeStatus::ok) << orientation;
            EXPECT_EQ(decoded.originalSize, QSize(960, 640)) << orientation;
            EXPECT_EQ(decoded.image.size(), QSize(90, 60)) << orientation;
            EXPECT_TRUE(showsQuadrantsUpright(decoded.image)) << "orientation " << orientation;
        }
    }
}

TEST_F(JpegImageReaderTest, CutAndDamagedFilesNeverCrashAndGiveNoFalseImage) {
    const QImage picture = gradientQuadrants({1024, 768});
    for (Kind kind : {Kind::baseline, Kind::progressive}) {
        const QString whole = file(QString("whole-%1.jpg").arg(int(kind)));
        ASSERT_TRUE(writeJpegOf(kind, whole, picture));
        QFile source(whole);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        // Cut in the headers, in the first scan and late in the file.
        for (qsizetype cut :
             {qsizetype(100), bytes.size() / 20, bytes.size() / 3, bytes.size() - 10}) {
            const QString path = file(QString("cut-%1-%2.jpg").arg(int(kind)).arg(cut));
            ASSERT_TRUE(test::writeBytes(path, bytes.left(cut)));
            const DecodedImage decoded = ImageDecoder::decode(path, {.minimumSize = {128, 96}});
            // Either result is allowed for a cut file, but not a mixture: success needs the
            // requested size, and failure must leave no image that a caller could show by mistake.
            if (decoded.status == DecodeStatus::ok) {
                EXPECT_EQ(decoded.image.size(), QSize(128, 96)) << cut;
            } else {
                EXPECT_TRUE(decoded.image.isNull()) << cut;
            }
            // The same bytes go straight to the reader, because the decoder above could hide a bad
            // answer of the direct path behind its fallback.
            const JpegImageReader::Result direct =
                JpegImageReader::decodeScaled(bytes.left(cut), {128, 96}, false, 1'000'000);
            EXPECT_EQ(direct.outcome == JpegImageReader::Outcome::decoded, !direct.image.isNull());
        }
        // Scan data overwritten with junk after the headers.
        QByteArray junk = bytes;
        // The first quarter stays whole, so the headers still parse, and the last two bytes keep
        // the end marker. In scan data 0xff introduces a marker, so putting it at each seventh
        // byte breaks the stream in many places.
        for (qsizetype i = junk.size() / 4; i < junk.size() - 2; i += 7)
            junk[i] = char(0xff);
        const JpegImageReader::Result damaged =
            JpegImageReader::decodeScaled(junk, {128, 96}, false, 1'000'000);
        EXPECT_EQ(damaged.outcome == JpegImageReader::Outcome::decoded, !damaged.image.isNull());
    }
    // Data that is not a JPEG, or is empty, must count as failed and not as a JPEG left for
    // another reader.
    const QByteArray notJpeg(4096, '\x5a');
    EXPECT_EQ(JpegImageReader::decodeScaled(notJpeg, {16, 16}, false, 1'000'000).outcome,
              JpegImageReader::Outcome::failed);
    EXPECT_EQ(JpegImageReader::decodeScaled({}, {16, 16}, false, 1'000'000).outcome,
              JpegImageReader::Outcome::failed);
}

TEST_F(JpegImageReaderTest, ProgressiveScanFilterSurvivesCutsAndCorruptBytesAnywhere) {
    const QString path = file("scans.jpg");
    ASSERT_TRUE(writeJpegOf(Kind::progressive, path, gradientQuadrants({512, 384})));
    QFile source(path);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    // Nothing is said about which damage can be decoded. What must hold is that an image is there
    // exactly when the outcome says so, and that it has the full requested size.
    const auto check = [](const QByteArray& data, const char* what, qsizetype at) {
        const JpegImageReader::Result r =
            JpegImageReader::decodeScaled(data, {64, 48}, false, 1'000'000);
        EXPECT_EQ(r.outcome == JpegImageReader::Outcome::decoded, !r.image.isNull())
            << what << " " << at;
        if (!r.image.isNull()) {
            EXPECT_EQ(r.image.size(), QSize(64, 48)) << what << " " << at;
        }
    };
    // A fixed seed repeats the same corrupt bytes on each run, so a failure can be found again
    // from the position in its message.
    quint32 seed = 7;
    // Starts behind the two-byte start marker and takes about 48 steps through the file, so the
    // cuts fall in headers, tables and scans alike. The step is at least 1, as a step of zero
    // would never end.
    for (qsizetype at = 2; at < bytes.size(); at += std::max<qsizetype>(1, bytes.size() / 48)) {
        check(bytes.left(at), "cut at", at);
        QByteArray corrupt = bytes;
        // The top byte of the new seed replaces the byte at this position: seed 7 becomes
        // 1025555898, whose top byte is 61. The multiplication wraps, which is well defined for an
        // unsigned type.
        seed = seed * 1664525u + 1013904223u;
        corrupt[at] = char(seed >> 24);
        check(corrupt, "byte changed at", at);
    }
}

TEST_F(JpegImageReaderTest, ThePixelLimitHoldsForTheReducedBuffer) {
    const QString path = file("limit.jpg");
    // The wanted 100 x 75 is only 1/16 of this, smaller than the lowest scale used, so the 1/8
    // buffer is larger than the result and is what the limit has to be held against.
    ASSERT_TRUE(test::writeJpeg(path, quadrantImage({1600, 1200})));
    QFile source(path);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    // The 1/8 buffer is 200 x 150 = 30,000 pixels.
    EXPECT_EQ(JpegImageReader::decodeScaled(bytes, {100, 75}, false, 29'999).outcome,
              JpegImageReader::Outcome::failed);
    // Exactly as many pixels as the limit are still allowed; the bound is inclusive.
    const JpegImageReader::Result within =
        JpegImageReader::decodeScaled(bytes, {100, 75}, false, 30'000);
    ASSERT_EQ(within.outcome, JpegImageReader::Outcome::decoded);
    EXPECT_EQ(within.image.size(), QSize(100, 75));
}

// Headers that claim a frame their data does not fill, of each kind that
// libjpeg would complete in grey: found without decoding, and a progressive
// one refused before its whole-frame coefficients are allocated.
TEST_F(JpegImageReaderTest, HeaderOnlyFilesAreFoundAndProgressiveOnesStayInTheirBudget) {
    struct Case {
        const char* name;
        bool progressive;
        bool colour;
    };
    const Case cases[] = {{"baseline grey", false, false},
                          {"baseline colour", false, true},
                          {"progressive grey", true, false},
                          {"progressive colour", true, true}};
    // The decoder's own default, so the claims below are refused under the limit that applies when
    // a caller sets none.
    constexpr std::int64_t limit = ImageDecodeOptions::defaultMaxPixelCount;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray huge = test::jpegHeaderOnly({65500, 65500}, c.progressive, c.colour);
        ASSERT_FALSE(huge.isEmpty());
        EXPECT_LT(huge.size(), 1000);
        EXPECT_FALSE(JpegImageReader::holdsScanDataForItsFrame(huge));
        // A baseline frame is decoded a few rows at a time and needs no memory for the whole of
        // it. A progressive one must keep all its coefficients until the last scan, so only there
        // does the claimed size count.
        EXPECT_EQ(JpegImageReader::wholeFrameFits(huge, limit), !c.progressive);
        // Refused before libjpeg fills anything, at any scale.
        EXPECT_EQ(JpegImageReader::decodeScaled(huge, {128, 128}, true, limit, true).outcome,
                  JpegImageReader::Outcome::failed);
        // A progressive header of this size is refused on its memory need alone, even without the
        // last argument. For the baseline ones nothing is asserted about that shorter call.
        if (c.progressive) {
            EXPECT_EQ(JpegImageReader::decodeScaled(huge, {128, 128}, true, limit).outcome,
                      JpegImageReader::Outcome::failed);
        }

        // The header's own bound, from its segments' headers alone: above
        // what the file holds.
        QBuffer hugeFile(const_cast<QByteArray*>(&huge));
        // QBuffer takes only a pointer to a non-const array, hence the cast; opening it read-only
        // keeps the shared bytes unchanged.
        ASSERT_TRUE(hugeFile.open(QIODevice::ReadOnly));
        EXPECT_GT(JpegImageReader::leastScanDataBytes(hugeFile), huge.size());

        // A small frame of the same kind without data is refused as well:
        // libjpeg would complete it in grey; with data it holds.
        const QByteArray small = test::jpegHeaderOnly({640, 480}, c.progressive, c.colour);
        EXPECT_FALSE(JpegImageReader::holdsScanDataForItsFrame(small));
        EXPECT_EQ(JpegImageReader::decodeScaled(small, {80, 60}, true, limit).outcome,
                  JpegImageReader::Outcome::failed);
        EXPECT_EQ(JpegImageReader::decodeScaled(small, {80, 60}, true, limit, true).outcome,
                  JpegImageReader::Outcome::failed);
        // From here on the same kind is written with real data, to show that the checks above do
        // not refuse proper files.
        const QString path = file(QStringLiteral("%1.jpg").arg(c.name));
        const QImage image =
            c.colour ? quadrantImage({640, 480})
                     : quadrantImage({640, 480}).convertToFormat(QImage::Format_Grayscale8);
        ASSERT_TRUE(writeJpegOf(c.progressive ? Kind::progressive : Kind::baseline, path, image));
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray real = written.readAll();
        EXPECT_TRUE(JpegImageReader::holdsScanDataForItsFrame(real));
        // Reading it all left the file at its end, so it has to go back to the start before its
        // headers can be walked.
        ASSERT_TRUE(written.seek(0));
        const qint64 least = JpegImageReader::leastScanDataBytes(written);
        EXPECT_GT(least, 0);
        // The value is a lower bound: if it were larger than a complete file, that file would be
        // refused as lacking data.
        EXPECT_LE(least, real.size());
        EXPECT_TRUE(JpegImageReader::wholeFrameFits(real, limit));
        const JpegImageReader::Result decoded =
            JpegImageReader::decodeScaled(real, {80, 60}, false, limit, true);
        ASSERT_EQ(decoded.outcome, JpegImageReader::Outcome::decoded);
        EXPECT_EQ(decoded.image.size(), QSize(80, 60));
        if (c.colour)
            EXPECT_TRUE(showsQuadrantsUpright(decoded.image));
        // The budget is three bytes a pixel of the limit: a progressive
        // 640 x 480 frame needs 128 bytes for each of its 4,800 luma blocks.
        if (c.progressive) {
            // 4,800 blocks of 128 bytes are 614,400 bytes, or three bytes for each of 204,800
            // pixels. A limit of 203,800 allows only 611,400. The 80 x 60 output has just 4,800
            // pixels, so it is the coefficients that exceed the budget here.
            EXPECT_FALSE(JpegImageReader::wholeFrameFits(real, 4800 * 128 / 3 - 1000));
            EXPECT_EQ(
                JpegImageReader::decodeScaled(real, {80, 60}, false, 4800 * 128 / 3 - 1000).outcome,
                JpegImageReader::Outcome::failed);
        }
    }
}

TEST(JpegImageReaderScale, EighthScaleCoversOnlyWhatItReaches) {
    // Reduced sides are rounded up: 4001 / 8 = 500.1 gives 501 and covers a width of 501, while
    // 4000 / 8 gives 500 and does not. Both sides must reach the wanted size, and an empty size on
    // either part is never covered.
    const struct {
        QSize stored, wanted;
        bool covers;
    } rows[] = {
        {{4000, 3000}, {128, 96}, true},   {{4000, 3000}, {500, 375}, true},
        {{4000, 3000}, {501, 375}, false}, {{4001, 3000}, {501, 375}, true},
        {{96, 64}, {24, 16}, false},       {{96, 64}, {12, 8}, true},
        {{0, 64}, {1, 1}, false},          {{96, 64}, {}, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(JpegImageReader::coversAtEighthScale(row.stored, row.wanted), row.covers)
            << row.stored.width() << "x" << row.stored.height() << " -> " << row.wanted.width()
            << "x" << row.wanted.height();
    }
}

TEST(JpegImageReaderScale, TheSmallestEighthThatCoversIsChosen) {
    // The scale is the number of eighths, from 1 to 8, and the more demanding side decides. For a
    // width of 2001, 4/8 of 4000 is 2000 and one short, so it is 5. For 100 x 2999 the height
    // alone asks for 8. An empty stored or wanted size gives 0, meaning no scale.
    const struct {
        QSize stored, wanted;
        int eighths;
    } rows[] = {
        {{4000, 3000}, {2880, 2160}, 6},  // 5/8 would give 2500 x 1875
        {{4000, 3000}, {1920, 1440}, 4}, {{4000, 3000}, {2001, 1440}, 5},
        {{4000, 3000}, {500, 375}, 1},   {{4000, 3000}, {501, 375}, 2},
        {{4001, 3000}, {501, 375}, 1},   {{4000, 3000}, {3501, 2000}, 8},
        {{4000, 3000}, {4000, 3000}, 8}, {{3000, 4000}, {1440, 1920}, 4},
        {{4000, 3000}, {100, 2999}, 8},  {{0, 3000}, {10, 10}, 0},
        {{4000, 3000}, {}, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(JpegImageReader::scaleEighthsFor(row.stored, row.wanted), row.eighths)
            << row.stored.width() << "x" << row.stored.height() << " -> " << row.wanted.width()
            << "x" << row.wanted.height();
    }
}

TEST_F(JpegImageReaderTest, ReducedScalesMatchAFullDecodeScaledDown) {
    const QImage picture = gradientQuadrants({800, 600});
    for (Kind kind : {Kind::baseline, Kind::progressive, Kind::grey}) {
        const QString path = file(QString("scaled-%1.jpg").arg(int(kind)));
        ASSERT_TRUE(writeJpegOf(kind, path, picture));
        // The full decode is Qt's, so it does not depend on the path under test. Converting it to
        // the decoder's output format keeps the comparison about pixels only.
        const QImage full = QImage(path).convertToFormat(
            kind == Kind::grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        // 3/8, 5/8 and 7/8 of the stored size, and a size between 5/8 and 6/8.
        for (QSize wanted : {QSize(300, 225), QSize(500, 375), QSize(576, 432), QSize(700, 525)}) {
            for (bool fast : {false, true}) {
                const DecodedImage decoded =
                    ImageDecoder::decode(path, {.minimumSize = wanted, .fast = fast});
                ASSERT_EQ(decoded.status, DecodeStatus::ok) << wanted.width();
                EXPECT_EQ(decoded.image.size(), wanted) << wanted.width();
                EXPECT_EQ(decoded.originalSize, QSize(800, 600));
                const QImage reference =
                    full.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                // The reference is filtered from all the pixels while the decoder reduces inside
                // the transform, so the two never agree exactly. The fast mode gets twice the
                // room, yet a wrong scale or offset would still exceed it on the gradient.
                EXPECT_LT(test::meanDifference(decoded.image, reference), fast ? 4.0 : 2.0)
                    << int(kind) << " " << wanted.width() << (fast ? " fast" : " smooth");
                if (kind != Kind::grey) {
                    EXPECT_TRUE(showsQuadrantsUpright(decoded.image));
                }
            }
        }
    }
}

TEST_F(JpegImageReaderTest, AScreenSizedRequestNeverNeedsTheFullBuffer) {
    // A 4000 x 3000 photo asked for at 2880 x 2160 decodes at 6/8: 3000 x 2250
    // pixels. Held to exactly that many, it still decodes; one fewer refuses it.
    const QString path = file("screen.jpg");
    // The full picture has 12,000,000 pixels, so a decoder that fell back to it would break the
    // limit used below.
    ASSERT_TRUE(test::writeJpeg(path, gradientQuadrants({4000, 3000}), 80));
    // 6,750,000 pixels. 5/8 would be only 2500 wide and too small for 2880, so no scale with a
    // smaller buffer can serve this request.
    const qint64 sixEighths = qint64(3000) * 2250;
    const DecodedImage within = ImageDecoder::decode(
        path, {.minimumSize = {2880, 2160}, .fast = true, .maxPixelCount = sixEighths});
    ASSERT_EQ(within.status, DecodeStatus::ok);
    EXPECT_EQ(within.image.size(), QSize(2880, 2160));
    EXPECT_TRUE(showsQuadrantsUpright(within.image));
    EXPECT_EQ(
        ImageDecoder::decode(
            path, {.minimumSize = {2880, 2160}, .fast = true, .maxPixelCount = sixEighths - 1})
            .status,
        DecodeStatus::tooLarge);
    // Turned a quarter by its EXIF orientation, the same holds for the upright request.
    const QString turned = file("screen-turned.jpg");
    // The upright 3000 x 4000 picture is stored as 4000 x 3000. The wanted 2160 x 2880 therefore
    // has to be swapped to 2880 x 2160 before the scale is chosen, which leads to the same 6/8 and
    // the same number of pixels.
    ASSERT_TRUE(
        test::writeJpeg(turned, test::storedForOrientation(gradientQuadrants({3000, 4000}), 6)));
    ASSERT_TRUE(test::setExifOrientation(turned, 6));
    // This request leaves the fast option at its default, unlike the two above, so the limit is
    // also met without asking for it.
    const DecodedImage upright =
        ImageDecoder::decode(turned, {.minimumSize = {2160, 2880}, .maxPixelCount = sixEighths});
    ASSERT_EQ(upright.status, DecodeStatus::ok);
    EXPECT_EQ(upright.image.size(), QSize(2160, 2880));
    EXPECT_TRUE(showsQuadrantsUpright(upright.image));
}

}  // namespace
}  // namespace vorla
