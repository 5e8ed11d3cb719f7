#pragma once
// An album, smart album, people album or shared album: an immutable snapshot,
// like PHAsset. A default-constructed collection is a placeholder that is in
// no library: no identifier, no title, no edit operations. Two collections
// are equal when their local identifiers are equal.
//
// Kinds and their sources:
// - user albums (album, regular subtype): kept in the catalog; the program
//   creates, renames and deletes them and adds and removes assets;
// - people albums (album, synced faces): one per person name in the photos'
//   face regions; read-only;
// - shared albums (album, cloud shared): one per subfolder of the folder
//   "Shared Albums" at the top of the library, named by the subfolder;
//   read-only, and their assets have the cloud-shared source type;
// - smart albums: a fixed set whose members follow from the assets' metadata.

#include "platform/photos/PHFetchResult.h"
#include "platform/photos/PHTypes.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace vorla {

class PHAsset;
class PHFetchOptions;

struct PHAssetCollectionData {
    QString localIdentifier;
    PHAssetCollectionType assetCollectionType = PHAssetCollectionType::album;
    PHAssetCollectionSubtype assetCollectionSubtype = PHAssetCollectionSubtype::albumRegular;
    std::optional<QString> localizedTitle;
    qint64 estimatedAssetCount = PHNotFound;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
};

class PHAssetCollection {
  public:
    PHAssetCollection();
    explicit PHAssetCollection(std::shared_ptr<const PHAssetCollectionData> data);

    const QString& localIdentifier() const { return d_->localIdentifier; }
    PHAssetCollectionType assetCollectionType() const { return d_->assetCollectionType; }
    PHAssetCollectionSubtype assetCollectionSubtype() const { return d_->assetCollectionSubtype; }
    const std::optional<QString>& localizedTitle() const { return d_->localizedTitle; }
    // The number of assets when the collection was fetched (PHNotFound for a
    // placeholder).
    qint64 estimatedAssetCount() const { return d_->estimatedAssetCount; }
    const std::optional<QDateTime>& startDate() const { return d_->startDate; }
    const std::optional<QDateTime>& endDate() const { return d_->endDate; }
    const PHAssetCollectionData& data() const { return *d_; }

    // User albums allow every operation; people, shared and smart albums none.
    bool canPerformEditOperation(PHCollectionEditOperation operation) const;

    // Fetches from the shared library; synchronous, any thread.
    static PHFetchResult<PHAssetCollection> fetchAssetCollections(
        PHAssetCollectionType type, PHAssetCollectionSubtype subtype,
        const PHFetchOptions* options = nullptr);
    // The collections of `type` that contain the asset (user, people and
    // shared albums for type album; the smart albums for type smart album).
    static PHFetchResult<PHAssetCollection> fetchAssetCollectionsContaining(
        const PHAsset& asset, PHAssetCollectionType type, const PHFetchOptions* options = nullptr);
    static PHFetchResult<PHAssetCollection> fetchAssetCollections(
        const QStringList& localIdentifiers, const PHFetchOptions* options = nullptr);

    friend bool operator==(const PHAssetCollection& a, const PHAssetCollection& b) {
        return a.localIdentifier() == b.localIdentifier();
    }

  private:
    std::shared_ptr<const PHAssetCollectionData> d_;
};

}  // namespace vorla
