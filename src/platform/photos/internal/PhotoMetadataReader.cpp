/*
 * Turns a media file into a PhotoFileMetadata, or into an error text when the file cannot be used.
 * read() picks the path by the file name's extension: stills go through an end marker check, a
 * header read and two size checks, videos through the VideoFiles plug-in. HEIC files are parsed
 * with libheif and the other stills with Exiv2 and Qt's reader, and both feed readExifAndXmp(),
 * which chooses among the tags for date, place, lens and people. The helpers fill one shared
 * metadata object as they go, so it holds partial data after a failure, and read() then drops it.
 */
#include "platform/photos/internal/PhotoMetadataReader.h"

#include "platform/media/Exiv2Setup.h"
#include "platform/media/ImageDecoder.h"
#include "platform/media/JpegImageReader.h"
#include "platform/media/VideoFiles.h"
#include "platform/photos/internal/XmpPacketProbe.h"
#include "platform/system/DebugLog.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <libheif/heif.h>
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vorla {

namespace {

using Bounds = PhotoMetadataReader;

void logSkippedPacket(const FilePath& path, qint64 bytes) {
    debugLog(QStringLiteral("PhotoLibrary: the XMP packet of %1 (%2 bytes) is left unread")
                 .arg(path.displayString())
                 .arg(bytes));
}

// EXIF and QuickTime dates carry no zone unless an offset tag gives one; such
// local times are read in the system's time zone, as a camera's clock shows it.
std::optional<QDateTime> parseExifDate(const std::string& text, const std::string& offset) {
    // The first 19 characters are exactly the date and time of the pattern, so anything behind
    // them is ignored. A date of zeros is not valid and gives nothing, which lets the caller try
    // its next source.
    QDateTime date = QDateTime::fromString(QString::fromStdString(text).left(19),
                                           QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!date.isValid())
        return std::nullopt;
    static const QRegularExpression offsetPattern(QStringLiteral("^([+-])(\\d\\d):(\\d\\d)$"));
    auto m = offsetPattern.match(QString::fromStdString(offset).trimmed());
    if (m.hasMatch()) {
        // For "+05:30" this is (5 * 60 + 30) * 60 = 19800 seconds, so a clock time of 12:00
        // becomes 06:30 UTC.
        int seconds = (m.captured(2).toInt() * 60 + m.captured(3).toInt()) * 60;
        if (m.captured(1) == QLatin1String("-"))
            seconds = -seconds;
        // Setting the zone keeps the clock time as read; the conversion happens in toUTC() below.
        date.setTimeZone(QTimeZone(seconds));
    } else {
        date.setTimeZone(QTimeZone::systemTimeZone());
    }
    return date.toUTC();
}

std::optional<QDateTime> parseIsoDate(const QString& text) {
    QDateTime date = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    // A text with "Z" or an offset has its own time spec by now and keeps it. One without is taken
    // as local time, as in parseExifDate().
    if (date.timeSpec() == Qt::LocalTime)
        date.setTimeZone(QTimeZone::systemTimeZone());
    return date.toUTC();
}

std::optional<double> exifCoordinate(const Exiv2::ExifData& exif, const char* key,
                                     const char* refKey) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    // Degrees, minutes and seconds are three separate rationals, and a tag with fewer is not used.
    if (it == exif.end() || it->count() < 3)
        return std::nullopt;
    double value = 0;
    double scale = 1;
    for (long i = 0; i < 3; ++i) {
        Exiv2::Rational r = it->toRational(i);
        if (r.second == 0)
            return std::nullopt;
        // The scale goes 1, 60, 3600: 48/1, 51/1 and 2964/100 give 48 + 0.85 + 0.00823 = 48.85823.
        value += double(r.first) / double(r.second) / scale;
        scale *= 60;
    }
    auto ref = exif.findKey(Exiv2::ExifKey(refKey));
    // Without a reference tag the value stays positive, that is north or east.
    if (ref != exif.end()) {
        const std::string s = ref->toString();
        if (!s.empty() && (s[0] == 'S' || s[0] == 'W'))
            value = -value;
    }
    return value;
}

// XMP writes coordinates as "DDD,MM.mmmR" or "DDD,MM,SSR".
std::optional<double> xmpCoordinate(const Exiv2::XmpData& xmp, const char* key) {
    auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it == xmp.end())
        return std::nullopt;
    QString text = QString::fromStdString(it->toString()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QChar ref = text.back().toUpper();
    // The letter is cut off before the split, or the last number would not parse. A text that ends
    // in a digit is left whole and takes its sign from the number itself.
    if (ref.isLetter())
        text.chop(1);
    const QStringList parts = text.split(QLatin1Char(','));
    double value = 0;
    double scale = 1;
    for (const QString& part : parts) {
        bool ok = false;
        double v = part.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        // "48,51.494N" gives 48 + 51.494 / 60 = 48.85823, and "122,30,0W" gives 122.5, negated
        // below. The range is left to the caller to check.
        value += v / scale;
        scale *= 60;
    }
    if (ref == QLatin1Char('S') || ref == QLatin1Char('W'))
        value = -value;
    return value;
}

// A missing tag and an empty one look the same to callers, which test for an empty string alone.
std::string exifString(const Exiv2::ExifData& exif, const char* key) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? std::string() : it->toString();
}

