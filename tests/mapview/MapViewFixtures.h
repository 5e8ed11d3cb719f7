#pragma once
// Fixtures of the map view tests: photo files of chosen colours as image
// records with file-backed assets, and small windows of such records.

#include "features/FeatureVector.h"
#include "model/ImageInfo.h"
#include "platform/photos/PHAsset.h"
#include "sorting/Map.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

namespace vorla::test {

// A record of the file at `path`, which claims `width` x `height` pixels.
inline std::shared_ptr<ImageInfo> fileRecord(const QString& path, qint64 width, qint64 height) {
    auto data = std::make_shared<PHAssetData>();
    data->localIdentifier = QFileInfo(path).fileName() + "/L0/001";
    data->mediaType = PHAssetMediaType::image;
    data->filePath = path;
    data->pixelWidth = width;
    data->pixelHeight = height;
    return std::make_shared<ImageInfo>(PHAsset(data), std::nullopt, std::nullopt);
}

// A JPEG of one colour in `dir` and its record; its mean colour in the
// feature vector.
inline std::shared_ptr<ImageInfo> photoRecord(const QTemporaryDir& dir, const QString& name,
                                              QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    image.save(path, "JPEG", 95);
    auto record = fileRecord(path, size.width(), size.height());
    std::vector<float> features(featureVectorLength, 0.0f);
    features[meanColorFeatureIndex] = static_cast<float>(colour.redF());
    features[meanColorFeatureIndex + 1] = static_cast<float>(colour.greenF());
    features[meanColorFeatureIndex + 2] = static_cast<float>(colour.blueF());
    record->setFeatures(std::move(features));
    record->setFeatureVectorValid(true);
    return record;
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A distinct colour for each cell of a grid.
inline QColor cellColour(long long x, long long y) {
    return QColor::fromHsv(static_cast<int>((x * 47 + y * 101) % 360), 200,
                           static_cast<int>(120 + (x * 13 + y * 29) % 120));
}

}  // namespace vorla::test
