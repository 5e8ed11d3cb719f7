#pragma once
// The change requests recorded by one change block. The library sets the
// transaction of its thread while it runs a block; the change requests'
// static functions find it there (none outside a block).

#include "platform/photos/PHAssetChangeRequest.h"
#include "platform/photos/PHAssetCollectionChangeRequest.h"

#include <memory>
#include <vector>

namespace vorla {

struct PhotoChangeTransaction {
    std::vector<std::shared_ptr<PHAssetChangeRequest>> assetRequests;
    std::vector<std::shared_ptr<PHAssetCollectionChangeRequest>> collectionRequests;
    QVector<PHAsset> deletedAssets;
    QVector<PHAssetCollection> deletedCollections;

    static PhotoChangeTransaction*& current() {
        thread_local PhotoChangeTransaction* transaction = nullptr;
        return transaction;
    }
};

}  // namespace vorla