std::string xmpString(const Exiv2::XmpData& xmp, const char* key) {
    auto it = xmp.findKey(Exiv2::XmpKey(key));
    return it == xmp.end() ? std::string() : it->toString();
}

// Makes a name from a file fit to show and compare: the language prefix goes first, then control
// characters, then surplus spaces, and the length is cut last so that it counts what is kept. The
// result is empty when nothing printable remains, and the caller must skip it.
QString cleanName(const std::string& raw) {
    QString name = QString::fromStdString(raw);
    // A language-alternative value reads as 'lang="x-default" Name'.
    static const QRegularExpression lang(QStringLiteral("^lang=\"[^\"]*\"\\s*"));
    name.remove(lang);
    QString out;
    for (QChar c : name)
        if (!c.isNull() && c.category() != QChar::Other_Control)
            out.append(c);
    return out.simplified().left(Bounds::maxPersonNameLength);
}

// Copies what the tags offer into `m` and leaves a field alone when no tag serves it.
// `orientation` may be null: readHeic() passes none, as its size is already rotated.
void readExifAndXmp(const Exiv2::ExifData& exif, const Exiv2::XmpData& xmp, PhotoFileMetadata& m,
                    int* orientation) {
    std::string date = exifString(exif, "Exif.Photo.DateTimeOriginal");
    if (!date.empty())
        m.creationDate = parseExifDate(date, exifString(exif, "Exif.Photo.OffsetTimeOriginal"));
    if (!m.creationDate) {
        // The keys are tried in this order until one parses; a date that is present but malformed
        // does not end the search.
        for (const char* key :
             {"Xmp.exif.DateTimeOriginal", "Xmp.photoshop.DateCreated", "Xmp.xmp.CreateDate"}) {
            std::string text = xmpString(xmp, key);
            if (!text.empty() && (m.creationDate = parseIsoDate(QString::fromStdString(text))))
                break;
        }
    }
    if (!m.creationDate) {
        date = exifString(exif, "Exif.Photo.DateTimeDigitized");
        if (!date.empty())
            m.creationDate =
                parseExifDate(date, exifString(exif, "Exif.Photo.OffsetTimeDigitized"));
    }

    auto lat = exifCoordinate(exif, "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef");
    auto lon = exifCoordinate(exif, "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef");
    // Both values are replaced even if one was found, so that a latitude from EXIF is not paired
    // with a longitude from XMP.
    if (!lat || !lon) {
        lat = xmpCoordinate(xmp, "Xmp.exif.GPSLatitude");
        lon = xmpCoordinate(xmp, "Xmp.exif.GPSLongitude");
    }
    // Neither coordinate function checks its range, so it is done here. A pair outside it is
    // dropped together with its altitude.
    if (lat && lon && std::isfinite(*lat) && std::isfinite(*lon) && std::abs(*lat) <= 90 &&
        std::abs(*lon) <= 180) {
        GeoLocation location{*lat, *lon, std::nullopt};
        auto alt = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSAltitude"));
        if (alt != exif.end() && alt->count() >= 1 && alt->toRational(0).second != 0) {
            double a = double(alt->toRational(0).first) / alt->toRational(0).second;
            auto altRef = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSAltitudeRef"));
            // A reference of 1 means below sea level: 120/1 with it becomes -120.
            if (altRef != exif.end() && altRef->toLong() == 1)
                a = -a;
            location.altitude = a;
        }
        m.location = location;
    }

    auto o = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (orientation && o != exif.end())
        *orientation = int(o->toLong());

    for (const char* key : {"Exif.Photo.LensModel", "Xmp.exifEX.LensModel", "Xmp.aux.Lens"}) {
        // The key's first letter tells which of the two sets to search: "Exif." or "Xmp.".
        const std::string lens = key[0] == 'E' ? exifString(exif, key) : xmpString(xmp, key);
        if (QString::fromStdString(lens).contains(QLatin1String("front"), Qt::CaseInsensitive))
            m.selfie = true;
    }
    if (!xmpString(xmp, "Xmp.GPano.ProjectionType").empty())
        m.mediaSubtypes |= PHAssetMediaSubtype::photoPanorama;

    // `seen` keeps a name that tags several faces from being listed twice, while m.people keeps
    // the order of the file.
    QSet<QString> seen;
    int regionNames = 0;
    for (const Exiv2::Xmpdatum& datum : xmp) {
        const std::string key = datum.key();
        auto endsWith = [&](const char* suffix) {
            const std::string s(suffix);
            // The key must be longer than the suffix, which also keeps the subtraction from
            // wrapping below zero.
            return key.size() > s.size() && key.compare(key.size() - s.size(), s.size(), s) == 0;
        };
        // Two ways of tagging faces are read, each with its own property for the name. For the
        // first, the key must also lie inside a region list, since the property alone could belong
        // to something else.
        if ((endsWith("/mwg-rs:Name") && key.find("mwg-rs:RegionList") != std::string::npos) ||
            endsWith("/MPReg:PersonDisplayName")) {
            // Counts each name found, empty and repeated ones too, so that a file with a huge list
            // of the same name also ends the loop. With a limit of N, the first N are looked at
            // and the next one stops it.
            if (++regionNames > Bounds::maxRegionNamesPerFile ||
                m.people.size() >= Bounds::maxPeoplePerFile)
                break;
            QString name = cleanName(datum.toString());
            if (!name.isEmpty() && !seen.contains(name)) {
                seen.insert(name);
                m.people.push_back(std::move(name));
            }
        }
    }
}

