#include "model/ImageInfoStorage.h"

#include "features/FeatureVector.h"
#include "model/ArchivedRecords.h"
#include "model/MapArchive.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/system/DebugLog.h"

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace vorla {

ImageInfoStorage::Contents ImageInfoStorage::contents() const {
    std::lock_guard lock(contentMutex_);
    return contents_;
}

void ImageInfoStorage::setContents(ImageInfoDictionary infos, std::shared_ptr<Map> map) {
    std::lock_guard lock(contentMutex_);
    contents_.imageInfos = std::move(infos);
    contents_.sortedMap = std::move(map);
}

void ImageInfoStorage::updateContents(const std::function<void(Contents&)>& change) {
    std::lock_guard lock(contentMutex_);
    change(contents_);
}

ImageInfoDictionary ImageInfoStorage::imageInfos() const {
    std::lock_guard lock(contentMutex_);
    return contents_.imageInfos;
}

void ImageInfoStorage::setImageInfos(ImageInfoDictionary infos) {
    std::lock_guard lock(contentMutex_);
    contents_.imageInfos = std::move(infos);
}

std::shared_ptr<Map> ImageInfoStorage::sortedMap() const {
    std::lock_guard lock(contentMutex_);
    return contents_.sortedMap;
}

void ImageInfoStorage::setSortedMap(std::shared_ptr<Map> map) {
    std::lock_guard lock(contentMutex_);
    contents_.sortedMap = std::move(map);
}

void ImageInfoStorage::encode(KeyedEncoder& coder) const {
    // Both from one moment: a map cell that is missing from the dictionary
    // would come back at the next start as a record of its own.
    const auto [infos, map] = contents();
    ArchiveDictionary dictionary;
    dictionary.reserve(static_cast<std::size_t>(infos.size()));
    for (auto it = infos.cbegin(); it != infos.cend(); ++it) {
        dictionary.emplace_back(ArchiveValue::string(it.key()), ArchiveValue::object(it.value()));
    }
    coder.encodeObject("imageInfos", ArchiveValue::dictionary(std::move(dictionary)));
    coder.encodeObject("sortedMap", map ? ArchiveValue::object(std::make_shared<MapArchive>(map))
                                        : ArchiveValue::null());
}

namespace {

bool isEmptyFiller(ImageInfo& cell) {
    return !cell.creationDate() && !cell.modificationDate() && cell.features().empty();
}

// Whether every cell is a record of `infos` (the same object), a filler copy
// of one of them, or an empty filler. A map that holds anything else was
// saved beside another dictionary than its own, or lost entries of it; kept,
// it would put records on the map that the dictionary does not know.
bool cellsAreRecordsOf(const Map& map, const ImageInfoDictionary& infos) {
    std::vector<const MapPlace*> records;
    records.reserve(static_cast<std::size_t>(infos.size()));
    for (const auto& info : infos)
        records.push_back(info.get());
    std::sort(records.begin(), records.end());
    for (const Map::Row& row : map.places) {
        for (const std::shared_ptr<MapPlace>& place : row) {
            if (std::binary_search(records.begin(), records.end(), place.get()))
                continue;
            auto* cell = ImageInfo::fromPlace(place.get());
            if (!cell)
                return false;
            if (const std::optional<QString> source = cell->isCloneOfLocalIdentifier()) {
                if (!infos.contains(*source))
                    return false;
            } else if (!isEmptyFiller(*cell)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

std::shared_ptr<KeyedCodable> ImageInfoStorage::decode(const KeyedDecoder& coder) {
    if (!coder.spend(sizeof(ImageInfoStorage)))
        return nullptr;
    auto storage = std::make_shared<ImageInfoStorage>();
    DecodingDamage& damage = storage->damage_;

    ArchivedRecords::TextKeyedRecords<ImageInfo> records;
    const bool paid = records.read(
        coder, "imageInfos",
        [&damage](const ArchiveValue& value) {
            auto info = value.objectOfFinalClass<ImageInfo>();
            // Read in place: nothing else holds the record yet. A part of a
            // vector is no vector: marked for computing again, it is not
            // saved as it came.
            const std::size_t length = info ? info->features().size() : 0;
            if (length != 0 && length != std::size_t(featureVectorLength)) {
                ++damage.brokenVectors;
                info->setFeatureVectorValid(false);
            }
            return info;
        },
        damage.skippedRecords);
    if (!paid)
        return nullptr;
    if (!coder.containsValue("imageInfos"))
        damage.dictionaryKeyLost = true;
    else if (!records.isDictionary())
        damage.dictionaryLost = true;

    std::shared_ptr<Map> map;
    bool mapArchived = false;
    const ArchiveValue mapValue = coder.decodeObject("sortedMap");
    if (const auto archived = mapValue.objectAs<MapArchive>()) {
        map = archived->map();
        mapArchived = true;
    } else if (!coder.containsValue("sortedMap")) {
        damage.mapKeyLost = true;
    } else if (!mapValue.isNull()) {
        damage.mapDropped = true;
    }

    // The keys are the library's asset identifiers, which its catalog reads
    // on the library's thread meanwhile; taken from there, each shares the
    // catalog's text, instead of a second copy of every identifier staying
    // for as long as the records do. The pass that follows the decoding
    // waits for the catalog anyway; a catalog that is not read by the time
    // this waits for leaves every key a text of its own, as one the
    // library does not know is.
    QElapsedTimer timer;
    timer.start();
    const PHPhotoLibrary::AssetIdentifiers identifiers =
        PHPhotoLibrary::assetIdentifiers(catalogWaitMs);
    const qint64 waited = timer.restart();
    qsizetype shared = 0;
    ImageInfoDictionary infos = std::move(records).finish([&](const QString& key) {
        const QString* known = identifiers.find(key);
        shared += known ? 1 : 0;
        return known;
    });
    debugLog(QStringLiteral("images.archive: %1 records, %2 keys the catalog's identifiers; "
                            "%3 ms waited for the catalog, keys made in %4 ms")
                 .arg(infos.size())
                 .arg(shared)
                 .arg(waited)
                 .arg(timer.elapsed()));

    if (mapArchived && (!map || map->places.empty() || !cellsAreRecordsOf(*map, infos))) {
        damage.mapDropped = true;
        map.reset();
    }
    storage->setContents(std::move(infos), std::move(map));
    return storage;
}

QSet<QString> ImageInfoStorage::localFavoriteIdentifiers() const {
    QSet<QString> favorites;
    const ImageInfoDictionary infos = imageInfos();
    for (auto it = infos.cbegin(); it != infos.cend(); ++it) {
        if (it.value()->isLocalFavorite())
            favorites.insert(it.key());
    }
    return favorites;
}

}  // namespace vorla
