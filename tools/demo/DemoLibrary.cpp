/*
 * Builds a reproducible photo library from a list of source pictures. The list is parsed into
 * package and path pairs; each readable picture is then cropped, sometimes mirrored and shrunk,
 * saved as JPEG and given Exif dates and perhaps a position. One seeded generator is passed
 * through all these choices, so the order of its draws is part of the result. Everything is
 * written to a ".partial" folder that is renamed to the output at the end, so an error on the way
 * leaves no output folder that looks complete.
 */
#include "DemoLibrary.h"

#include "platform/media/Exiv2Setup.h"

#include <QColorSpace>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTextStream>
#include <QTimeZone>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vorla::demo {

namespace {

// splitmix64: the same numbers on every platform and library (std's
// distributions are not fixed by the standard).
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // The state advances by a fixed step and the mixing works on a copy, so the scrambled
        // result does not feed back into the sequence.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, 1).
    double unit() { return double(next() >> 11) / double(1ull << 53); }
    // n must be positive, since zero would divide by zero. The result lies in 0 to n - 1.
    int below(int n) { return int(next() % std::uint64_t(n)); }

  private:
    std::uint64_t state_;
};

struct Place {
    double latitude;
    double longitude;
};

const Place places[] = {
    {38.7223, -9.1393},   {64.1466, -21.9426}, {35.0116, 135.7681},  {-33.9249, 18.4241},
    {49.2827, -123.1207}, {52.5200, 13.4050},  {-33.8688, 151.2093}, {46.5197, 6.6323},
};

const double aspects[] = {4.0 / 3, 3.0 / 2, 1.0, 3.0 / 4, 16.0 / 9};

QString folderFor(const QString& package) {
    if (package == QLatin1String("mate-backgrounds"))
        return QStringLiteral("Shared Albums/Nature");
    if (package == QLatin1String("plasma-workspace-wallpapers"))
        return QStringLiteral("Wallpapers");
    return QStringLiteral("Samples");
}

// The sign is dropped here because the N/S and E/W references carry it. For 38.7223 the minutes
// are 43.338, the remaining 0.338 gives 20.28 seconds, and the text is "38/1 43/1 2028/100".
std::string rationalTriple(double degrees) {
    degrees = std::abs(degrees);
    int d = int(degrees);
    double minutes = (degrees - d) * 60;
    int m = int(minutes);
    long s = std::lround((minutes - m) * 60 * 100);
    return std::to_string(d) + "/1 " + std::to_string(m) + "/1 " + std::to_string(s) + "/100";
}

bool writeExif(const QString& path, const QDateTime& taken, const Place* place) {
    prepareExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        if (!image.get())
            return false;
        image->readMetadata();
        // Starting from an empty set replaces whatever Exif data the file had instead of merging
        // with it.
        Exiv2::ExifData exif;
        std::string date = taken.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toStdString();
        exif["Exif.Image.DateTime"] = date;
        exif["Exif.Photo.DateTimeOriginal"] = date;
        exif["Exif.Photo.DateTimeDigitized"] = date;
        // The capture times are built in UTC, so this offset makes the written local time name the
        // same instant.
        exif["Exif.Photo.OffsetTimeOriginal"] = "+00:00";
        // The pixels were already turned upright on reading, so any other orientation would rotate
        // them again. The cast selects the 16-bit unsigned type that Exif uses for this tag.
        exif["Exif.Image.Orientation"] = uint16_t(1);
        if (place) {
            exif["Exif.GPSInfo.GPSVersionID"] = "2 2 0 0";
            exif["Exif.GPSInfo.GPSLatitudeRef"] = place->latitude < 0 ? "S" : "N";
            exif["Exif.GPSInfo.GPSLatitude"] = rationalTriple(place->latitude);
            exif["Exif.GPSInfo.GPSLongitudeRef"] = place->longitude < 0 ? "W" : "E";
            exif["Exif.GPSInfo.GPSLongitude"] = rationalTriple(place->longitude);
        }
        image->setExifData(exif);
        image->writeMetadata();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The part of `source` that photo `index` of its source shows: the whole
// picture first, then crops of 35 to 85 % of the shorter side.
QRect cropFor(const QSize& source, int index, Random& random) {
    // This early return draws no random numbers; the later crops take four each.
    if (index == 0)
        return QRect(QPoint(0, 0), source);
    double aspect = aspects[random.below(int(std::size(aspects)))];
    double fraction = 0.35 + 0.5 * random.unit();
    int shorter = std::min(source.width(), source.height());
    int height = std::max(16, int(shorter * fraction));
    int width = std::max(16, int(height * aspect));
    // Clamping comes after the aspect is applied and can change the shape: from a 1000 x 1000
    // source, a height of 800 at 16:9 asks for 1422 and gets 1000.
    width = std::min(width, source.width());
    height = std::min(height, source.height());
    // The + 1 lets the crop touch the far edge and keeps the argument at least 1, so a crop of
    // full width gets x = 0.
    int x = random.below(source.width() - width + 1);
    int y = random.below(source.height() - height + 1);
    return QRect(x, y, width, height);
}

}  // namespace

