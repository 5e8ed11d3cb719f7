#pragma once
// Change requests for assets. They may only be made inside a change block of
// PHPhotoLibrary::performChanges (on the library's thread); made anywhere
// else they return none and record nothing.

#include "platform/photos/PHAsset.h"
#include "platform/photos/PHObjectPlaceholder.h"

#include <QString>
#include <QVector>

#include <memory>
#include <optional>

namespace vorla {

class PHAssetChangeRequest {
  public:
    // A request to change the asset's properties; none outside a change block
    // or when the asset does not allow editing its properties.
    static std::shared_ptr<PHAssetChangeRequest> changeRequestForAsset(const PHAsset& asset);
    // Moves the assets' files to the trash once the user confirms.
    static void deleteAssets(const QVector<PHAsset>& assets);
    // Copies the image file into the library folder (folder "Imported", name
    // chosen by the library) and adds it as a new asset.
    static std::shared_ptr<PHAssetChangeRequest> creationRequestForAssetFromImage(
        const QString& imageFilePath);

    void setFavorite(bool favorite);
    void setHidden(bool hidden);
    // For creation requests: the asset the change will make.
    std::optional<PHObjectPlaceholder> placeholderForCreatedAsset() const;

    // The recorded request (read by the library when it applies the block).
    struct Record {
        QString assetIdentifier;
        std::optional<bool> favorite;
        std::optional<bool> hidden;
        QString createFromFile;
    };
    const Record& record() const { return record_; }
    explicit PHAssetChangeRequest(Record record) : record_(std::move(record)) {}

  private:
    Record record_;
};

}  // namespace vorla
