#include "platform/media/ImageDecoder.h"

#include "platform/media/HeifImageReader.h"
#include "platform/media/ImageScaling.h"
#include "platform/media/JpegImageReader.h"
#include "platform/media/JpegSegments.h"
#include "platform/media/VideoFrameReader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <limits>
#include <optional>

namespace vorla {

namespace {

QString typeIdentifierForQtFormat(const QByteArray& format) {
    if (format == "jpeg" || format == "jpg")
        return "public.jpeg";
    if (format == "png")
        return "public.png";
    if (format == "tiff" || format == "tif")
        return "public.tiff";
    if (format == "webp")
        return "org.webmproject.webp";
    if (format == "gif")
        return "com.compuserve.gif";
    if (format == "bmp")
        return "com.microsoft.bmp";
    return "public.image";
}

bool rotatesQuarter(QImageIOHandler::Transformations transformation) {
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

// The orientation applied the way Qt's readers apply it with auto-transform:
// mirror and flip first, then the quarter turn clockwise.
QImage transformed(const QImage& image, QImageIOHandler::Transformations transformation) {
    if (transformation == QImageIOHandler::TransformationNone)
        return image;
    QImage result = image.mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
                                   transformation.testFlag(QImageIOHandler::TransformationFlip));
    if (rotatesQuarter(transformation))
        result = result.transformed(QTransform().rotate(90));
    return result;
}

// A reduced request of a JPEG: libjpeg-turbo directly at the smallest M/8
// scale that covers it, where Qt's reader only knows 1/2, 1/4 and 1/8 (and
// reads the AC scans a 1/8 output does not use). Nothing when the file needs
// the general path.
std::optional<QImage> decodeScaledJpeg(const QByteArray& data, QSize wanted,
                                       QImageIOHandler::Transformations transformation,
                                       const ImageDecodeOptions& options) {
    const JpegImageReader::Result decoded = JpegImageReader::decodeScaled(
        data, wanted, options.fast, options.maxPixelCount, options.completeDataOnly);
    switch (decoded.outcome) {
        case JpegImageReader::Outcome::decoded:
            return transformed(decoded.image, transformation);
        case JpegImageReader::Outcome::failed:
            return QImage();
        case JpegImageReader::Outcome::notHandled:
            break;
    }
    return std::nullopt;
}

// Whether a JPEG's decode stays within the memory budget, and its scan data
// can fill its frame, whichever reader decodes it: Qt's reads a progressive
// file whole into coefficients of the full frame as well, and completes a
// frame its data does not fill in grey at the full cost of its size.
bool jpegWithinBudget(const QByteArray& data, const ImageDecodeOptions& options) {
    return JpegImageReader::holdsScanDataForItsFrame(data) &&
           JpegImageReader::wholeFrameFits(data, options.maxPixelCount);
}

bool startsJpeg(QIODevice& device) {
    return device.peek(2) == QByteArray("\xff\xd8", 2);
}

// Qt's readers: JPEG and WebP decode a scaled size directly (JPEG through
// its DCT scaling), the others decode in full and scale afterwards.
DecodedImage decodeWithQt(const FilePath& path, const ImageDecodeOptions& options) {
    DecodedImage result;
    QFile file;
    if (!path.open(file, QIODevice::ReadOnly))
        return result;
    // A JPEG is decoded from its bytes in memory, whichever reader decodes
    // it (the budget check reads them all anyway), and without the metadata
    // that Qt's reader would copy: megabytes of comments or XMP are read in
    // the header and then held by the reader, and the comments by the image.
    QByteArray jpeg;
    QBuffer jpegBytes(&jpeg);
    const bool isJpeg = startsJpeg(file);
    if (isJpeg) {
        jpeg = JpegSegments::withoutMetadata(file.readAll());
        if (!jpegBytes.open(QIODevice::ReadOnly))
            return result;
    }
    QImageReader reader(isJpeg ? static_cast<QIODevice*>(&jpegBytes) : &file);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return result;
    result.typeIdentifier = typeIdentifierForQtFormat(format);
    const QSize stored = reader.size();
    if (stored.isEmpty())
        return result;
    const bool quarter = rotatesQuarter(reader.transformation());
    result.originalSize = quarter ? stored.transposed() : stored;

    const bool scalesWhileDecoding = format == "jpeg" || format == "webp";
    const QSize wanted =
        options.minimumSize.isEmpty()
            ? stored
            : coverSize(stored, quarter ? options.minimumSize.transposed() : options.minimumSize);
    const qint64 storedPixels = qint64(stored.width()) * stored.height();
    // libjpeg reduces by M/8 in each side; everything else needs the full buffer.
    qint64 decodedPixels = qint64(wanted.width()) * wanted.height();
    const int eighths = format == "jpeg" ? JpegImageReader::scaleEighthsFor(stored, wanted) : 8;
    if (format == "jpeg") {
        decodedPixels = std::max(decodedPixels, ((qint64(stored.width()) * eighths + 7) / 8) *
                                                    ((qint64(stored.height()) * eighths + 7) / 8));
    } else if (!scalesWhileDecoding) {
        decodedPixels = storedPixels;
    }
    if (decodedPixels > options.maxPixelCount) {
        result.status = DecodeStatus::tooLarge;
        qint64 leastPixels = 1;
        if (format == "jpeg") {
            leastPixels = ((qint64(stored.width()) + 7) / 8) * ((qint64(stored.height()) + 7) / 8);
        } else if (!scalesWhileDecoding) {
            leastPixels = storedPixels;
        }
        result.tooLargeAtEverySize = leastPixels > options.maxPixelCount;
        return result;
    }
    const qint64 limitBytes = options.maxPixelCount * 4;
    reader.setAllocationLimit(static_cast<int>(
        std::min<qint64>(limitBytes / (1024 * 1024) + 1, std::numeric_limits<int>::max())));
    if (format == "jpeg" && isJpeg && eighths < 8) {
        if (std::optional<QImage> scaled =
                decodeScaledJpeg(jpeg, wanted, reader.transformation(), options)) {
            if (scaled->isNull())
                return result;
            result.image = std::move(*scaled);
            result.status = DecodeStatus::ok;
            return result;
        }
    }
    // The reduced path above holds the file to the budget itself; Qt's
    // reader does not.
    if (format == "jpeg" && (!isJpeg || !jpegWithinBudget(jpeg, options)))
        return result;
    if (wanted != stored && scalesWhileDecoding)
        reader.setScaledSize(wanted);
    if (options.fast)
        reader.setQuality(25);

    QImage image;
    if (!reader.read(&image) || image.isNull())
        return result;
    if (!options.minimumSize.isEmpty() && !scalesWhileDecoding) {
        image = scaleImage(image, coverSize(image.size(), options.minimumSize), !options.fast);
    }
    // Other formats' texts (a PNG's text chunks, a TIFF's description) end
    // up in the image too; nothing reads them from there.
    result.image = withoutTexts(std::move(image));
    result.status = DecodeStatus::ok;
    return result;
}

}  // namespace

MediaProbe ImageDecoder::probe(const FilePath& path) {
    if (HeifImageReader::isHeifFile(path))
        return HeifImageReader::probe(path);
    MediaProbe probe;
    QFile file;
    if (!path.open(file, QIODevice::ReadOnly))
        return probe;
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (!format.isEmpty()) {
        const QSize stored = reader.size();
        if (!stored.isEmpty()) {
            probe.ok = true;
            probe.size = rotatesQuarter(reader.transformation()) ? stored.transposed() : stored;
            probe.typeIdentifier = typeIdentifierForQtFormat(format);
            return probe;
        }
    }
    const VideoMetadata video = VideoFrameReader::readMetadata(path);
    if (video.ok) {
        probe.ok = true;
        probe.isVideo = true;
        probe.size = video.size;
        probe.typeIdentifier = video.typeIdentifier;
    }
    return probe;
}

DecodedImage ImageDecoder::decode(const FilePath& path, const ImageDecodeOptions& options) {
    if (HeifImageReader::isHeifFile(path))
        return HeifImageReader::decode(path, options);
    DecodedImage image = decodeWithQt(path, options);
    if (image.status != DecodeStatus::unreadable || !image.typeIdentifier.isEmpty())
        return image;
    return VideoFrameReader::decodePosterFrame(path, options);
}

}  // namespace vorla