// A list that cannot be opened gives the same empty result as one without entries.
std::vector<SourcePhoto> readCorpus(const QString& listPath) {
    std::vector<SourcePhoto> sources;
    QFile file(listPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return sources;
    QTextStream in(&file);
    while (!in.atEnd()) {
        QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Splitting at the first space lets the path contain spaces but not the package name. A
        // line without a space is skipped.
        int space = line.indexOf(QLatin1Char(' '));
        if (space <= 0)
            continue;
        sources.push_back({line.left(space), line.mid(space + 1).trimmed()});
    }
    return sources;
}

DemoResult makeDemoLibrary(const std::vector<SourcePhoto>& sources, const QString& output,
                           const DemoOptions& options) {
    DemoResult result;
    QString partial = output + QStringLiteral(".partial");
    // Leftovers of an interrupted run are cleared first, so old photos cannot mix with new ones.
    if (QDir(partial).exists() && !QDir(partial).removeRecursively()) {
        result.error = QStringLiteral("cannot remove %1").arg(partial);
        return result;
    }
    if (QDir(output).exists()) {
        result.error = QStringLiteral("%1 exists already").arg(output);
        return result;
    }
    // With a fixed seed, the same pictures and options repeat the same choices. A source that
    // cannot be read draws nothing, so those after it get different numbers than they would
    // otherwise.
    Random random(0x566f726c61446d6full);
    const QDateTime firstDay(QDate(2016, 3, 1), QTime(0, 0), QTimeZone::utc());
    const int spanDays = 9 * 365;
    // Counts across all sources, which keeps file names unique when several sources share a
    // folder.
    int number = 0;
    for (const SourcePhoto& source : sources) {
        QImageReader reader(source.path);
        reader.setAutoTransform(true);
        QImage picture = reader.read();
        if (picture.isNull()) {
            result.missingSources << source.path;
            continue;
        }
        picture = picture.convertToFormat(QImage::Format_RGB32);
        // The photos are written in plain sRGB without a profile: some of the
        // packaged pictures carry a broken sRGB profile, which every later
        // reader of the crops would warn about.
        if (picture.colorSpace().isValid()) {
            // The conversion must precede the removal of the profile, or the old values would be
            // taken for sRGB and the colours would shift.
            if (picture.colorSpace() != QColorSpace(QColorSpace::SRgb))
                picture.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
            picture.setColorSpace(QColorSpace());
        }
        ++result.sourcesUsed;
        QString folder = partial + QLatin1Char('/') + folderFor(source.package);
        if (!QDir().mkpath(folder)) {
            result.error = QStringLiteral("cannot make %1").arg(folder);
            return result;
        }
        // One session per source: a day, an hour, maybe a place.
        QDateTime session =
            firstDay.addDays(random.below(spanDays)).addSecs(8 * 3600 + random.below(10 * 3600));
        // The choice holds for the whole session: about 40 % of sources get a place, and the
        // photos of the others carry no GPS tags.
        const Place* place =
            random.unit() < 0.4 ? &places[random.below(int(std::size(places)))] : nullptr;
        for (int i = 0; i < options.imagesPerSource; ++i) {
            QRect crop = cropFor(picture.size(), i, random);
            QImage photo = picture.copy(crop);
            if (i % 2 == 1)
                photo = photo.mirrored(true, false);
            // Larger photos shrink until the longer side equals the maximum; smaller ones are not
            // enlarged.
            if (std::max(photo.width(), photo.height()) > options.maximumSide)
                photo = photo.scaled(options.maximumSide, options.maximumSide, Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
            ++number;
            QString path =
                folder + QStringLiteral("/Demo-%1.jpg").arg(number, 4, 10, QLatin1Char('0'));
            if (!photo.save(path, "JPEG", options.jpegQuality)) {
                result.error = QStringLiteral("cannot write %1").arg(path);
                return result;
            }
            // Photo 0 falls 0 to 29 seconds into the session and photo 1 falls 37 to 66, so
            // capture order follows the numbering with at least 8 seconds between neighbours.
            QDateTime taken = session.addSecs(37 * i + random.below(30));
            // Filled just when there is a place, moved by up to 0.01 degrees each way; otherwise a
            // null pointer is passed and this stays unread.
            Place nearby;
            if (place)
                nearby = {place->latitude + (random.unit() - 0.5) * 0.02,
                          place->longitude + (random.unit() - 0.5) * 0.02};
            if (!writeExif(path, taken, place ? &nearby : nullptr)) {
                result.error = QStringLiteral("cannot write the metadata of %1").arg(path);
                return result;
            }
            // The file time is set last because writing the metadata changes the file and would
            // renew it. A failure to open here is tolerated and the photo still counts.
            QFile file(path);
            if (file.open(QIODevice::ReadWrite)) {
                file.setFileTime(taken, QFileDevice::FileModificationTime);
                file.close();
            }
            ++result.photos;
        }
    }
    if (result.photos == 0) {
        QDir(partial).removeRecursively();
        result.error = QStringLiteral("none of the source photographs could be read");
        return result;
    }
    // Errors inside the loop return before this point and leave the partial folder for the next
    // run to remove.
    if (!QDir().rename(partial, output)) {
        result.error = QStringLiteral("cannot rename %1 to %2").arg(partial, output);
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace vorla::demo
