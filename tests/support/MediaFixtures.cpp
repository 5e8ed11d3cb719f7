#include "MediaFixtures.h"

#include "platform/media/Exiv2Setup.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QTransform>
#include <QtEndian>

#include <libheif/heif.h>
#include <exiv2/exiv2.hpp>

#include <zlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace vorla::test {

namespace {

bool makeFolderOf(const QString& path) {
    return QDir().mkpath(QFileInfo(path).absolutePath());
}

// Runs ffmpeg to its end, for at most a minute. Started with posix_spawn,
// not QProcess: QProcess starts its child in the parent's address space, and
// the child's library calls before exec then run through ThreadSanitizer's
// hooks on the parent thread's own state, which the sanitizer later reports
// as races that never happened.
bool runFfmpeg(const QStringList& arguments) {
    QList<QByteArray> words{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    for (const QString& argument : arguments)
        words.append(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    const int started = posix_spawnp(&child, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    const int exitFd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    pollfd exited{exitFd, POLLIN, 0};
    int ready = -1;
    while (exitFd >= 0 && (ready = poll(&exited, 1, 60000)) < 0 && errno == EINTR) {
    }
    const bool inTime = ready == 1;
    if (!inTime)
        kill(child, SIGKILL);
    if (exitFd >= 0)
        close(exitFd);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return inTime && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int runChildProcess(const QString& program, const QStringList& arguments,
                    const QStringList& environment, int timeoutMs) {
    QList<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        words.append(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    QList<QByteArray> variables;
    for (char** e = environ; *e; ++e)
        variables.append(QByteArray(*e));
    for (const QString& variable : environment)
        variables.append(variable.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    const int exitFd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    pollfd exited{exitFd, POLLIN, 0};
    int ready = -1;
    while (exitFd >= 0 && (ready = poll(&exited, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    const bool inTime = ready == 1;
    if (!inTime)
        kill(child, SIGKILL);
    if (exitFd >= 0)
        close(exitFd);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return inTime && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// Encodes `source` as a HEIC file with an optional thumbnail and metadata.
bool encodeHeic(const QString& path, const QImage& source, int thumbnailSide,
                const Exiv2::ExifData& exif, const std::string& xmp) {
#ifdef __SANITIZE_ADDRESS__
    // The HEVC encoder keeps a few buffers until the process ends (see also
    // the suppression at the end of this file, for its own threads).
    __lsan::ScopedDisabler keepEncoderBuffers;
#endif
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    heif_image_handle* handle = nullptr;
    bool ok =
        heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
            heif_error_Ok &&
        heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &image)
                .code == heif_error_Ok &&
        heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8).code ==
            heif_error_Ok;
    if (ok) {
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < rgb.height(); ++y)
            memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
        heif_encoder_set_lossy_quality(encoder, 85);
        ok = heif_context_encode_image(context, image, encoder, nullptr, &handle).code ==
             heif_error_Ok;
    }
    if (ok && thumbnailSide > 0) {
        heif_image_handle* thumbnail = nullptr;
        heif_context_encode_thumbnail(context, image, handle, encoder, nullptr, thumbnailSide,
                                      &thumbnail);
        if (thumbnail)
            heif_image_handle_release(thumbnail);
    }
    if (ok && !exif.empty()) {
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
        ok = heif_context_add_exif_metadata(context, handle, blob.data(), int(blob.size())).code ==
             heif_error_Ok;
    }
    if (ok && !xmp.empty()) {
        ok = heif_context_add_XMP_metadata(context, handle, xmp.data(), int(xmp.size())).code ==
             heif_error_Ok;
    }
    if (ok) {
        ok = heif_context_write_to_file(context, QFile::encodeName(path).constData()).code ==
             heif_error_Ok;
    }
    if (handle)
        heif_image_handle_release(handle);
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    if (!ok)
        QFile::remove(path);
    return ok;
}

QImage makeImage(const PhotoSpec& spec) {
    QImage image(spec.width, spec.height, QImage::Format_RGB32);
    image.fill(spec.color);
    QPainter painter(&image);
    painter.fillRect(0, 0, std::max(1, spec.width / 4), std::max(1, spec.height / 4),
                     spec.color.darker(300));
    return image;
}

QString escapeXml(const QString& text) {
    return text.toHtmlEscaped();
}

std::string xmpPacket(const PhotoSpec& spec) {
    if (spec.faces.isEmpty() && spec.microsoftFaces.isEmpty() && !spec.panoramaProjection)
        return {};
    QString body;
    if (!spec.faces.isEmpty()) {
        body += QStringLiteral(
            "<mwg-rs:Regions rdf:parseType=\"Resource\"><mwg-rs:RegionList><rdf:Bag>");
        for (const QString& name : spec.faces)
            body += QStringLiteral(
                        "<rdf:li rdf:parseType=\"Resource\"><mwg-rs:Name>%1</mwg-rs:Name>"
                        "<mwg-rs:Type>Face</mwg-rs:Type></rdf:li>")
                        .arg(escapeXml(name));
        body += QStringLiteral("</rdf:Bag></mwg-rs:RegionList></mwg-rs:Regions>");
    }
    if (!spec.microsoftFaces.isEmpty()) {
        body += QStringLiteral("<MP:RegionInfo rdf:parseType=\"Resource\"><MPRI:Regions><rdf:Bag>");
        for (const QString& name : spec.microsoftFaces)
            body += QStringLiteral(
                        "<rdf:li rdf:parseType=\"Resource\"><MPReg:PersonDisplayName>%1"
                        "</MPReg:PersonDisplayName></rdf:li>")
                        .arg(escapeXml(name));
        body += QStringLiteral("</rdf:Bag></MPRI:Regions></MP:RegionInfo>");
    }
    if (spec.panoramaProjection)
        body += QStringLiteral("<GPano:ProjectionType>equirectangular</GPano:ProjectionType>");
    const QString packet =
        QStringLiteral(
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
            "rdf:about=\"\" "
            "xmlns:mwg-rs=\"http://www.metadataworkinggroup.com/schemas/regions/\" "
            "xmlns:MP=\"http://ns.microsoft.com/photo/1.2/\" "
            "xmlns:MPRI=\"http://ns.microsoft.com/photo/1.2/t/RegionInfo#\" "
            "xmlns:MPReg=\"http://ns.microsoft.com/photo/1.2/t/Region#\" "
            "xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\">%1</rdf:Description></"
            "rdf:RDF>"
            "</x:xmpmeta>")
            .arg(body);
    return packet.toStdString();
}

std::string rationalTriple(double degrees) {
    degrees = std::abs(degrees);
    const int d = int(degrees);
    const double minutes = (degrees - d) * 60;
    const int m = int(minutes);
    const long s = std::lround((minutes - m) * 60 * 10000);
    return std::to_string(d) + "/1 " + std::to_string(m) + "/1 " + std::to_string(s) + "/10000";
}

Exiv2::ExifData makeExif(const PhotoSpec& spec) {
    Exiv2::ExifData exif;
    if (spec.dateTaken) {
        const QDateTime& date = *spec.dateTaken;
        exif["Exif.Photo.DateTimeOriginal"] =
            date.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toStdString();
        const int offset = date.offsetFromUtc();
        const QString text = QStringLiteral("%1%2:%3")
                                 .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                 .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                                 .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
        exif["Exif.Photo.OffsetTimeOriginal"] = text.toStdString();
    }
    if (spec.location) {
        exif["Exif.GPSInfo.GPSVersionID"] = "2 2 0 0";
        exif["Exif.GPSInfo.GPSLatitudeRef"] = spec.location->latitude < 0 ? "S" : "N";
        exif["Exif.GPSInfo.GPSLatitude"] = rationalTriple(spec.location->latitude);
        exif["Exif.GPSInfo.GPSLongitudeRef"] = spec.location->longitude < 0 ? "W" : "E";
        exif["Exif.GPSInfo.GPSLongitude"] = rationalTriple(spec.location->longitude);
    }
    if (spec.orientation != 1)
        exif["Exif.Image.Orientation"] = uint16_t(spec.orientation);
    if (!spec.lensModel.isEmpty())
        exif["Exif.Photo.LensModel"] = spec.lensModel.toStdString();
    return exif;
}

bool addMetadata(const QString& path, const PhotoSpec& spec) {
    prepareExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        if (!image.get())
            return false;
        image->readMetadata();
        image->setExifData(makeExif(spec));
        const std::string xmp = xmpPacket(spec);
        if (!xmp.empty()) {
            image->setXmpPacket(xmp);
            image->writeXmpFromPacket(true);
        }
        image->writeMetadata();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QString iso6709(const FixtureLocation& l) {
    return QStringLiteral("%1%2%3%4/")
        .arg(l.latitude < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(std::abs(l.latitude), 7, 'f', 4, QLatin1Char('0'))
        .arg(l.longitude < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(std::abs(l.longitude), 8, 'f', 4, QLatin1Char('0'));
}

}  // namespace

QColor quadrantColor(int index) {
    static const QColor colors[4] = {QColor(220, 30, 30), QColor(30, 200, 30), QColor(30, 30, 220),
                                     QColor(245, 245, 245)};
    return colors[index];
}

QImage quadrantImage(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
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
    return makeFolderOf(path) && image.save(path, "JPEG", quality);
}

bool writePng(const QString& path, const QImage& image) {
    return makeFolderOf(path) && image.save(path, "PNG");
}

bool setExifOrientation(const QString& path, int orientation) {
    prepareExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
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

bool writeHeic(const QString& path, const QImage& image, int thumbnailSide) {
    return makeFolderOf(path) && encodeHeic(path, image, thumbnailSide, {}, {});
}

bool writeVideo(const QString& path, QSize size, double seconds, int rotation) {
    VideoSpec spec;
    spec.width = size.width();
    spec.height = size.height();
    spec.seconds = seconds;
    spec.rotation = rotation;
    return MediaFixtures::writeVideo(path, spec);
}

QImage referenceFrame(const QString& videoPath) {
    const QString png = videoPath + ".reference.png";
    if (!runFfmpeg({"-i", videoPath, "-frames:v", "1", png}))
        return {};
    QImage image(png);
    QFile::remove(png);
    return image;
}

bool convertWithFfmpeg(const QString& from, const QString& to) {
    return runFfmpeg({"-i", from, to});
}

double meanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
        return 255;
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
    return file.resize(bytes);
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    makeFolderOf(path);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    const QByteArray body = type + data;
    char field[4];
    qToBigEndian(quint32(data.size()), field);
    QByteArray chunk(field, 4);
    chunk += body;
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), body.size())),
                 field);
    return chunk.append(field, 4);
}

QByteArray pngHeaderOnly(quint32 width, quint32 height) {
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header.replace(
        8, 5,
        QByteArray("\x08\x02\x00\x00\x00", 5));  // 8 bits, RGB, deflate, no filter, no interlace
    // An empty image data chunk and the end chunk, so readers get past the header.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", {}) +
           pngChunk("IEND", {});
}

QByteArray jpegWithLargeMetadata(const QByteArray& jpeg, qint64 bytes) {
    constexpr int body = 65533;
    const auto segment = [](unsigned char marker, QByteArray payload) {
        payload = payload.leftJustified(body, ' ', true);
        QByteArray out;
        out.append(char(0xff)).append(char(marker));
        out.append(char((body + 2) >> 8)).append(char((body + 2) & 0xff));
        return out + payload;
    };
    const QByteArray extension = QByteArray("http://ns.adobe.com/xmp/extension/", 35) +
                                 QByteArray(32, 'F') + QByteArray("\0\x10\0\0", 4);
    QByteArray metadata;
    QByteArray text(body, 'm');
    for (int i = 0; qint64(metadata.size()) < bytes; ++i) {
        if (i % 2 == 0) {
            metadata += segment(0xfe, "Note" + QByteArray::number(i) + ": " + text);
        } else if (i == 1) {
            metadata += segment(0xe1, QByteArray("http://ns.adobe.com/xap/1.0/", 29) +
                                          "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
        } else {
            metadata += segment(0xe1, extension + QByteArray::number(i) + text);
        }
    }
    // After the application segments the file has (JFIF, Exif), where tools
    // add theirs.
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xff && uchar(jpeg[at + 1]) >= 0xe0 &&
           uchar(jpeg[at + 1]) <= 0xef)
        at += 2 + ((qsizetype(uchar(jpeg[at + 2])) << 8) | uchar(jpeg[at + 3]));
    return jpeg.left(at) + metadata + jpeg.mid(at);
}

QByteArray jpegHeaderOnly(QSize claimed, bool progressive, bool colour) {
    QImage image(16, 16, colour ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
    image.fill(colour ? QColor(200, 80, 40) : QColor(128, 128, 128));
    QByteArray encoded;
    {
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(progressive);
        if (!writer.write(image))
            return {};
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(encoded.constData());
    QByteArray out = encoded.left(2);
    qsizetype at = 2;
    while (at + 4 <= encoded.size() && bytes[at] == 0xff && bytes[at + 1] != 0xd9) {
        const unsigned char marker = bytes[at + 1];
        const qsizetype length = (qsizetype(bytes[at + 2]) << 8) | bytes[at + 3];
        QByteArray segment = encoded.mid(at, 2 + length);
        if (marker == 0xc0 || marker == 0xc2) {
            qToBigEndian(quint16(claimed.height()), segment.data() + 5);
            qToBigEndian(quint16(claimed.width()), segment.data() + 7);
        }
        out += segment;
        at += 2 + length;
        if (marker == 0xda) {
            // Skip the scan's data, up to the next marker that is no restart.
            while (at + 1 < encoded.size() && !(bytes[at] == 0xff && bytes[at + 1] != 0x00 &&
                                                (bytes[at + 1] < 0xd0 || bytes[at + 1] > 0xd7)))
                ++at;
        }
    }
    return out + QByteArray("\xff\xd9", 2);
}

bool MediaFixtures::writeJpeg(const QString& path, const PhotoSpec& spec) {
    return test::writeJpeg(path, makeImage(spec)) && addMetadata(path, spec);
}

bool MediaFixtures::writePng(const QString& path, const PhotoSpec& spec) {
    return test::writePng(path, makeImage(spec)) && addMetadata(path, spec);
}

bool MediaFixtures::writeStill(const QString& path, const PhotoSpec& spec) {
    return makeFolderOf(path) && makeImage(spec).save(path) && addMetadata(path, spec);
}

bool MediaFixtures::writeUndecodablePng(const QString& path, const PhotoSpec& spec) {
    if (!writePng(path, spec))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype data = bytes.indexOf("IDAT");
    if (data < 0 || bytes.size() - data < 40)
        return false;
    for (qsizetype i = data + 8; i < bytes.size() - 20; ++i)
        bytes[i] = char(0xA5);
    file.seek(0);
    return file.write(bytes) == bytes.size();
}

bool MediaFixtures::writeHeic(const QString& path, const PhotoSpec& spec) {
    return makeFolderOf(path) &&
           encodeHeic(path, makeImage(spec), 0, makeExif(spec), xmpPacket(spec));
}

bool MediaFixtures::writeVideo(const QString& path, const VideoSpec& spec) {
    makeFolderOf(path);
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=%4")
                         .arg(spec.width)
                         .arg(spec.height)
                         .arg(spec.framesPerSecond)
                         .arg(spec.seconds)};
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("webm") || ext == QLatin1String("mkv"))
        args << QStringLiteral("-c:v") << QStringLiteral("libvpx");
    else
        args << QStringLiteral("-c:v") << QStringLiteral("mpeg4");
    args << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    if (spec.creationTime)
        args << QStringLiteral("-metadata")
             << QStringLiteral("creation_time=%1")
                    .arg(spec.creationTime->toUTC().toString(Qt::ISODate));
    if (spec.location)
        args << QStringLiteral("-metadata")
             << QStringLiteral("location=%1").arg(iso6709(*spec.location));
    if (spec.rotation == 0)
        return runFfmpeg(args << path);
    // The encoder drops a rotation tag; a stream copy writes it as the display matrix.
    const QString plain = path + QStringLiteral(".plain.") + QFileInfo(path).suffix();
    const bool ok = runFfmpeg(args << plain) &&
                    runFfmpeg({QStringLiteral("-i"), plain, QStringLiteral("-c"),
                               QStringLiteral("copy"), QStringLiteral("-metadata:s:v:0"),
                               QStringLiteral("rotate=%1").arg(spec.rotation), path});
    QFile::remove(plain);
    return ok;
}

bool MediaFixtures::writeAnimatedGif(const QString& path, int frames) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    return runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc=size=32x32:rate=5"), QStringLiteral("-frames:v"),
                      QString::number(frames), path});
}

bool MediaFixtures::writeLivePhoto(const QString& folder, const QString& baseName,
                                   const PhotoSpec& spec) {
    VideoSpec video;
    video.seconds = 2;
    video.width = spec.width;
    video.height = spec.height;
    video.creationTime = spec.dateTaken;
    return writeHeic(folder + QLatin1Char('/') + baseName + QStringLiteral(".HEIC"), spec) &&
           writeVideo(folder + QLatin1Char('/') + baseName + QStringLiteral(".MOV"), video);
}

bool MediaFixtures::writeTruncatedCopy(const QString& source, const QString& path, qint64 keep) {
    QFile f(source);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return writeBytes(path, f.read(keep));
}

}  // namespace vorla::test

// The HEVC encoder behind libheif keeps a few buffers for the whole process,
// some made on its own threads, and so does Qt's FFmpeg media plug-in with its
// options; those are the libraries', not leaks of the code under test.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265.so\nleak:libavutil.so\nleak:libffmpegmediaplugin.so\n";
}
