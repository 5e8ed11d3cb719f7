#include "model/ImageInfoStorage.h"

#include "model/MapArchive.h"
#include "platform/archive/KeyedArchiver.h"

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

// A QHash entry: key, value and the span's bookkeeping.
constexpr std::uint64_t hashEntryBytes = sizeof(QString) + sizeof(std::shared_ptr<ImageInfo>) + 8;

// Every storage object of the file builds its own dictionary, also from one
// that many of them share; so its entries are paid for first.
std::optional<ImageInfoDictionary> decodeImageInfos(const ArchiveValue& value,
                                                    const KeyedDecoder& coder) {
    const ArchiveDictionary* dictionary = value.toDictionary();
    if (!dictionary)
        return std::nullopt;
    if (!coder.spend(dictionary->size() * hashEntryBytes))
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
    if (!coder.spend(sizeof(ImageInfoStorage)))
        return nullptr;
    auto storage = std::make_shared<ImageInfoStorage>();
    auto infos = decodeImageInfos(coder.decodeObject("imageInfos"), coder);
    const auto map = coder.decodeObject("sortedMap").objectAs<MapArchive>();
    storage->setContents(infos ? std::move(*infos) : ImageInfoDictionary(),
                         map ? map->map() : nullptr);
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