// A still's file, opened once for the checks and Qt's reader: a scan reads
// tens of thousands, and each open, seek and read of a few bytes counts there.
struct OpenStill {
    QFile file;
    qint64 size = 0;
    // The file's first bytes, where the headers of nearly every file lie:
    // the checks that walk headers read them from here.
    QByteArray head;

    bool open(const FilePath& path) {
        constexpr qint64 headBytes = 64 * 1024;
        if (!path.open(file, QIODevice::ReadOnly))
            return false;
        size = file.size();
        // Leaves the file positioned behind these bytes, so a later reader of `file` has to seek
        // first.
        head = file.read(headBytes);
        return true;
    }
    // The last `length` bytes (fewer for a shorter file).
    QByteArray tail(qint64 length) {
        // Keeps the seek below from going before the start of the file.
        length = std::min(length, size);
        // A file that fits into `head` needs no further read: for one of 1000 bytes, tail(64) is
        // bytes 936 to 999 of `head`. For a larger file, a failed seek gives an empty result,
        // which hasEndMarker() takes as a missing marker.
        if (size <= head.size())
            return head.right(length);
        return file.seek(size - length) ? file.read(length) : QByteArray();
    }
};

// A truncated JPEG or PNG is recognised cheaply by its missing end marker.
bool hasEndMarker(OpenStill& still, const QString& ext) {
    // This minimum holds for every format, including those without a marker check below.
    if (still.size < 16)
        return false;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) {
        // Some writers pad after the end marker; look at the last bytes.
        return still.tail(64).contains("\xFF\xD9");
    }
    // A PNG ends with a chunk of 12 bytes: four of length, four of type and four of checksum. The
    // type is therefore at offset 4 of the tail.
    if (ext == QLatin1String("png"))
        return still.tail(12).mid(4, 4) == "IEND";
    return true;
}

