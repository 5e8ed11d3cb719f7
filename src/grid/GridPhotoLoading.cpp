/*
 * Collects the title, identifier and photos a grid shows for an album, a year or a search
 * collection. Albums are fetched from the photo library, years walk their own records, and search
 * collections look their identifiers up in the records passed in. All three fill the same
 * GridContents and leave out entries that yield no asset.
 */
#include "grid/GridPhotoLoading.h"

#include "grid/GridLayout.h"
#include "model/CollectionInfo.h"
#include "model/ImageInfo.h"
#include "model/SmartCollectionInfo.h"
#include "model/YearInfo.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHFetchOptions.h"

namespace vorla {

GridContents albumContents(const CollectionInfo& album, const ImageInfoDictionary& records,
                           const QSet<QString>& localFavorites) {
    GridContents contents;
    const PHAssetCollection collection = album.asset();
    contents.identifier = collection.localIdentifier();
    contents.title = album.title();
    PHFetchOptions options;
    options.sortDescriptors = {{QStringLiteral("creationDate"), true}};
    contents.photos = PHAsset::fetchAssets(collection, &options).objects();
    // Only the favourites album takes this path; other albums keep the fetched order as it is.
    if (collection.assetCollectionSubtype() == PHAssetCollectionSubtype::smartAlbumFavorites &&
        !localFavorites.isEmpty()) {
        // A local favourite may also carry the library's flag (set elsewhere
        // since): it is listed once.
        QSet<QString> listed;
        for (const PHAsset& asset : contents.photos)
            listed.insert(asset.localIdentifier());
        for (const QString& id : localFavorites) {
            if (listed.contains(id))
                continue;
            const auto it = records.constFind(id);
            // An identifier can be absent or map to a null pointer, so both are checked before the
            // record is used.
            if (it == records.cend() || !*it)
                continue;
            if (std::optional<PHAsset> asset = (*it)->asset()) {
                contents.photos.append(*asset);
                listed.insert(id);
            }
        }
        // The local favourites were appended after the fetched assets, so the date order has to be
        // restored over the whole list.
        sortGridAssetsByCreationDate(contents.photos);
    }
    return contents;
}

GridContents yearContents(const YearInfo& year) {
    GridContents contents;
    contents.identifier = QString::number(year.year());
    contents.title = contents.identifier;
    // The order is the year's own; nothing is sorted here.
    for (const auto& record : year.imageInfos())
        if (record)
            if (std::optional<PHAsset> asset = record->asset())
                contents.photos.append(*asset);
    return contents;
}

GridContents smartCollectionContents(const SmartCollectionInfo& collection,
                                     const ImageInfoDictionary& records) {
    GridContents contents;
    contents.identifier = collection.title();
    contents.title = contents.identifier;
    // Unlike the favourites merge, this keeps no set of listed identifiers: one that occurs twice
    // in the collection would show its photo twice.
    for (const QString& id : collection.photos()) {
        const auto it = records.constFind(id);
        if (it == records.cend() || !*it)
            continue;
        if (std::optional<PHAsset> asset = (*it)->asset())
            contents.photos.append(*asset);
    }
    return contents;
}

}  // namespace vorla
