/*
 * Turns a search-result collection into archive entries and back, and builds its title. Decoding
 * hands the stored identifiers to setPhotos, which derives the lookup set from the list, so the
 * set itself is not archived. Neither is tempCount: a collection titled "Similar Images 3" comes
 * back with a count of 1 and the title "Similar Images".
 */
#include "model/SmartCollectionInfo.h"

#include "platform/archive/KeyedArchiver.h"

#include <QCoreApplication>

namespace vorla {

std::optional<SmartCollectionType> smartCollectionType(long long rawValue) {
    switch (rawValue) {
        case 0:
            return SmartCollectionType::lastSimilaritySearchResult;
        case 1:
            return SmartCollectionType::tempSimilaritySearch;
        default:
            return std::nullopt;
    }
}

bool SmartCollectionInfo::containsPhoto(const QString& localIdentifier) const {
    return photos_.read([&](const Photos& p) { return p.set.contains(localIdentifier); });
}

void SmartCollectionInfo::setPhotos(QStringList photos) {
    // The set must be built before the list is moved from. A repeated identifier stays twice in
    // the list but once in the set, so their sizes can differ.
    QSet<QString> set(photos.cbegin(), photos.cend());
    photos_.set(Photos{std::move(photos), std::move(set)});
}

QString SmartCollectionInfo::title() const {
    if (type_ == SmartCollectionType::lastSimilaritySearchResult) {
        return QCoreApplication::translate("Main", "Recently Searched");
    }
    const QString title = QCoreApplication::translate("Main", "Similar Images");
    const long long count = tempCount();
    return count >= 2 ? title + QLatin1Char(' ') + QString::number(count) : title;
}

void SmartCollectionInfo::encode(KeyedEncoder& coder) const {
    coder.encodeInteger("type", static_cast<long long>(type_));
    coder.encodeBool("isEnabled", isEnabled());
    const QStringList list = photos();
    ArchiveArray items;
    items.reserve(static_cast<std::size_t>(list.size()));
    for (const QString& id : list)
        items.push_back(ArchiveValue::string(id));
    coder.encodeObject("photos", ArchiveValue::array(std::move(items)));
    coder.encodeObject("keyAssetLocalizedIdentifier",
                       ArchiveValue::string(keyAssetLocalizedIdentifier()));
}

std::shared_ptr<KeyedCodable> SmartCollectionInfo::decode(const KeyedDecoder& coder) {
    // The cost is charged before the record is made; when the decoder refuses it, the result is
    // null.
    if (!coder.spend(sizeof(SmartCollectionInfo)))
        return nullptr;
    const ArchiveValue storedType = coder.decodeObject("type");
    // A missing or non-integer type counts as 0, and below everything but 1 becomes
    // lastSimilaritySearchResult: a stored 7 still gives a record, where smartCollectionType(7)
    // gives none.
    const long long raw = storedType.toInteger() ? *storedType.toInteger() : 0;
    auto info = std::make_shared<SmartCollectionInfo>(
        raw == 1 ? SmartCollectionType::tempSimilaritySearch
                 : SmartCollectionType::lastSimilaritySearchResult,
        1);
    const ArchiveValue enabled = coder.decodeObject("isEnabled");
    // A value that does not read as a Boolean object is asked for again through decodeBool.
    info->setEnabled(enabled.toBool() ? *enabled.toBool() : coder.decodeBool("isEnabled"));
    QStringList photos;
    const ArchiveValue storedPhotos = coder.decodeObject("photos");
    if (const ArchiveArray* items = storedPhotos.toArray()) {
        // The list and the set are this record's own, also when the file
        // shares one photo array among many records: each copy is paid for
        // (a list entry, a set entry with its node).
        if (!coder.spend(items->size() * (2 * sizeof(QString) + sizeof(void*))))
            return nullptr;
        photos.reserve(static_cast<qsizetype>(items->size()));
        for (const ArchiveValue& item : *items) {
            // One item that is not a string discards the whole list: "a", "b" and then a number
            // give no photos, yet the record is still returned.
            if (!item.toString()) {
                photos.clear();
                break;
            }
            photos.push_back(*item.toString());
        }
    }
    info->setPhotos(std::move(photos));
    const ArchiveValue key = coder.decodeObject("keyAssetLocalizedIdentifier");
    if (const QString* keyId = key.toString()) {
        info->setKeyAssetLocalizedIdentifier(*keyId);
    }
    return info;
}

}  // namespace vorla