bool readHeic(const FilePath& path, PhotoFileMetadata& m, QString* error) {
    // The deleters free the context and, further down, the handle on each way out. The handle is
    // declared later and so is released first.
    std::unique_ptr<heif_context, void (*)(heif_context*)> ctx(heif_context_alloc(),
                                                               heif_context_free);
    heif_error err = heif_context_read_from_file(ctx.get(), path.c_str(), nullptr);
    if (err.code != heif_error_Ok) {
        *error = QString::fromUtf8(err.message);
        return false;
    }
    heif_image_handle* raw = nullptr;
    err = heif_context_get_primary_image_handle(ctx.get(), &raw);
    if (err.code != heif_error_Ok) {
        *error = QString::fromUtf8(err.message);
        return false;
    }
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(
        raw, heif_image_handle_release);
    // The handle's size already has the file's rotation applied.
    m.pixelWidth = heif_image_handle_get_width(handle.get());
    m.pixelHeight = heif_image_handle_get_height(handle.get());
    if (heif_image_handle_has_depth_image(handle.get()))
        m.mediaSubtypes |= PHAssetMediaSubtype::photoDepthEffect;

    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    const int n = heif_image_handle_get_number_of_metadata_blocks(handle.get(), nullptr);
    std::vector<heif_item_id> ids(std::max(0, n));
    heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), nullptr, ids.data(), n);
    for (heif_item_id id : ids) {
        const size_t size = heif_image_handle_get_metadata_size(handle.get(), id);
        // The size comes from the file and is checked before memory is taken for it. A block that
        // is skipped or cannot be read does not fail the photo.
        if (size == 0 || size > 16 * 1024 * 1024)
            continue;
        std::vector<uint8_t> data(size);
        if (heif_image_handle_get_metadata(handle.get(), id, data.data()).code != heif_error_Ok)
            continue;
        const std::string type = heif_image_handle_get_metadata_type(handle.get(), id);
        const std::string content = heif_image_handle_get_metadata_content_type(handle.get(), id);
        if (type == "Exif" && size > 4) {
            // The block starts with the offset of the TIFF header.
            uint32_t offset = (uint32_t(data[0]) << 24) | (uint32_t(data[1]) << 16) |
                              (uint32_t(data[2]) << 8) | uint32_t(data[3]);
            // The offset counts from behind its own four bytes: with 6, the TIFF header is at
            // data[10]. `size` is above 4 here, so the subtraction cannot wrap, and an offset at
            // or past the end leaves the EXIF data empty.
            if (offset < size - 4)
                Exiv2::ExifParser::decode(exif, data.data() + 4 + offset, long(size - 4 - offset));
        } else if (content == "application/rdf+xml") {
            // A packet above the limit is left out by itself; the size and the EXIF data are still
            // used.
            if (qint64(size) > Bounds::maxXmpPacketBytes)
                logSkippedPacket(path, qint64(size));
            else
                Exiv2::XmpParser::decode(xmp, std::string(data.begin(), data.end()));
        }
    }
    readExifAndXmp(exif, xmp, m, nullptr);
    // No message is set for a size of zero, and read() then reports "unreadable".
    return m.pixelWidth > 0 && m.pixelHeight > 0;
}

// A header may claim any size; one above the decoder's limit is kept only
// when the image manager can still show it through a reduced decode.
bool renderableAtItsSize(const FilePath& path, const PhotoFileMetadata& m, QString* error) {
    // Photos within the limit, 4000 x 3000 for one if the limit allows it, return here without a
    // decode. The rest pay for a trial decode whose image is dropped, as its status is all that
    // counts.
    if (m.pixelWidth * m.pixelHeight <= ImageDecodeOptions::defaultMaxPixelCount)
        return true;
    ImageDecodeOptions small;
    small.minimumSize = QSize(256, 256);
    small.fast = true;
    // A header alone can claim any size, and libjpeg completes a frame it
    // has no data for in grey at the full cost of that size: such a file is
    // no photo, and would cost that at every scan and every request.
    small.completeDataOnly = true;
    if (ImageDecoder::decode(path, small).status == DecodeStatus::ok)
        return true;
    *error = QStringLiteral("%1 x %2 pixels, above the decoder's limit, and no reduced decode")
                 .arg(m.pixelWidth)
                 .arg(m.pixelHeight);
    return false;
}

