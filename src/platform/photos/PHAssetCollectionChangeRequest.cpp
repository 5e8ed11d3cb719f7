/*
 * Queues requests to create, edit or delete albums in the current change transaction and gathers
 * what each one asks for in a Record. The request object is shared with the transaction, so a
 * title or assets set after the factory returns still count. Nothing is compared with the album's
 * present members here.
 */
#include "platform/photos/PHAssetCollectionChangeRequest.h"

#include "platform/photos/internal/PhotoChangeTransaction.h"
#include "platform/system/DebugLog.h"

#include <QUuid>

namespace vorla {

std::shared_ptr<PHAssetCollectionChangeRequest>
PHAssetCollectionChangeRequest::creationRequestForAssetCollection(const QString& title) {
    PhotoChangeTransaction* t = PhotoChangeTransaction::current();
    if (!t) {
        debugLog(std::string_view("PHAssetCollectionChangeRequest: made outside a change block"));
        return nullptr;
    }
    Record record;
    // Made here, so that placeholderForCreatedAssetCollection can return it while the block is
    // still running.
    record.collectionIdentifier =
        QStringLiteral("album/") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    record.create = true;
    record.title = title;
    auto request = std::make_shared<PHAssetCollectionChangeRequest>(std::move(record));
    t->collectionRequests.push_back(request);
    return request;
}

std::shared_ptr<PHAssetCollectionChangeRequest>
PHAssetCollectionChangeRequest::changeRequestForAssetCollection(
    const PHAssetCollection& collection) {
    PhotoChangeTransaction* t = PhotoChangeTransaction::current();
    if (!t) {
        debugLog(std::string_view("PHAssetCollectionChangeRequest: made outside a change block"));
        return nullptr;
    }
    // addContent stands for every operation, since the collection gives the same answer whichever
    // is asked. A refusal is not logged.
    if (!collection.canPerformEditOperation(PHCollectionEditOperation::addContent))
        return nullptr;
    // The title stays unset unless setTitle is called, so a request that only adds assets carries
    // no title.
    Record record;
    record.collectionIdentifier = collection.localIdentifier();
    auto request = std::make_shared<PHAssetCollectionChangeRequest>(std::move(record));
    t->collectionRequests.push_back(request);
    return request;
}

void PHAssetCollectionChangeRequest::deleteAssetCollections(
    const QVector<PHAssetCollection>& collections) {
    if (PhotoChangeTransaction* t = PhotoChangeTransaction::current())
        t->deletedCollections += collections;
    else
        debugLog(
            std::string_view("PHAssetCollectionChangeRequest: deletion outside a change block"));
}

void PHAssetCollectionChangeRequest::setTitle(const QString& title) {
    record_.title = title;
}

// Identifiers are appended in call order and repeats are kept. Additions and removals go to
// separate lists, so the record does not tell which came first: adding A and then removing it
// leaves the same record as the reverse.
void PHAssetCollectionChangeRequest::addAssets(const QVector<PHAsset>& assets) {
    for (const PHAsset& a : assets)
        record_.added.push_back(a.localIdentifier());
}

void PHAssetCollectionChangeRequest::removeAssets(const QVector<PHAsset>& assets) {
    for (const PHAsset& a : assets)
        record_.removed.push_back(a.localIdentifier());
}

std::optional<PHObjectPlaceholder>
PHAssetCollectionChangeRequest::placeholderForCreatedAssetCollection() const {
    if (!record_.create)
        return std::nullopt;
    return PHObjectPlaceholder(record_.collectionIdentifier);
}

}  // namespace vorla
