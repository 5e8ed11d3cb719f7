/*
 * Turns each kind of collection fetch into a PHFetchQuery and runs it on the shared library. The
 * fetches differ only in the query fields they fill; runCollectionQuery adds the options and deals
 * with a missing library. Collections made without data share one placeholder object.
 */
#include "platform/photos/PHAssetCollection.h"

#include "platform/photos/PHAsset.h"
#include "platform/photos/PHFetchOptions.h"
#include "platform/photos/PHPhotoLibrary.h"

namespace vorla {

namespace {

// The accessors dereference d_ untested, so both constructors fall back to this one shared object
// instead of keeping null.
const std::shared_ptr<const PHAssetCollectionData>& placeholderData() {
    static const auto empty = std::make_shared<const PHAssetCollectionData>();
    return empty;
}

PHFetchResult<PHAssetCollection> runCollectionQuery(PHFetchQuery query,
                                                    const PHFetchOptions* options) {
    if (options)
        query.options = *options;
    auto library = PHPhotoLibrary::shared();
    // The empty result still carries the query, with the caller's options in it.
    if (!library)
        return PHFetchResult<PHAssetCollection>({}, query);
    return library->fetchCollections(query);
}

}  // namespace

PHAssetCollection::PHAssetCollection() : d_(placeholderData()) {}

PHAssetCollection::PHAssetCollection(std::shared_ptr<const PHAssetCollectionData> data)
    : d_(data ? std::move(data) : placeholderData()) {}

// The operation is ignored: a collection allows all of them or none. The identifier test is needed
// because default data already has type album and subtype albumRegular, so a placeholder would
// pass the other two tests.
bool PHAssetCollection::canPerformEditOperation(PHCollectionEditOperation) const {
    return !d_->localIdentifier.isEmpty() &&
           d_->assetCollectionType == PHAssetCollectionType::album &&
           d_->assetCollectionSubtype == PHAssetCollectionSubtype::albumRegular;
}

PHFetchResult<PHAssetCollection> PHAssetCollection::fetchAssetCollections(
    PHAssetCollectionType type, PHAssetCollectionSubtype subtype, const PHFetchOptions* options) {
    PHFetchQuery query;
    query.kind = PHFetchQuery::Kind::collectionsOfType;
    query.collectionType = type;
    query.collectionSubtype = subtype;
    return runCollectionQuery(std::move(query), options);
}

PHFetchResult<PHAssetCollection> PHAssetCollection::fetchAssetCollectionsContaining(
    const PHAsset& asset, PHAssetCollectionType type, const PHFetchOptions* options) {
    PHFetchQuery query;
    query.kind = PHFetchQuery::Kind::collectionsContainingAsset;
    query.assetIdentifier = asset.localIdentifier();
    // No subtype is set, so the query keeps its default, any.
    query.collectionType = type;
    return runCollectionQuery(std::move(query), options);
}

PHFetchResult<PHAssetCollection> PHAssetCollection::fetchAssetCollections(
    const QStringList& localIdentifiers, const PHFetchOptions* options) {
    PHFetchQuery query;
    query.kind = PHFetchQuery::Kind::collectionsWithIdentifiers;
    query.identifiers = localIdentifiers;
    return runCollectionQuery(std::move(query), options);
}

}  // namespace vorla
