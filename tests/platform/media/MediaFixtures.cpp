/*
 * Makes the images, photo files, videos and damaged files that media tests feed to decoders, using
 * Qt, libheif, Exiv2, zlib and ffmpeg as a child process. Failure comes back as false, a null
 * image or the worst score rather than as a test assertion, so callers check each result. The
 * painter and the upright check share one colour table and must keep agreeing on its order. A
 * photo with an orientation is built in three steps: transform the pixels, write the JPEG, then
 * tag it, since tagging edits a file that already exists.
 */
#include "MediaFixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QTransform>
#include <QtEndian>

#include <libheif/heif.h>
#include <exiv2/exiv2.hpp>

#include <zlib.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace vorla::test {

// The index goes straight into the table unchecked, so it must be 0 to 3.
QColor quadrantColor(int index) {
    static const QColor colors[4] = {QColor(220, 30, 30), QColor(30, 200, 30), QColor(30, 30, 220),
                                     QColor(245, 245, 245)};
    return colors[index];
}

QImage quadrantImage(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    // Halves round down and the right and bottom quadrants take the remainder: a width of 5 splits
    // into 2 and 3. The four rectangles thus cover every pixel, which matters because a new QImage
    // starts with undefined contents.
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, quadrantColor(0));
    painter.fillRect(w, 0, size.width() - w, h, quadrantColor(1));
    painter.fillRect(0, h, w, size.height() - h, quadrantColor(2));
    painter.fillRect(w, h, size.width() - w, size.height() - h, quadrantColor(3));
    return image;
}