bool readStillHeaders(const FilePath& path, OpenStill& still, const QString& ext,
                      PhotoFileMetadata& m, QString* error) {
    // HEIC files are finished in readHeic(); none of the steps below run for them.
    if (ext == QLatin1String("heic") || ext == QLatin1String("heif"))
        return readHeic(path, m, error);

    // 1 is the upright orientation and stays in place when the tag is absent or the metadata is
    // not read.
    int orientation = 1;
    // The metadata library parses a file's XMP with the rest of its
    // metadata: a file whose packet is too large is read without it (its
    // size from Qt's reader, its date from the file).
    const qint64 packet = XmpPacketProbe::packetSize(still.file, still.head);
    if (packet > Bounds::maxXmpPacketBytes) {
        logSkippedPacket(path, packet);
    } else {
        try {
            auto image = Exiv2::ImageFactory::open(path.toStdString());
            if (image.get()) {
                image->readMetadata();
                m.pixelWidth = image->pixelWidth();
                m.pixelHeight = image->pixelHeight();
                readExifAndXmp(image->exifData(), image->xmpData(), m, &orientation);
            }
        } catch (const std::exception& e) {
            // Exiv2 does not know every format we accept (GIF metadata, some
            // TIFFs); Qt's reader below decides whether the file is an image.
            *error = QString::fromUtf8(e.what());
        }
    }
    // The reads before this moved the position, and Qt's reader starts from wherever the device
    // stands.
    still.file.seek(0);
    QImageReader reader(&still.file);
    // The size is wanted as stored, since the swap for rotated photos is made below.
    reader.setAutoTransform(false);
    if (m.pixelWidth <= 0 || m.pixelHeight <= 0) {
        const QSize size = reader.size();
        m.pixelWidth = size.width();
        m.pixelHeight = size.height();
    }
    // Qt must be able to read the file even when Exiv2 already gave a size. If Exiv2 left a
    // message, that one is kept as the reason.
    if (m.pixelWidth <= 0 || m.pixelHeight <= 0 || !reader.canRead()) {
        if (error->isEmpty())
            *error = reader.errorString();
        return false;
    }
    // Qt accepted the file, so a message left by Exiv2 above is no longer an error.
    error->clear();
    // Orientations 5 to 8 include a quarter turn: 4000 x 3000 with orientation 6 is shown as 3000
    // x 4000.
    if (orientation >= 5 && orientation <= 8)
        std::swap(m.pixelWidth, m.pixelHeight);
    // The format alone does not make a file animated; it needs more than one frame.
    if ((ext == QLatin1String("gif") || ext == QLatin1String("webp")) &&
        reader.supportsAnimation() && reader.imageCount() > 1)
        m.animated = true;
    if (ext == QLatin1String("png") &&
        path.fileName().startsWith(QLatin1String("Screenshot"), Qt::CaseInsensitive))
        m.mediaSubtypes |= PHAssetMediaSubtype::photoScreenshot;
    const qint64 longer = std::max(m.pixelWidth, m.pixelHeight);
    const qint64 shorter = std::min(m.pixelWidth, m.pixelHeight);
    // Twice as long as wide is enough, whichever way the photo is turned: 6000 x 3000 counts, 4000
    // x 3000 does not. The flag is added to those already set, such as the one from the projection
    // tag.
    if (longer >= 2 * shorter)
        m.mediaSubtypes |= PHAssetMediaSubtype::photoPanorama;
    return true;
}

// A JPEG's header can claim a frame of any size with a few hundred bytes:
// such a file would cost up to a second and hundreds of megabytes at each
// request. The scan has the file's size, and the frame header gives the
// least that its scan data takes; whether the data really fills the frame
// is measured at the request, which reads the file anyway.
bool holdsEnoughForItsFrame(OpenStill& still, const QString& ext, const PhotoFileMetadata& m,
                            QString* error) {
    if (ext != QLatin1String("jpg") && ext != QLatin1String("jpeg"))
        return true;
    // Walks the bytes already in memory first, which spares most files another read.
    QBuffer head(&still.head);
    head.open(QIODevice::ReadOnly);
    qint64 least = JpegImageReader::leastScanDataBytes(head);
    // A frame header past the first bytes (behind large metadata segments).
    if (least == 0 && still.head.size() < still.size)
        least = JpegImageReader::leastScanDataBytes(still.file);
    // A `least` of 0, when no frame header was found, passes here.
    if (still.size >= least)
        return true;
    *error = QStringLiteral("%1 x %2 pixels claimed by %3 bytes, too few to hold them")
                 .arg(m.pixelWidth)
                 .arg(m.pixelHeight)
                 .arg(still.size);
    return false;
}

bool readStill(const FilePath& path, const QString& ext, PhotoFileMetadata& m, QString* error) {
    m.mediaType = PHAssetMediaType::image;
    OpenStill still;
    if (!still.open(path) || !hasEndMarker(still, ext)) {
        *error = QStringLiteral("truncated or empty file");
        return false;
    }
    // The order matters: the header read sets the size that the next two use, and the trial decode
    // comes last because it costs the most. The first failure ends the chain and leaves its
    // message.
    return readStillHeaders(path, still, ext, m, error) &&
           holdsEnoughForItsFrame(still, ext, m, error) && renderableAtItsSize(path, m, error);
}

