/*
 * Builds, archives and restores the record of one album, and derives a date from its title. Only
 * the flag and the title pass through the archive, so a decoded record has a placeholder
 * collection and no key photo until setters fill them in.
 */
#include "model/CollectionInfo.h"

#include "platform/archive/KeyedArchiver.h"

namespace vorla {

CollectionInfo::CollectionInfo(PHAssetCollection asset, bool isEnabled,
                               std::optional<QString> title, std::optional<PHAsset> keyAsset,
                               std::optional<PHFetchResult<PHAsset>> keyAssetFetchResult)
    : isEnabled_(isEnabled),
      title_(std::move(title)),
      asset_(std::move(asset)),
      keyAsset_(std::move(keyAsset)),
      keyAssetFetchResult_(std::move(keyAssetFetchResult)) {}

bool CollectionInfo::isFaceAlbum() const {
    return asset().assetCollectionSubtype() == PHAssetCollectionSubtype::albumSyncedFaces;
}

void CollectionInfo::updateTitleDate() {
    if (isFaceAlbum())
        return;
    const std::optional<QString> t = title();
    if (!t)
        return;
    // Code points, not UTF-16 units, so that a digit stored as a surrogate pair still takes one
    // position.
    const QList<uint> scalars = t->toUcs4();
    if (scalars.size() <= 9)
        return;
    // Checks shape only: "2023-05-17 Rome" gives "2023-05-17", and "2023-99-99" would pass too.
    for (int i = 0; i < 10; ++i) {
        const bool ok = (i == 4 || i == 7) ? scalars[i] == U'-' : QChar::isDigit(scalars[i]);
        if (!ok)
            return;
    }
    titleDate_.set(QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData()), 10));
}

void CollectionInfo::encode(KeyedEncoder& coder) const {
    coder.encodeBool("isEnabled", isEnabled());
    if (const std::optional<QString> t = title())
        coder.encodeObject("title", ArchiveValue::string(*t));
}

std::shared_ptr<KeyedCodable> CollectionInfo::decode(const KeyedDecoder& coder) {
    // Paid before the record is allocated; a refused budget yields no record.
    if (!coder.spend(sizeof(CollectionInfo)))
        return nullptr;
    auto info = std::make_shared<CollectionInfo>();
    const ArchiveValue enabled = coder.decodeObject("isEnabled");
    // A Boolean held as an object wins; anything else falls back to decodeBool.
    info->setEnabled(enabled.toBool() ? *enabled.toBool() : coder.decodeBool("isEnabled"));
    const ArchiveValue title = coder.decodeObject("title");
    if (const QString* t = title.toString())
        info->setTitle(*t);
    // titleDate is still unset here, since setTitle does not derive it; that takes a call to
    // updateTitleDate.
    return info;
}

}  // namespace vorla
