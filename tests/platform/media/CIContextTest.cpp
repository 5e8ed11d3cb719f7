// HEIC and HEIF bytes as JPEG for exports: upright, with the file's colour
// profile (or sRGB), and nothing at all for bytes that do not decode whole.
#include "platform/media/CIContext.h"

#include "HeicGridWriter.h"
#include "MediaFixtures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <thread>

namespace vorla {
namespace {

// A file that cannot be opened reads as empty bytes, which the converter turns into no JPEG, so a
// missing fixture shows up at the assertion on the result.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QImageReader opens the buffer itself and, with no file name to go by, tells the format from the
// bytes. It leaves any orientation tag unapplied unless asked, so a picture that comes out upright
// here has upright pixels, not just a tag.
QImage decodeJpeg(const QByteArray& bytes, QByteArray* format = nullptr) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    if (format != nullptr)
        *format = reader.format();
    return reader.read();
}

class CIContextTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(CIContextTest, ARotatedHeicWithAProfileGivesAnUprightJpegThatKeepsIt) {
    // The sides differ so that a lost turn also shows as 400 x 600.
    const QImage upright = test::quadrantImage(QSize(600, 400));
    // The reader turns the stored picture a quarter anticlockwise.
    const QImage stored = upright.transformed(QTransform().rotate(90));
    test::HeicGridSpec spec;
    // At this side the stored 400 x 600 picture takes 2 x 3 tiles, with the last column and row
    // only partly used.
    spec.tileSide = 256;
    spec.quarterTurns = 1;
    // Adobe RGB, because sRGB is also what a file without a profile gives: a dropped profile would
    // go unnoticed with it.
    spec.iccProfile = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    ASSERT_FALSE(spec.iccProfile.isEmpty());
    ASSERT_TRUE(test::writeGridHeic(path("rotated.heic"), stored, spec));

    const std::optional<QByteArray> jpeg =
        CIContext().jpegRepresentation(readAll(path("rotated.heic")), 0.8);
    ASSERT_TRUE(jpeg);
    QByteArray format;
    const QImage image = decodeJpeg(*jpeg, &format);
    EXPECT_EQ(format, "jpeg");
    EXPECT_EQ(image.size(), QSize(600, 400));
    EXPECT_TRUE(test::showsQuadrantsUpright(image));
    // The profile must come through byte for byte, not merely as an equivalent colour space.
    EXPECT_EQ(image.colorSpace().iccProfile(), spec.iccProfile);

    // The quality follows the fraction.
    const std::optional<QByteArray> rough =
        CIContext().jpegRepresentation(readAll(path("rotated.heic")), 0.2);
    ASSERT_TRUE(rough);
    EXPECT_LT(rough->size(), jpeg->size());
}

TEST_F(CIContextTest, WithoutAProfileTheJpegIsSrgbOnAnyThread) {
    ASSERT_TRUE(test::writeHeic(path("plain.heic"), test::quadrantImage(QSize(320, 240))));
    test::HeicGridSpec spec;
    spec.tileSide = 128;
    ASSERT_TRUE(test::writeGridHeic(path("grid.heic"), test::quadrantImage(QSize(300, 200)), spec));
    const QByteArray files[] = {readAll(path("plain.heic")), readAll(path("grid.heic"))};
    std::optional<QByteArray> results[2];
    std::thread threads[2];
    // The index is captured by value because the loop changes it while the thread may still be
    // starting. Each thread writes its own element of the results, so they need no lock.
    for (int i = 0; i < 2; ++i)
        threads[i] =
            std::thread([&, i] { results[i] = CIContext().jpegRepresentation(files[i], 0.8); });
    // Results may be read only after both joins. A joinable std::thread that is destroyed would
    // also end the process.
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& result : results) {
        ASSERT_TRUE(result);
        const QImage image = decodeJpeg(*result);
        EXPECT_TRUE(test::showsQuadrantsUpright(image));
        EXPECT_EQ(image.colorSpace(), QColorSpace(QColorSpace::SRgb));
    }
}

TEST_F(CIContextTest, BytesThatDoNotDecodeWholeGiveNoJpeg) {
    test::HeicGridSpec spec;
    spec.tileSide = 128;
    ASSERT_TRUE(
        test::writeGridHeic(path("whole.heic"), test::quadrantImage(QSize(400, 300)), spec));
    const QByteArray whole = readAll(path("whole.heic"));
    // The uncut bytes must convert first, otherwise the cut cases below would pass for a file that
    // never worked.
    ASSERT_TRUE(CIContext().jpegRepresentation(whole, 0.8));
    ASSERT_TRUE(test::writeJpeg(path("photo.jpg"), test::quadrantImage(QSize(64, 48))));

    // The cuts go from the first box to 40 bytes before the end, so even a file missing only a
    // little of its last tile must give nothing rather than a partly filled picture.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"the file type only", whole.left(24)},
        {"cut in the boxes", whole.left(200)},
        {"cut in the first tile", whole.left(whole.size() / 3)},
        {"the last tile cut short", whole.left(whole.size() - 40)},
        {"a JPEG", readAll(path("photo.jpg"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(CIContext().jpegRepresentation(c.bytes, 0.8));
    }
    // The same bytes gave a JPEG at 0.8, so here the quality alone, which is not a number, causes
    // the refusal.
    EXPECT_FALSE(CIContext().jpegRepresentation(whole, std::nan("")));
}

}  // namespace
}  // namespace vorla
