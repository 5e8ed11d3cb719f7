/*
 * Writes small pictures and videos to a temporary directory and checks what the decoder and its
 * probe report for them: status, upright size, type identifier and pixels. Most pictures have a
 * different colour in each quadrant, so a wrong turn, flip or crop shows without a stored
 * reference. An empty minimum size asks for the full picture; the other sizes used here keep the
 * picture's proportions where an exact output size is expected. The pixel limits are picked to lie
 * just between two buffers a decoder could use, which shows which of them it needed.
 */
#include "platform/media/ExifOrientation.h"
#include "platform/media/ImageDecoder.h"
#include "platform/media/VideoFrameReader.h"

#include "HeicGridWriter.h"
#include "MediaFixtures.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

namespace vorla {
namespace {

using test::quadrantImage;
using test::showsQuadrantsUpright;

// The options not named here keep their defaults. An empty minimum together with a limit asks for
// the full picture under that limit.
ImageDecodeOptions withLimit(QSize minimum, std::int64_t maxPixelCount) {
    ImageDecodeOptions options;
    options.minimumSize = minimum;
    options.maxPixelCount = maxPixelCount;
    return options;
}

// Each test gets its own directory, which is removed with the fixture, so equal file names in
// different tests do not meet.
class ImageDecoderTest : public ::testing::Test {
  protected:
    QString file(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

// Orientations 5 to 8 swap the sides, so those files store 64 x 96 pixels while the probe and the
// decode must still report 96 x 64.
TEST_F(ImageDecoderTest, JpegOfEveryExifOrientationDecodesUpright) {
    const QImage upright = quadrantImage({96, 64});
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const QString path = file(QString("o%1.jpg").arg(orientation));
        ASSERT_TRUE(test::writeJpeg(path, test::storedForOrientation(upright, orientation)));
        ASSERT_TRUE(test::setExifOrientation(path, orientation));
        // Reading the tag back proves that it reached the file; without it a decoder that ignores
        // orientation could only be told from a bad fixture by guesswork.
        EXPECT_EQ(ExifOrientation::read(path), orientation);

        const MediaProbe probe = ImageDecoder::probe(path);
        EXPECT_EQ(probe.size, QSize(96, 64)) << orientation;
        EXPECT_EQ(probe.typeIdentifier, "public.jpeg");

        // The first round decodes in full, the second at a quarter of the size. Both must turn the
        // picture, as scaling may take another route through the decoder.
        for (QSize minimum : {QSize(), QSize(24, 16)}) {
            const DecodedImage decoded = ImageDecoder::decode(path, {.minimumSize = minimum});
            ASSERT_EQ(decoded.status, DecodeStatus::ok) << orientation;
            EXPECT_EQ(decoded.originalSize, QSize(96, 64));
            EXPECT_TRUE(showsQuadrantsUpright(decoded.image)) << "orientation " << orientation;
            // 24 x 16 has the proportions of 96 x 64, so the result must match it exactly and not
            // merely cover it.
            if (!minimum.isEmpty()) {
                EXPECT_EQ(decoded.image.size(), minimum);
            }
        }
    }
}

TEST_F(ImageDecoderTest, LargeJpegIsDecodedAtReducedScaleForASmallTarget) {
    const QString path = file("big.jpg");
    // The full buffer is 3,840,000 pixels and the one at 1/8 scale is 300 x 200, or 60,000. The
    // limit of 100,000 used below lies between them.
    ASSERT_TRUE(test::writeJpeg(path, quadrantImage({2400, 1600})));
    const DecodedImage small = ImageDecoder::decode(path, {.minimumSize = {150, 100}});
    ASSERT_EQ(small.status, DecodeStatus::ok);
    EXPECT_EQ(small.image.size(), QSize(150, 100));
    EXPECT_EQ(small.originalSize, QSize(2400, 1600));
    EXPECT_TRUE(showsQuadrantsUpright(small.image));
    // A limit below the full buffer but above the DCT-reduced one still allows the small decode.
    const DecodedImage limited = ImageDecoder::decode(path, withLimit({150, 100}, 100'000));
    EXPECT_EQ(limited.status, DecodeStatus::ok);
    // With no minimum size there is no smaller scale to fall back on, so the same limit now
    // refuses the file and no image comes back.
    const DecodedImage full = ImageDecoder::decode(path, withLimit({}, 100'000));
    EXPECT_EQ(full.status, DecodeStatus::tooLarge);
    EXPECT_TRUE(full.image.isNull());
}

// Megabytes of comments, XMP or text chunks are read with the file, but the
// decoded image, which caches keep and thumbnails are written from, holds
// none of them, whichever reader decoded it; the pixels and the orientation
// are those of the same file without them.
TEST_F(ImageDecoderTest, DecodedImagesHoldNoneOfTheirFilesMetadata) {
    const QImage upright = quadrantImage({640, 480});
    // The picture is stored turned and tagged, so that dropping the metadata too early, before the
    // orientation has been used, would show as a sideways image.
    ASSERT_TRUE(test::writeJpeg(file("plain.jpg"), test::storedForOrientation(upright, 6)));
    ASSERT_TRUE(test::setExifOrientation(file("plain.jpg"), 6));
    QFile plainJpeg(file("plain.jpg"));
    ASSERT_TRUE(plainJpeg.open(QIODevice::ReadOnly));
    ASSERT_TRUE(test::writeBytes(file("large.jpg"),
                                 test::jpegWithLargeMetadata(plainJpeg.readAll(), 2'000'000)));
    ASSERT_TRUE(test::writePng(file("plain.png"), upright));
    // Text that does not compress, as a text chunk's stays as large.
    QByteArray noise;
    // The generator starts from a fixed seed, so the text is the same on each run. The top four
    // bits pick a letter from a to p: seed 1 gives 0 and so 'a', the next seed, 1015568748, gives
    // 3 and so 'd'.
    for (quint32 i = 0, seed = 1; i < 500'000; ++i, seed = seed * 1664525u + 1013904223u)
        noise.append(char('a' + (seed >> 28)));
    QImage described = upright;
    // Hex doubles the 500,000 letters to the 1,000,000 characters that are counted further down.
    described.setText("Comment", QString::fromLatin1(noise.toHex()));
    ASSERT_TRUE(test::writePng(file("large.png"), described));
    // Qt's reader alone hands all of it over with the image. (Decodes set
    // Qt's allocation limit, which holds for the whole process, to their
    // budget; these reads are held to none.)
    const int allocationLimit = QImageReader::allocationLimit();
    // Zero means no limit to Qt. The former value is put back right after the two reads so that
    // the decodes below and later tests do not run without one.
    QImageReader::setAllocationLimit(0);
    const QImage readByQt[] = {QImage(file("large.png")), QImage(file("large.jpg"))};
    QImageReader::setAllocationLimit(allocationLimit);
    // These two checks prove that the files really carry their metadata. If they did not, the
    // empty key lists expected below would say nothing about the decoder.
    ASSERT_EQ(readByQt[0].text("Comment").size(), 1'000'000);
    ASSERT_GE(readByQt[1].textKeys().size(), 10);

    struct Case {
        const char* what;
        const char* name;
        QSize minimum;
    };
    // The JPEG sizes pick the route: 600 of 640 is more than 7/8, so no reduced scale covers it,
    // while 160 x 120 is exactly 2/8 of the upright picture.
    const Case cases[] = {
        {"a JPEG in full", "large.jpg", {}},
        {"a JPEG at nearly its size, through Qt's reader", "large.jpg", {600, 450}},
        {"a JPEG at reduced scale", "large.jpg", {160, 120}},
        {"a PNG in full", "large.png", {}},
        {"a PNG scaled", "large.png", {160, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedImage decoded = ImageDecoder::decode(file(c.name), {.minimumSize = c.minimum});
        ASSERT_EQ(decoded.status, DecodeStatus::ok);
        EXPECT_EQ(decoded.image.textKeys(), QStringList());
        EXPECT_TRUE(showsQuadrantsUpright(decoded.image));
        // Each large file has a twin without metadata under the matching name: large.jpg becomes
        // plain.jpg.
        const QString plain = QString(c.name).replace("large", "plain");
        // Equality is exact here, without a tolerance, because both files hold the same compressed
        // pixels and must go through the same decoding steps.
        EXPECT_EQ(decoded.image,
                  ImageDecoder::decode(file(plain), {.minimumSize = c.minimum}).image);
    }
}

TEST_F(ImageDecoderTest, QtFormatsDecodeWithTheirTypeIdentifiers) {
    struct Case {
        const char* name;
        const char* format;
        const char* type;
    };
    const Case cases[] = {{"a.png", "PNG", "public.png"},
                          {"a.webp", "WEBP", "org.webmproject.webp"},
                          {"a.tif", "TIFF", "public.tiff"},
                          {"a.gif", "GIF", "com.compuserve.gif"}};
    const QImage image = quadrantImage({80, 60});
    for (const auto& c : cases) {
        const QString path = file(c.name);
        // Qt reads GIF but cannot write it, so this one is saved as a PNG beside the target and
        // converted by ffmpeg.
        if (QString(c.format) == "GIF") {
            ASSERT_TRUE(test::writePng(path + ".png", image));
            ASSERT_TRUE(test::convertWithFfmpeg(path + ".png", path));
        } else {
            ASSERT_TRUE(image.save(path, c.format, 100)) << c.name;
        }
        // Half of 80 x 60 in both directions, so each format must also scale to the exact size.
        const DecodedImage decoded = ImageDecoder::decode(path, {.minimumSize = {40, 30}});
        ASSERT_EQ(decoded.status, DecodeStatus::ok) << c.name;
        EXPECT_EQ(decoded.typeIdentifier, c.type);
        EXPECT_EQ(decoded.image.size(), QSize(40, 30)) << c.name;
        EXPECT_TRUE(showsQuadrantsUpright(decoded.image)) << c.name;
        EXPECT_FALSE(ImageDecoder::probe(path).isVideo);
    }
}

TEST_F(ImageDecoderTest, HeicDecodesFullAndFromItsEmbeddedThumbnail) {
    const QString path = file("a.heic");
    // The last argument asks for an embedded thumbnail with a long side of 128, which for this
    // picture is 128 x 96.
    ASSERT_TRUE(test::writeHeic(path, quadrantImage({512, 384}), 128));
    const MediaProbe probe = ImageDecoder::probe(path);
    EXPECT_TRUE(probe.ok);
    EXPECT_EQ(probe.size, QSize(512, 384));
    EXPECT_EQ(probe.typeIdentifier, "public.heic");

    // The default options take the primary image, not the thumbnail: only it has 512 x 384 pixels.
    const DecodedImage full = ImageDecoder::decode(path);
    ASSERT_EQ(full.status, DecodeStatus::ok);
    EXPECT_EQ(full.image.size(), QSize(512, 384));
    EXPECT_TRUE(showsQuadrantsUpright(full.image));

    // The limit refuses the primary image, but the thumbnail covers a small target.
    const DecodedImage small = ImageDecoder::decode(path, withLimit({64, 48}, 50'000));
    ASSERT_EQ(small.status, DecodeStatus::ok);
    EXPECT_EQ(small.image.size(), QSize(64, 48));
    EXPECT_TRUE(showsQuadrantsUpright(small.image));
    // The thumbnail is smaller than 300 x 200 and the primary image has 196,608 pixels against a
    // limit of 50,000, so neither can serve and the answer is a refusal instead of an enlarged
    // thumbnail.
    EXPECT_EQ(ImageDecoder::decode(path, withLimit({300, 200}, 50'000)).status,
              DecodeStatus::tooLarge);
    // Too small for the wanted size, but enough for the fallback: the thumbnail as it is.
    ImageDecodeOptions fallback = withLimit({300, 225}, 50'000);
    // The thumbnail's 128 x 96 covers 100 x 75 in both directions. Without this second minimum the
    // request would be refused like the one above.
    fallback.fallbackMinimumSize = {100, 75};
    const DecodedImage fromThumbnail = ImageDecoder::decode(path, fallback);
    ASSERT_EQ(fromThumbnail.status, DecodeStatus::ok);
    EXPECT_EQ(fromThumbnail.image.size(), QSize(128, 96));
}

TEST_F(ImageDecoderTest, GridHeicOfCameraTilesDecodesWholeCroppedAndReduced) {
    // 3 x 2 tiles of 512 x 512, the last column and row cropped by the grid.
    const QImage picture = quadrantImage({1300, 900});
    const QString path = file("grid.heic");
    ASSERT_TRUE(test::writeGridHeic(path, picture));
    const MediaProbe probe = ImageDecoder::probe(path);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.size, QSize(1300, 900));
    EXPECT_EQ(probe.typeIdentifier, "public.heic");

    const DecodedImage full = ImageDecoder::decode(path);
    ASSERT_EQ(full.status, DecodeStatus::ok);
    // Asserted before the comparison below, which needs two pictures of the same size.
    ASSERT_EQ(full.image.size(), QSize(1300, 900));
    EXPECT_TRUE(showsQuadrantsUpright(full.image));
    // Every tile in its place: the seams between tiles show no shift.
    EXPECT_LT(test::meanDifference(full.image.convertToFormat(QImage::Format_RGB32), picture), 3.0);

    // The faster mode may be rougher but is held to the same bound, so it must not skip a tile or
    // shift the picture either.
    for (bool fast : {false, true}) {
        const DecodedImage reduced =
            ImageDecoder::decode(path, {.minimumSize = {650, 450}, .fast = fast});
        ASSERT_EQ(reduced.status, DecodeStatus::ok);
        EXPECT_EQ(reduced.image.size(), QSize(650, 450));
        EXPECT_TRUE(showsQuadrantsUpright(reduced.image));
        EXPECT_LT(test::meanDifference(
                      reduced.image.convertToFormat(QImage::Format_RGB32),
                      picture.scaled(650, 450, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
                  3.0)
            << fast;
    }
    // One pixel fewer than the whole picture refuses even a half-size request: the limit is held
    // against the whole grid here, not against the 650 x 450 result.
    EXPECT_EQ(ImageDecoder::decode(path, withLimit({650, 450}, 1300 * 900 - 1)).status,
              DecodeStatus::tooLarge);

    // Stored turned a quarter clockwise, with the rotation that shows it upright.
    const QString turned = file("turned-grid.heic");
    test::HeicGridSpec spec;
    spec.quarterTurns = 1;
    // The stored picture is 800 x 600, cut into 2 x 2 tiles. Tiles have to be put together before
    // the turn, or they would land in the wrong corners.
    ASSERT_TRUE(test::writeGridHeic(
        turned, quadrantImage({600, 800}).transformed(QTransform().rotate(90)), spec));
    EXPECT_EQ(ImageDecoder::probe(turned).size, QSize(600, 800));
    // The minimum is given for the upright picture, so 300 x 400 must be met after the turn, not
    // by the stored sides.
    for (QSize minimum : {QSize(), QSize(300, 400)}) {
        const DecodedImage upright = ImageDecoder::decode(turned, {.minimumSize = minimum});
        ASSERT_EQ(upright.status, DecodeStatus::ok);
        EXPECT_EQ(upright.image.size(), minimum.isEmpty() ? QSize(600, 800) : minimum);
        EXPECT_TRUE(showsQuadrantsUpright(upright.image));
    }
}

TEST_F(ImageDecoderTest, VideoPosterFrameAndMetadataFollowTheDisplayRotation) {
    // Rotation 0 is the control; 90 makes the coded 160 x 96 frame show as 96 x 160.
    for (int rotation : {0, 90}) {
        const QString path = file(QString("v%1.mp4").arg(rotation));
        ASSERT_TRUE(test::writeVideo(path, {160, 96}, 1.0, rotation));
        const VideoMetadata meta = VideoFrameReader::readMetadata(path);
        ASSERT_TRUE(meta.ok);
        // The tool's tag and the display matrix count the angle in opposite
        // senses; the comparison with the tool's own rendering below settles the sense.
        EXPECT_EQ(meta.rotation % 180, rotation % 180);
        EXPECT_EQ(meta.size, rotation ? QSize(96, 160) : QSize(160, 96));
        EXPECT_NEAR(meta.duration, 1.0, 0.15);
        // The container decides the type identifier here, and it is the same whatever the
        // rotation.
        EXPECT_EQ(meta.typeIdentifier, "public.mpeg-4");

        const MediaProbe probe = ImageDecoder::probe(path);
        EXPECT_TRUE(probe.isVideo);
        EXPECT_EQ(probe.size, meta.size);

        // Half the displayed size, 80 x 48 or 48 x 80. Scaling towards the coded sides instead
        // would give the wrong shape for the rotated file.
        const DecodedImage poster = ImageDecoder::decode(path, {.minimumSize = meta.size / 2});
        ASSERT_EQ(poster.status, DecodeStatus::ok);
        EXPECT_EQ(poster.image.size(), meta.size / 2);
        // A frame turned the wrong way round by 180 degrees has the right size, so only its pixels
        // can show the mistake. The sizes are checked first because the difference needs equal
        // ones.
        const QImage reference = test::referenceFrame(path);
        ASSERT_EQ(reference.size(), meta.size);
        EXPECT_LT(test::meanDifference(ImageDecoder::decode(path).image, reference), 12.0);
        // The frame has 160 x 96 = 15,360 pixels, far above this limit: videos keep to the same
        // pixel limit as pictures.
        EXPECT_EQ(ImageDecoder::decode(path, withLimit({}, 1000)).status, DecodeStatus::tooLarge);
    }
}

TEST_F(ImageDecoderTest, DamagedAndHostileFilesNeverCrashAndStayBounded) {
    const QImage image = quadrantImage({256, 192});
    ASSERT_TRUE(test::writeJpeg(file("t.jpg"), image));
    ASSERT_TRUE(test::writePng(file("t.png"), image));
    ASSERT_TRUE(test::writeHeic(file("t.heic"), image));
    ASSERT_TRUE(test::writeVideo(file("t.mp4"), {160, 96}, 1.0));
    for (const char* name : {"t.jpg", "t.png", "t.heic", "t.mp4"}) {
        const QString path = file(name);
        // Keeping the first third leaves the start of each file, so its type can still be
        // recognised while the data behind it is missing.
        ASSERT_TRUE(test::truncateFile(path, QFile(path).size() / 3)) << name;
        const DecodedImage decoded = ImageDecoder::decode(path, {.minimumSize = {64, 48}});
        // A cut JPEG may still give its top part; nothing else may pretend success.
        if (decoded.status == DecodeStatus::ok) {
            EXPECT_FALSE(decoded.image.isNull()) << name;
        }
        // PNG and HEIC must report failure when cut. The JPEG and the MP4 may go either way,
        // depending on what their first third holds, and are held only to the rule above that
        // success comes with an image.
        if (QString(name) != "t.jpg" && QString(name) != "t.mp4") {
            EXPECT_EQ(decoded.status, DecodeStatus::unreadable) << name;
        }
    }
    ASSERT_TRUE(test::writeBytes(file("empty.jpg"), {}));
    ASSERT_TRUE(test::writeBytes(file("noise.jpg"), QByteArray(4096, '\x5a')));
    // A frame without any pixels counts as unreadable, not as an empty success; the 40,000 x
    // 40,000 header is the opposite extreme and has its own status.
    ASSERT_TRUE(test::writeBytes(file("zero.png"), test::pngHeaderOnly(0, 0)));
    ASSERT_TRUE(test::writeBytes(file("huge.png"), test::pngHeaderOnly(40000, 40000)));
    EXPECT_EQ(ImageDecoder::decode(file("empty.jpg")).status, DecodeStatus::unreadable);
    EXPECT_EQ(ImageDecoder::decode(file("noise.jpg")).status, DecodeStatus::unreadable);
    EXPECT_EQ(ImageDecoder::decode(file("zero.png")).status, DecodeStatus::unreadable);
    // No file of this name is ever written: a missing file gives the same status as a damaged one.
    EXPECT_EQ(ImageDecoder::decode(file("missing.png")).status, DecodeStatus::unreadable);
    // PNG cannot be decoded smaller: its 1.6-gigapixel claim is refused even for a thumbnail.
    EXPECT_EQ(ImageDecoder::decode(file("huge.png"), {.minimumSize = {64, 64}}).status,
              DecodeStatus::tooLarge);
    EXPECT_FALSE(ImageDecoder::probe(file("noise.jpg")).ok);
}

TEST_F(ImageDecoderTest, JpegHeaderClaimingAHugeSizeIsRefusedOrReduced) {
    const QString path = file("claim.jpg");
    ASSERT_TRUE(test::writeJpeg(path, quadrantImage({64, 64})));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // Finds the start-of-frame marker of a baseline JPEG. The offsets below count from its first
    // byte: marker at 0, length at 2, precision at 4, height at 5 and width at 7, both with the
    // high byte first.
    const int sof = bytes.indexOf("\xff\xc0");
    ASSERT_GT(sof, 0);
    // Height and width follow the marker, its length and the precision byte.
    bytes[sof + 5] = char(0x75);  // 30000 = 0x7530
    bytes[sof + 6] = char(0x30);
    bytes[sof + 7] = char(0x75);
    bytes[sof + 8] = char(0x30);
    // Reading left the position at the end, so writing without this seek would append a second
    // copy and leave the old header in front.
    f.seek(0);
    f.write(bytes);
    // Closing flushes the change to disk before the decoder opens the file by its path.
    f.close();
    // The header now claims 900 million pixels. The refusal must come from that claim, as the data
    // behind it is still that of 64 x 64.
    EXPECT_EQ(ImageDecoder::decode(path).status, DecodeStatus::tooLarge);
    // At 1/8 the claimed frame is still 3750 x 3750, about 14 million pixels, so a limit of one
    // million refuses the reduced decode too.
    EXPECT_EQ(ImageDecoder::decode(path, withLimit({64, 64}, 1'000'000)).status,
              DecodeStatus::tooLarge);
    // Within the limit at 1/8 scale: decoded or unreadable, never a crash.
    const DecodedImage reduced = ImageDecoder::decode(path, {.minimumSize = {64, 64}});
    EXPECT_NE(reduced.status, DecodeStatus::tooLarge);
}

}  // namespace
}  // namespace vorla
