/*
 * Builds the records the filter tests work on straight from plain values. An AlbumSpec describes
 * one album; makeAlbum turns it into photo data wrapped in a CollectionInfo, and addAlbum files
 * that record under the spec's id. makeYear and makeSearch construct their records directly and
 * set the tick afterwards. titlesOf reads a finished list back as plain strings for comparison.
 */
#pragma once
// Records for the filter's lists and change detection, made without a photo
// library: albums of any kind with a title and a key photo's dates.

#include "filter/FilterLists.h"
#include "model/CollectionInfo.h"
#include "model/SmartCollectionInfo.h"
#include "model/YearInfo.h"

#include <QDateTime>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace vorla::test {

// Noon in UTC falls on the same calendar day in time zones from twelve hours behind to just under
// twelve ahead, so a month shown from it hardly depends on the machine.
inline QDateTime day(int year, int month, int dayOfMonth) {
    return QDateTime(QDate(year, month, dayOfMonth), QTime(12, 0), QTimeZone(Qt::UTC));
}

struct AlbumSpec {
    // Two to four values in braces are enough to make a spec. The remaining fields, enabled and
    // keyPhotoWithoutDate, are set on the finished object.
    AlbumSpec(QString id_, std::optional<QString> title_,
              PHAssetCollectionSubtype subtype_ = PHAssetCollectionSubtype::albumRegular,
              std::optional<QDateTime> keyDate_ = std::nullopt)
        : id(std::move(id_)),
          title(std::move(title_)),
          subtype(subtype_),
          keyDate(std::move(keyDate_)) {}

    QString id;
    std::optional<QString> title;
    PHAssetCollectionSubtype subtype = PHAssetCollectionSubtype::albumRegular;
    // A key photo with this creation date (none: no key photo; a key photo
    // without a date when keyPhotoWithoutDate is set).
    std::optional<QDateTime> keyDate;
    bool keyPhotoWithoutDate = false;
    bool enabled = true;
};

inline std::shared_ptr<CollectionInfo> makeAlbum(const AlbumSpec& spec) {
    auto data = std::make_shared<PHAssetCollectionData>();
    data->localIdentifier = spec.id;
    data->assetCollectionSubtype = spec.subtype;
    // PhotoKit numbers its smart album subtypes from 200, so the type follows from the subtype:
    // albumRegular is 2 and gives album, smartAlbumUserLibrary is 209 and gives smartAlbum.
    data->assetCollectionType = qint64(spec.subtype) >= 200 ? PHAssetCollectionType::smartAlbum
                                                            : PHAssetCollectionType::album;
    data->localizedTitle = spec.title;
    std::optional<PHAsset> key;
    if (spec.keyDate || spec.keyPhotoWithoutDate) {
        auto asset = std::make_shared<PHAssetData>();
        asset->localIdentifier = spec.id + QStringLiteral("/key");
        asset->creationDate = spec.keyDate;
        asset->modificationDate = spec.keyDate;
        key = PHAsset(asset);
    }
    auto record = std::make_shared<CollectionInfo>(PHAssetCollection(data), spec.enabled,
                                                   spec.title, key, std::nullopt);
    if (spec.keyDate)
        record->setKeyAssetModificationDate(spec.keyDate);
    record->updateTitleDate();
    return record;
}

inline std::shared_ptr<YearInfo> makeYear(long long year, bool enabled = true) {
    auto record = std::make_shared<YearInfo>(year);
    record->setEnabled(enabled);
    return record;
}

inline std::shared_ptr<SmartCollectionInfo> makeSearch(SmartCollectionType type, long long count,
                                                       bool enabled = true) {
    auto record = std::make_shared<SmartCollectionInfo>(type, count);
    record->setEnabled(enabled);
    return record;
}

inline void addAlbum(FilterRecords& records, const AlbumSpec& spec) {
    records.collectionInfos.insert(spec.id, makeAlbum(spec));
}

inline QStringList titlesOf(const CollectionInfoList& list) {
    QStringList titles;
    for (const auto& record : list)
        titles << record->asset().localizedTitle().value_or(QStringLiteral("<none>"));
    return titles;
}

}  // namespace vorla::test
