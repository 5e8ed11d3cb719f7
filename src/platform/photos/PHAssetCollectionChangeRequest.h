#pragma once
// Change requests for collections; only inside a change block of
// PHPhotoLibrary::performChanges (none and nothing recorded elsewhere).

#include "platform/photos/PHAsset.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHObjectPlaceholder.h"

#include <QString>
#include <QVector>

#include <memory>
#include <optional>

namespace vorla {

class PHAssetCollectionChangeRequest {
  public:
    // A new user album with the title.
    static std::shared_ptr<PHAssetCollectionChangeRequest> creationRequestForAssetCollection(
        const QString& title);
    // A request to change a user album; none for collections that allow no
    // edits (smart, people and shared albums) and outside a change block.
    static std::shared_ptr<PHAssetCollectionChangeRequest> changeRequestForAssetCollection(
        const PHAssetCollection& collection);
    static void deleteAssetCollections(const QVector<PHAssetCollection>& collections);

    void setTitle(const QString& title);
    void addAssets(const QVector<PHAsset>& assets);
    void removeAssets(const QVector<PHAsset>& assets);
    std::optional<PHObjectPlaceholder> placeholderForCreatedAssetCollection() const;

    struct Record {
        QString collectionIdentifier;
        bool create = false;
        std::optional<QString> title;
        QStringList added;
        QStringList removed;
    };
    const Record& record() const { return record_; }
    explicit PHAssetCollectionChangeRequest(Record record) : record_(std::move(record)) {}

  private:
    Record record_;
};

}  // namespace vorla
