#pragma once
// Generated photo libraries for the benchmarks, kept in a work folder between
// runs: small JPEGs with EXIF dates and GPS positions, photographs of a
// camera's size cut from the corpus photographs, and large libraries of hard
// links to either (each path is a photo of its own to the library).

#include "platform/media/Exiv2Setup.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

#include <unistd.h>
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace vorla::bench {

inline bool writePhoto(const QString& path, int i) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 37 % 360, 200, 50 + i * 13 % 200));
    if (!image.save(path, "JPEG", 85))
        return false;
    prepareExiv2();
    try {
        auto file = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        file->readMetadata();
        Exiv2::ExifData& exif = file->exifData();
        const QDateTime date =
            QDateTime(QDate(2000, 1, 1), QTime(12, 0), Qt::UTC).addSecs(qint64(i) * 7919);
        exif["Exif.Photo.DateTimeOriginal"] =
            date.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toStdString();
        exif["Exif.Photo.OffsetTimeOriginal"] = "+00:00";
        exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
        exif["Exif.GPSInfo.GPSLatitude"] =
            std::to_string(i % 80) + "/1 " + std::to_string(i % 60) + "/1 0/1";
        exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
        exif["Exif.GPSInfo.GPSLongitude"] = std::to_string(i % 170) + "/1 30/1 0/1";
        file->writeMetadata();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

inline QString photoPath(const QString& dir, int i) {
    return QStringLiteral("%1/%2/IMG_%3.jpg")
        .arg(dir)
        .arg(i / 500, 3, 10, QLatin1Char('0'))
        .arg(i, 6, 10, QLatin1Char('0'));
}

// `count` files in a fresh `dir`, named as photoPath names them, each written
// by write(path, i) on as many threads as there are cores; then the folder is
// marked complete.
template <class Write>
inline void writeInParallel(const QString& dir, int count, const Write& write) {
    QDir(dir).removeRecursively();
    for (int i = 0; i < count; i += 500)
        QDir().mkpath(QFileInfo(photoPath(dir, i)).absolutePath());
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        pool.emplace_back([&] {
            for (int i; (i = next++) < count;)
                write(photoPath(dir, i), i);
        });
    for (auto& t : pool)
        t.join();
    QFile(dir + QStringLiteral("/.complete")).open(QIODevice::WriteOnly);
}

// Once: `count` photos in `dir`.
inline void generate(const QString& dir, int count) {
    if (QFile::exists(dir + QStringLiteral("/.complete")))
        return;
    writeInParallel(dir, count, [](const QString& path, int i) { writePhoto(path, i); });
}

// Many files cost little to make as hard links; the library still sees
// each path as a photo of its own. A folder made earlier for fewer photos is
// made again.
inline void generateLinked(const QString& dir, const QString& source, int sources, int count) {
    if (QFile::exists(dir + QStringLiteral("/.complete")) &&
        (count == 0 || QFile::exists(photoPath(dir, count - 1))))
        return;
    QDir(dir).removeRecursively();
    for (int i = 0; i < count; i += 500)
        QDir().mkpath(QFileInfo(photoPath(dir, i)).absolutePath());
    for (int i = 0; i < count; ++i) {
        const QByteArray from = QFile::encodeName(photoPath(source, i % sources));
        const QByteArray to = QFile::encodeName(photoPath(dir, i));
        if (::link(from.constData(), to.constData()) != 0)
            QFile::copy(photoPath(source, i % sources), photoPath(dir, i));
    }
    QFile(dir + QStringLiteral("/.complete")).open(QIODevice::WriteOnly);
}

// The photographs of the principal-component corpus (the list
// tools/pca/corpus.txt, `corpusList`) that are installed.
inline QStringList corpusPhotos(const QString& corpusList) {
    QStringList photos;
    QFile list(corpusList);
    if (!list.open(QIODevice::ReadOnly))
        return photos;
    while (!list.atEnd()) {
        const QString line = QString::fromUtf8(list.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QString path = line.section(' ', 1);
        if (QFile::exists(path))
            photos.push_back(path);
    }
    return photos;
}

// Once: `count` photographs of 4000 x 3000 pixels in `dir` (named as
// photoPath names them), varied 4:3 crops of the corpus photographs, every
// second one mirrored. False when no corpus photograph is installed
// (scripts/deps-tools.txt).
inline bool generateCameraPhotos(const QString& dir, int count, const QStringList& corpus) {
    if (QFile::exists(dir + QStringLiteral("/.complete")))
        return true;
    if (corpus.isEmpty())
        return false;
    writeInParallel(dir, count, [&](const QString& path, int i) {
        const QImage source(corpus[i % corpus.size()]);
        if (source.isNull())
            return;
        // A 4:3 crop of 60 to 100 % of the shorter fitting size, the same
        // crops on every machine.
        const double fraction = 0.6 + 0.4 * double((i * 7919) % 1000) / 1000.0;
        const int w = int(std::min<double>(source.width(), source.height() * 4.0 / 3.0) * fraction);
        const int h = w * 3 / 4;
        const int x = (i * 104729) % std::max(1, source.width() - w + 1);
        const int y = (i * 1299709) % std::max(1, source.height() - h + 1);
        QImage photo = source.copy(x, y, w, h)
                           .scaled(4000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (i % 2)
            photo = photo.mirrored(true, false);
        photo.save(path, "JPEG", 90);
    });
    return true;
}

}  // namespace vorla::bench