bool readVideo(const FilePath& path, PhotoFileMetadata& m, QString* error) {
    m.mediaType = PHAssetMediaType::video;
    const VideoFiles::Functions* video = VideoFiles::functions();
    if (!video) {
        *error = QStringLiteral("videos cannot be read (the VideoFiles plug-in is missing)");
        return false;
    }
    const VideoFiles::StreamFacts facts = video->readStreamFacts(path.c_str());
    m.pixelWidth = facts.width;
    m.pixelHeight = facts.height;
    // The size is set before this check, but a failed read drops `m` as a whole.
    if (!facts.error.isEmpty()) {
        *error = facts.error;
        return false;
    }
    m.duration = facts.duration;
    m.frameRate = facts.frameRate;
    if (m.frameRate >= 120)
        m.mediaSubtypes |= PHAssetMediaSubtype::videoHighFrameRate;
    // A date or place that is missing or cannot be parsed leaves the field empty and does not fail
    // the video.
    if (!facts.creationDate.isEmpty())
        m.creationDate = parseIsoDate(facts.creationDate);
    if (!facts.location.isEmpty())
        m.location = PhotoMetadataReader::parseIso6709(facts.location);
    return true;
}

}  // namespace

PhotoMetadataReader::Kind PhotoMetadataReader::kindOfName(const QByteArray& fileName) {
    static const QByteArray stills[] = {"jpg",  "jpeg", "png",  "heic", "heif",
                                        "webp", "tif",  "tiff", "gif"};
    static const QByteArray videos[] = {"mp4", "mov", "m4v", "mkv", "webm"};
    const qsizetype dot = fileName.lastIndexOf('.');
    // Allows the dot and up to five characters: "a.jpeg" gives 5 and passes, while a name with a
    // long tail after its last dot is turned away before it is copied.
    if (dot < 0 || fileName.size() - dot > 6)
        return Kind::none;
    const QByteArray ext = fileName.mid(dot + 1).toLower();
    for (const QByteArray& e : stills)
        if (ext == e)
            return Kind::still;
    for (const QByteArray& e : videos)
        if (ext == e)
            return Kind::video;
    return Kind::none;
}

PhotoMetadataReader::Kind PhotoMetadataReader::kindOfFile(const FilePath& path) {
    return kindOfName(path.fileNameBytes());
}

std::optional<GeoLocation> PhotoMetadataReader::parseIso6709(const QString& text) {
    // Anchored at the start alone, so that a closing "/" or what follows the numbers is ignored.
    // "+48.8582+002.2945+035.0/" gives 48.8582, 2.2945 and an altitude of 35.
    static const QRegularExpression pattern(
        QStringLiteral("^([+-]\\d+(?:\\.\\d+)?)([+-]\\d+(?:\\.\\d+)?)([+-]\\d+(?:\\.\\d+)?)?"));
    auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    GeoLocation location{m.captured(1).toDouble(), m.captured(2).toDouble(), std::nullopt};
    // The numbers are taken as decimal degrees. A text in degrees and minutes, such as
    // "+4851.49+00217.67", gives a latitude of 4851.49 and is refused here.
    if (std::abs(location.latitude) > 90 || std::abs(location.longitude) > 180)
        return std::nullopt;
    if (m.capturedLength(3) > 0)
        location.altitude = m.captured(3).toDouble();
    return location;
}

std::optional<PhotoFileMetadata> PhotoMetadataReader::read(const PhotoFileIdentity& file,
                                                           QString* error) {
    prepareExiv2();
    // The helpers write to this local text, so they need not care that the caller's `error` may be
    // null.
    QString message;
    PhotoFileMetadata m;
    m.file = file;
    bool ok = false;
    // The libraries used below may throw. Here one bad file becomes a failed read with a message,
    // so that the exception does not reach the caller.
    try {
        switch (kindOfFile(file.path)) {
            case Kind::still:
                ok = readStill(file.path, file.path.extension(), m, &message);
                break;
            case Kind::video:
                ok = readVideo(file.path, m, &message);
                break;
            case Kind::none:
                message = QStringLiteral("not a media file");
                break;
        }
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
        ok = false;
    } catch (...) {
        message = QStringLiteral("unknown error");
        ok = false;
    }
    // Either the metadata is complete as far as the file gives it, or nothing is returned. On
    // success the caller's `error` is left as it was.
    if (!ok) {
        if (error)
            *error = message.isEmpty() ? QStringLiteral("unreadable") : message;
        return std::nullopt;
    }
    return m;
}

}  // namespace vorla
