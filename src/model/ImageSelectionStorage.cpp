/*
 * Converts the selection state to keyed-archive values and back. Writing turns each record hash
 * into a list of key and object pairs; reading hands such a list to ArchivedRecords::decode with
 * the expected key and record types. The two directions meet only in the key strings and value
 * kinds, so a field added to one needs its counterpart in the other.
 */
#include "model/ImageSelectionStorage.h"

#include "model/ArchivedRecords.h"
#include "platform/archive/KeyedArchiver.h"

namespace vorla {

namespace {

// Overloaded on the hash's key type, so that encodeDictionary serves text and integer keys with
// one body.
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
    // QHash has no fixed iteration order, so equal contents may be written in a different order.
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        dictionary.emplace_back(keyValue(it.key()), ArchiveValue::object(it.value()));
    }
    return ArchiveValue::dictionary(std::move(dictionary));
}

// An entry that does not decode costs only itself; its dictionary keeps the
// rest of the user's albums and years.
template <class Key, class Record>
QHash<Key, std::shared_ptr<Record>> decodeDictionary(const ArchiveValue& value,
                                                     const KeyedDecoder& coder) {
    const ArchiveDictionary* dictionary = value.toDictionary();
    // A value that is not a dictionary gives an empty hash, and the other fields still load.
    if (!dictionary)
        return {};
    long long skipped = 0;
    auto records = ArchivedRecords::decode<Key, Record>(
        *dictionary, coder,
        [](const ArchiveValue& entry) { return entry.template objectAs<Record>(); }, skipped);
    return records.value_or(QHash<Key, std::shared_ptr<Record>>());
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
    // The budget is charged before the object is made; a refusal gives no storage at all, not a
    // partly filled one.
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
    // Held in a named variable so that it outlives the pointer taken from it below; a value that
    // is not text leaves the member empty.
    const ArchiveValue center = coder.decodeObject("localIdentifierShownInMapCenter");
    if (const QString* id = center.toString()) {
        storage->localIdentifierShownInMapCenter = *id;
    }
    return storage;
}

}  // namespace vorla
