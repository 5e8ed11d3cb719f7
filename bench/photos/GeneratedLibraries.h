#pragma once
// Generated photo libraries for the benchmarks, kept in a work folder between
// runs: small JPEGs with EXIF dates and GPS positions, and large libraries of
// hard links to them (each path is a photo of its own to the library).

#include "platform/media/Exiv2Setup.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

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

// Once: `count` photos in `dir`.
inline void generate(const QString& dir, int count) {
    if (QFile::exists(dir + QStringLiteral("/.complete")))
        return;
    QDir(dir).removeRecursively();
    for (int i = 0; i < count; i += 500)
        QDir().mkpath(QFileInfo(photoPath(dir, i)).absolutePath());
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        pool.emplace_back([&] {
            for (int i; (i = next++) < count;)
                writePhoto(photoPath(dir, i), i);
        });
    for (auto& t : pool)
        t.join();
    QFile(dir + QStringLiteral("/.complete")).open(QIODevice::WriteOnly);
}

// Many files cost little to make as hard links; the library still sees
// each path as a photo of its own.
inline void generateLinked(const QString& dir, const QString& source, int sources, int count) {
    if (QFile::exists(dir + QStringLiteral("/.complete")))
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

}  // namespace vorla::bench
