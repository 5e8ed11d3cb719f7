#pragma once
// Small fixtures of the grid's tests: assets made in memory, with chosen
// identifiers, kinds, dates and places.

#include "platform/photos/PHAsset.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace vorla::gridtest {

inline PHAsset makeAsset(const QString& id, std::optional<QDateTime> created = std::nullopt,
                         PHAssetMediaType type = PHAssetMediaType::image,
                         std::optional<GeoLocation> location = std::nullopt,
                         quint32 sourceType = PHAssetSourceType::userLibrary) {
    auto data = std::make_shared<PHAssetData>();
    data->localIdentifier = id;
    data->mediaType = type;
    data->creationDate = std::move(created);
    data->location = location;
    data->sourceType = sourceType;
    return PHAsset(std::move(data));
}

inline QDateTime day(int d) {
    return QDateTime(QDate(2020, 1, 1).addDays(d), QTime(12, 0), Qt::UTC);
}

}  // namespace vorla::gridtest
