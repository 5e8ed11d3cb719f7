#pragma once
// "images.archive" files as the program writes them (a library of 201 records
// with a 15 x 15 sorted map and its filler copies, or a smaller one for the
// fuzzer, which reads no more than 64 KB of an input), each with one part
// damaged the way a flipped byte damages it: what decodes must load, and the
// damage must be noticed. The delegate's tests load them; the fuzz corpus
// holds copies (tests/model/fuzz/corpus, written by
// model_startup_corpus_tests).

#include "ModelFixtures.h"

#include "features/FeatureVector.h"
#include "model/ImageInfoStorage.h"
#include "model/MapArchive.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace vorla::test::damaged {

inline constexpr int libraryRecords = 201;

inline QString recordId(int i) {
    return QStringLiteral("I%1/L0/001").arg(i, 3, 10, QLatin1Char('0'));
}

// The records of one library, in identifier order, with whole vectors.
inline std::vector<std::shared_ptr<ImageInfo>> libraryRecordsOf(int count, int generation = 0) {
    std::vector<std::shared_ptr<ImageInfo>> records;
    for (int i = 0; i < count; ++i) {
        auto info = std::make_shared<ImageInfo>(makeAsset(recordId(i), false),
                                                utc("2019-05-12T10:11:12.345"), std::nullopt);
        info->calculateYear();
        std::vector<float> features(featureVectorLength);
        for (int k = 0; k < featureVectorLength; ++k)
            features[k] = static_cast<float>((k + generation) * (i + 1) % 97) * 0.5f;
        info->setFeatures(std::move(features));
        info->setFeatureVectorValid(true);
        records.push_back(std::move(info));
    }
    return records;
}

// The side of the square map of `records` records.
inline int mapSideOf(std::size_t records) {
    int side = 1;
    while (static_cast<std::size_t>(side * side) < records)
        ++side;
    return side;
}

// The map of those records: each once, then filler copies of the first.
inline std::shared_ptr<Map> mapOf(const std::vector<std::shared_ptr<ImageInfo>>& records) {
    const int mapSide = mapSideOf(records.size());
    auto map = std::make_shared<Map>();
    map->places.resize(mapSide);
    for (int cell = 0; cell < mapSide * mapSide; ++cell) {
        const auto& source = records[static_cast<std::size_t>(cell) % records.size()];
        map->places[static_cast<std::size_t>(cell / mapSide)].push_back(
            cell < static_cast<int>(records.size()) ? std::shared_ptr<MapPlace>(source)
                                                    : source->clone());
    }
    return map;
}

enum class Damage {
    none,
    unknownClass,         // one record's object is of a class the reader does not know
    integerKey,           // one key of the dictionary is an integer
    cellsOfOtherRecords,  // the map's cells are records the dictionary does not hold
    truncatedVector,      // one record's vector lost its end
    dictionaryOfOtherType,
    dictionaryKey,  // a flipped byte in the key "imageInfos"
    mapKey,         // a flipped byte in the key "sortedMap"
};

struct DamagedArchive {
    QByteArray bytes;
    // What must load: the identifiers of the records, and whether the map.
    std::vector<QString> goodIds;
    bool mapKept = false;
};

// Record `damagedIndex` (or its entry, or the map) is the damaged part.
inline constexpr int damagedIndex = 17;

inline DamagedArchive damagedArchive(Damage damage, int count = libraryRecords) {
    auto records = libraryRecordsOf(count);
    std::shared_ptr<Map> map = mapOf(records);
    const int mapSide = mapSideOf(records.size());
    DamagedArchive result;
    result.mapKept = damage == Damage::none || damage == Damage::truncatedVector;

    ArchiveDictionary dictionary;
    for (int i = 0; i < count; ++i) {
        const auto& record = records[static_cast<std::size_t>(i)];
        ArchiveValue key = ArchiveValue::string(recordId(i));
        ArchiveValue value = ArchiveValue::object(record);
        if (i == damagedIndex) {
            switch (damage) {
                case Damage::unknownClass:
                    // The same object in the map, where it makes the grid
                    // unusable too.
                    value = raw(
                        QStringLiteral("Vorla.ImageInfo2"),
                        {{"isClone", ArchiveValue::null()}, {"year", ArchiveValue::integer(2019)}});
                    map->places[damagedIndex / mapSide][damagedIndex % mapSide] = nullptr;
                    break;
                case Damage::integerKey:
                    key = ArchiveValue::integer(damagedIndex);
                    break;
                case Damage::truncatedVector: {
                    std::vector<float> part = record->featuresSnapshot();
                    part.resize(30);
                    record->setFeatures(std::move(part));
                    break;
                }
                default:
                    break;
            }
        }
        const bool lost =
            i == damagedIndex && (damage == Damage::unknownClass || damage == Damage::integerKey);
        if (!lost && damage != Damage::dictionaryOfOtherType && damage != Damage::dictionaryKey)
            result.goodIds.push_back(recordId(i));
        dictionary.emplace_back(std::move(key), std::move(value));
    }
    if (damage == Damage::cellsOfOtherRecords)
        map = mapOf(libraryRecordsOf(count, 1));

    ArchiveValue places;
    if (damage == Damage::unknownClass) {
        // The grid as the archiver writes it, with the unknown object in its
        // cell.
        ArchiveArray rows;
        for (const Map::Row& row : map->places) {
            ArchiveArray cells;
            for (const auto& cell : row) {
                cells.push_back(
                    cell ? ArchiveValue::object(std::dynamic_pointer_cast<ImageInfo>(cell))
                         : dictionary[damagedIndex].second);
            }
            rows.push_back(ArchiveValue::array(std::move(cells)));
        }
        places = raw(MapArchive::className, {{"places", ArchiveValue::array(std::move(rows))}});
    } else {
        places = ArchiveValue::object(std::make_shared<MapArchive>(map));
    }
    const ArchiveValue infos = damage == Damage::dictionaryOfOtherType
                                   ? ArchiveValue::array({dictionary.front().second})
                                   : ArchiveValue::dictionary(std::move(dictionary));
    result.bytes = KeyedArchiver::archivedData(
        raw(ImageInfoStorage::className, {{"imageInfos", infos}, {"sortedMap", places}}));
    if (damage == Damage::dictionaryKey || damage == Damage::mapKey) {
        // The archive holds each key's text once, as its bytes.
        const QByteArray key = damage == Damage::mapKey ? "sortedMap" : "imageInfos";
        const qsizetype at = result.bytes.indexOf(key);
        if (at >= 0)
            result.bytes[at + key.size() - 1] ^= 1;
    }
    return result;
}

}  // namespace vorla::test::damaged
