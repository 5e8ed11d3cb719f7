#pragma once
// What a fetch asked for. Every fetch result remembers its query, so that the
// library can run it again on the library as it is after a change and tell
// what changed in the result (PHChange::changeDetails).

#include "platform/photos/PHFetchOptions.h"
#include "platform/photos/PHTypes.h"

#include <QString>
#include <QStringList>

namespace vorla {

struct PHFetchQuery {
    enum class Kind {
        none,  // a result made by hand; never changes
        allAssets,
        assetsInCollection,          // collectionIdentifier
        keyAssetsInCollection,       // collectionIdentifier
        assetsWithIdentifiers,       // identifiers
        collectionsOfType,           // collectionType, collectionSubtype
        collectionsContainingAsset,  // assetIdentifier, collectionType
        collectionsWithIdentifiers,  // identifiers
    };
    Kind kind = Kind::none;
    PHFetchOptions options;
    QString collectionIdentifier;
    QString assetIdentifier;
    QStringList identifiers;
    PHAssetCollectionType collectionType = PHAssetCollectionType::album;
    PHAssetCollectionSubtype collectionSubtype = PHAssetCollectionSubtype::any;

    bool operator==(const PHFetchQuery&) const = default;
};

}  // namespace vorla
