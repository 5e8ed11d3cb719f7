#include "model/ImageInfoStorage.h"

#include "model/MapArchive.h"
#include "platform/archive/KeyedArchiver.h"

namespace vorla {

void ImageInfoStorage::encode(KeyedEncoder& coder) const {
    const ImageInfoDictionary infos = imageInfos();
    const std::shared_ptr<Map> map = sortedMap();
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

std::optional<ImageInfoDictionary> decodeImageInfos(const ArchiveValue& value) {
    const ArchiveDictionary* dictionary = value.toDictionary();
    if (!dictionary)
        return std::nullopt;
    ImageInfoDictionary infos;
    infos.reserve(static_cast<qsizetype>(dictionary->size()));
    for (const auto& [key, record] : *dictionary) {
        const QString* id = key.toString();
        auto info = record.objectAs<ImageInfo>();
        if (!id || !info)
            return std::nullopt;
        infos.insert(*id, std::move(info));
    }
    return infos;
}

}  // namespace

std::shared_ptr<KeyedCodable> ImageInfoStorage::decode(const KeyedDecoder& coder) {
    auto storage = std::make_shared<ImageInfoStorage>();
    if (auto infos = decodeImageInfos(coder.decodeObject("imageInfos"))) {
        storage->setImageInfos(std::move(*infos));
    }
    if (auto map = coder.decodeObject("sortedMap").objectAs<MapArchive>()) {
        storage->setSortedMap(map->map());
    }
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
