#include "model/ImageSelectionStorage.h"

#include "platform/archive/KeyedArchiver.h"

namespace vorla {

namespace {

ArchiveValue keyValue(const QString& key) {
    return ArchiveValue::string(key);
}
ArchiveValue keyValue(long long key) {
    return ArchiveValue::integer(key);
}

template <class Key, class Record>
ArchiveValue encodeDictionary(const QHash<Key, std::shared_ptr<Record>>& records) {
    ArchiveDictionary dictionary;
    dictionary.reserve(static_cast<std::size_t>(records.size()));
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        dictionary.emplace_back(keyValue(it.key()), ArchiveValue::object(it.value()));
    }
    return ArchiveValue::dictionary(std::move(dictionary));
}

const QString* keyOf(const ArchiveValue& value, const QString*) {
    return value.toString();
}
const long long* keyOf(const ArchiveValue& value, const long long*) {
    return value.toInteger();
}

// Every selection object of the file builds its own dictionaries, also from
// ones that many of them share; so their entries are paid for first.
template <class Key, class Record>
QHash<Key, std::shared_ptr<Record>> decodeDictionary(const ArchiveValue& value,
                                                     const KeyedDecoder& coder) {
    QHash<Key, std::shared_ptr<Record>> records;
    const ArchiveDictionary* dictionary = value.toDictionary();
    if (!dictionary)
        return records;
    if (!coder.spend(dictionary->size() * (sizeof(Key) + sizeof(std::shared_ptr<Record>) + 8)))
        return records;
    for (const auto& [k, v] : *dictionary) {
        const Key* key = keyOf(k, static_cast<const Key*>(nullptr));
        auto record = v.template objectAs<Record>();
        if (!key || !record)
            return {};
        records.insert(*key, std::move(record));
    }
    return records;
}

}  // namespace

void ImageSelectionStorage::encode(KeyedEncoder& coder) const {
    coder.encodeObject("collectionInfos", encodeDictionary(collectionInfos));
    coder.encodeObject("smartCollectionInfos", encodeDictionary(smartCollectionInfos));
    coder.encodeObject("yearInfos", encodeDictionary(yearInfos));
    coder.encodeInteger("selectedCollectionTypeRawValue", selectedCollectionTypeRawValue);
    coder.encodeObject("localIdentifierShownInMapCenter",
                       ArchiveValue::string(localIdentifierShownInMapCenter));
}

std::shared_ptr<KeyedCodable> ImageSelectionStorage::decode(const KeyedDecoder& coder) {
    if (!coder.spend(sizeof(ImageSelectionStorage)))
        return nullptr;
    auto storage = std::make_shared<ImageSelectionStorage>();
    storage->collectionInfos =
        decodeDictionary<QString, CollectionInfo>(coder.decodeObject("collectionInfos"), coder);
    storage->smartCollectionInfos = decodeDictionary<long long, SmartCollectionInfo>(
        coder.decodeObject("smartCollectionInfos"), coder);
    storage->yearInfos =
        decodeDictionary<long long, YearInfo>(coder.decodeObject("yearInfos"), coder);
    storage->selectedCollectionTypeRawValue = coder.decodeInteger("selectedCollectionTypeRawValue");
    const ArchiveValue center = coder.decodeObject("localIdentifierShownInMapCenter");
    if (const QString* id = center.toString()) {
        storage->localIdentifierShownInMapCenter = *id;
    }
    return storage;
}

}  // namespace vorla