bool showsQuadrantsUpright(const QImage& image) {
    if (image.isNull())
        return false;
    const int w = image.width();
    const int h = image.height();
    const QPoint centres[4] = {
        {w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    // Sampling the centres keeps clear of the borders, where lossy coding mixes neighbouring
    // colours. For 64 x 48 the points are (16,12), (48,12), (16,36) and (48,36). Any two quadrant
    // colours differ by at least 190 in some channel, so a tolerance of 40 cannot hide a swapped
    // pair.
    for (int i = 0; i < 4; ++i) {
        const QColor got = image.pixelColor(centres[i]);
        const QColor want = quadrantColor(i);
        if (std::abs(got.red() - want.red()) > 40 || std::abs(got.green() - want.green()) > 40 ||
            std::abs(got.blue() - want.blue()) > 40) {
            return false;
        }
    }
    return true;
}

// Orientations 5 to 8 swap the sides: a 64 x 48 upright image is stored as 48 x 64. Orientation 1
// and values outside 1 to 8 return the image unchanged.
QImage storedForOrientation(const QImage& upright, int orientation) {
    // The inverse of what a viewer does for each EXIF orientation.
    switch (orientation) {
        case 2:
            return upright.mirrored(true, false);
        case 3:
            return upright.transformed(QTransform().rotate(180));
        case 4:
            return upright.mirrored(false, true);
        case 5:
            // Turning clockwise and then mirroring swaps x and y, which is its own inverse. The
            // order matters: mirroring first would give the pixels of orientation 7.
            return upright.transformed(QTransform().rotate(90)).mirrored(true, false);
        case 6:
            return upright.transformed(QTransform().rotate(-90));
        case 7:
            return upright.transformed(QTransform().rotate(-90)).mirrored(true, false);
        case 8:
            return upright.transformed(QTransform().rotate(90));
        default:
            return upright;
    }
}

bool writeJpeg(const QString& path, const QImage& image, int quality) {
    return image.save(path, "JPEG", quality);
}

bool writePng(const QString& path, const QImage& image) {
    return image.save(path, "PNG");
}

bool setExifOrientation(const QString& path, int orientation) {
    try {
        auto image = Exiv2::ImageFactory::open(path.toStdString());
        // The existing metadata is read first so that setting one tag and writing back keeps the
        // other Exif entries. The 16-bit cast gives the tag the unsigned short type that Exif
        // prescribes for it.
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        exif["Exif.Image.Orientation"] = static_cast<uint16_t>(orientation);
        image->setExifData(exif);
        image->writeMetadata();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool writeHeic(const QString& path, const QImage& source, int thumbnailSide) {
#ifdef __SANITIZE_ADDRESS__
    // The HEVC encoder keeps a few buffers until the process ends.
    __lsan::ScopedDisabler keepEncoderBuffers;
#endif
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    // From here on `ok` carries the first failure forward: each later stage runs only while it is
    // true, and control still reaches the releases at the end. The pointers start as null so that
    // those releases can skip what was never created.
    bool ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
              heif_error_Ok;
    heif_image* image = nullptr;
    if (ok) {
        heif_encoder_set_lossy_quality(encoder, 85);
        ok = heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                               heif_chroma_interleaved_RGB, &image)
                 .code == heif_error_Ok;
    }
    if (ok) {
        ok = heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8)
                 .code == heif_error_Ok;
    }
    if (ok) {
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        // Rows are copied one at a time because each side has its own stride. A 5-pixel RGB888 row
        // holds 15 bytes but QImage pads it to 16, so one block copy could shift later rows.
        for (int y = 0; y < rgb.height(); ++y) {
            memcpy(plane + y * stride, rgb.constScanLine(y), rgb.width() * 3);
        }
        heif_image_handle* handle = nullptr;
        ok = heif_context_encode_image(context, image, encoder, nullptr, &handle).code ==
             heif_error_Ok;
        // The thumbnail is attached to the main image through `handle`, so it has to be encoded
        // before that handle is released and before the file is written.
        if (ok && thumbnailSide > 0) {
            heif_image_handle* thumb = nullptr;
            heif_context_encode_thumbnail(context, image, handle, encoder, nullptr, thumbnailSide,
                                          &thumb);
            if (thumb)
                heif_image_handle_release(thumb);
        }
        if (handle)
            heif_image_handle_release(handle);
    }
    if (ok) {
        ok = heif_context_write_to_file(context, path.toLocal8Bit().constData()).code ==
             heif_error_Ok;
    }
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return ok;
}

namespace {

bool runFfmpeg(QStringList args) {
    // Prepending builds the options back to front; the command begins with -nostdin -hide_banner
    // -loglevel error. Without standard input ffmpeg cannot wait for an answer, and -y lets it
    // replace an existing output.
    args.prepend("error");
    args.prepend("-loglevel");
    args.prepend("-hide_banner");
    args.prepend("-nostdin");
    args << "-y";
    QProcess process;
    process.start("ffmpeg", args);
    // This is false both when ffmpeg could not be started and when it runs longer than 60 seconds.
    // In the second case the QProcess destructor kills it.
    if (!process.waitForFinished(60000))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

bool writeVideo(const QString& path, QSize size, double seconds, int rotation) {
    const QString source =
        QString("testsrc=size=%1x%2:rate=10").arg(size.width()).arg(size.height());
    // At 10 frames per second, a length of 1.0 gives ten frames.
    const QStringList encode{"-f",   "lavfi", "-i",       source,   "-t", QString::number(seconds),
                             "-c:v", "mpeg4", "-pix_fmt", "yuv420p"};
    if (rotation == 0)
        return runFfmpeg(QStringList(encode) << path);
    // The encoder drops a rotation tag; a stream copy writes it as the display matrix.
    const QString plain = path + ".plain." + QFileInfo(path).suffix();
    // The intermediate name repeats the suffix, as in clip.mp4.plain.mp4, because ffmpeg picks the
    // container from it. The copy runs only if the encode succeeded, and the intermediate is
    // removed either way.
    const bool ok = runFfmpeg(QStringList(encode) << plain) &&
                    runFfmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0",
                               QString("rotate=%1").arg(rotation), path});
    QFile::remove(plain);
    return ok;
}

QImage referenceFrame(const QString& videoPath) {
    const QString png = videoPath + ".reference.png";
    if (!runFfmpeg({"-i", videoPath, "-frames:v", "1", png}))
        return {};
    // The pixels are loaded into memory here, so the PNG can be deleted before returning.
    QImage image(png);
    QFile::remove(png);
    return image;
}

// ffmpeg derives the output format from the suffix of `to`.
bool convertWithFfmpeg(const QString& from, const QString& to) {
    return runFfmpeg({"-i", from, to});
}

double meanDifference(const QImage& a, const QImage& b) {
    // Two null images have equal sizes, so the null test is needed to keep the division below from
    // being by zero.
    if (a.size() != b.size() || a.isNull())
        return 255;
    // A common format gives both images the same channel order and leaves alpha out. Counting
    // width * 3 bytes per row also skips the padding. A difference of 3 in one channel of every
    // pixel gives a mean of 1.
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i)
            sum += std::abs(int(p[i]) - int(q[i]));
    }
    return sum / (double(x.width()) * x.height() * 3);
}

bool truncateFile(const QString& path, qint64 bytes) {
    QFile file(path);
    // QFile resizes by path without being opened. A length above the current size would extend the
    // file instead.
    return file.resize(bytes);
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Opening for writing empties an existing file, and a short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray pngHeaderOnly(quint32 width, quint32 height) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The chunk type goes in front of the data because a PNG checksum covers type and data but not
    // the length field.
    QByteArray ihdr("IHDR");
    char buf[4];
    qToBigEndian(width, buf);
    ihdr.append(buf, 4);
    qToBigEndian(height, buf);
    ihdr.append(buf, 4);
    // The explicit count keeps the zero bytes, at which a plain C string would end.
    ihdr.append("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
    // The length counts data only: 4 + 4 + 5 = 13, without the type. The whole result is 57 bytes,
    // whatever dimensions it claims.
    qToBigEndian(quint32(13), buf);
    png.append(buf, 4);
    png.append(ihdr);
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(ihdr.constData()), ihdr.size())),
                 buf);
    png.append(buf, 4);
    // An empty image data chunk and the end chunk, so readers get past the header.
    for (const char* type : {"IDAT", "IEND"}) {
        qToBigEndian(quint32(0), buf);
        png.append(buf, 4);
        png.append(type, 4);
        qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(type), 4)), buf);
        png.append(buf, 4);
    }
    return png;
}

}  // namespace vorla::test
