/*
 * Implements the asset value and its fetches. An asset holds shared, immutable data and falls back
 * to one common empty instance, so d_ can be read without a null check. Each fetch function only
 * describes what it wants in a query, and runAssetQuery() adds the options and passes it to the
 * shared library.
 */
#include "platform/photos/PHAsset.h"

#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHFetchOptions.h"
#include "platform/photos/PHPhotoLibrary.h"

namespace vorla {

namespace {

const std::shared_ptr<const PHAssetData>& emptyAssetData() {
    // Created on first use and then shared by all empty assets; initialisation of a local static
    // is thread-safe.
    static const auto empty = std::make_shared<const PHAssetData>();
    return empty;
}

PHFetchResult<PHAsset> runAssetQuery(PHFetchQuery query, const PHFetchOptions* options) {
    // Given options replace the query's own as a whole; null leaves the defaults.
    if (options)
        query.options = *options;
    auto library = PHPhotoLibrary::shared();
    // Without a shared library the result is empty but still carries its query.
    if (!library)
        return PHFetchResult<PHAsset>({}, query);
    return library->fetchAssets(query);
}

}  // namespace

PHAsset::PHAsset() : d_(emptyAssetData()) {}

PHAsset::PHAsset(std::shared_ptr<const PHAssetData> data)
    : d_(data ? std::move(data) : emptyAssetData()) {}

bool PHAsset::canPerformEditOperation(PHAssetEditOperation operation) const {
    // An asset with no identifier, such as an empty one, allows no edits.
    if (d_->localIdentifier.isEmpty())
        return false;
    // Files of shared albums belong to someone else: the program may show
    // them but neither delete them nor write their properties.
    if (d_->sourceType & PHAssetSourceType::cloudShared)
        return false;
    switch (operation) {
        case PHAssetEditOperation::deleteAsset:
        case PHAssetEditOperation::properties:
            return true;
        // Content edits are refused for every asset, whatever its source.
        case PHAssetEditOperation::content:
            return false;
    }
    // Reached only by a value outside the enumeration.
    return false;
}

PHFetchResult<PHAsset> PHAsset::fetchAssets(const PHFetchOptions* options) {
    PHFetchQuery query;
    query.kind = PHFetchQuery::Kind::allAssets;
    return runAssetQuery(std::move(query), options);
}

PHFetchResult<PHAsset> PHAsset::fetchAssets(const PHAssetCollection& collection,
                                            const PHFetchOptions* options) {
    PHFetchQuery query;
    query.kind = PHFetchQuery::Kind::assetsInCollection;
    // The query keeps only the collection's identifier, not the collection itself.
    query.collectionIdentifier = collection.localIdentifier();
    return runAssetQuery(std::move(query), options);
}

PHFetchResult<PHAsset> PHAsset::fetchKeyAssets(const PHAssetCollection& collection,
                                               const PHFetchOptions* options) {
    PHFetchQuery query;
    query.kind = PHFetchQuery::Kind::keyAssetsInCollection;
    query.collectionIdentifier = collection.localIdentifier();
    return runAssetQuery(std::move(query), options);
}

PHFetchResult<PHAsset> PHAsset::fetchAssets(const QStringList& localIdentifiers,
                                            const PHFetchOptions* options) {
    PHFetchQuery query;
    query.kind = PHFetchQuery::Kind::assetsWithIdentifiers;
    query.identifiers = localIdentifiers;
    return runAssetQuery(std::move(query), options);
}

}  // namespace vorla
