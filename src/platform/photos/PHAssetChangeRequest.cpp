/*
 * Records requested asset edits, creations and deletions in the transaction that
 * PhotoChangeTransaction::current() returns; no image file is read or copied here. A factory hands
 * the caller the same object it queues, so setters called later still reach the queued record.
 * Outside a change block the static calls log a line and record nothing.
 */
#include "platform/photos/PHAssetChangeRequest.h"

#include "platform/photos/internal/PhotoChangeTransaction.h"
#include "platform/system/DebugLog.h"

#include <QUuid>

namespace vorla {

std::shared_ptr<PHAssetChangeRequest> PHAssetChangeRequest::changeRequestForAsset(
    const PHAsset& asset) {
    PhotoChangeTransaction* t = PhotoChangeTransaction::current();
    if (!t) {
        debugLog(std::string_view("PHAssetChangeRequest: made outside a change block"));
        return nullptr;
    }
    // Refused without a log line, so a null result alone does not tell the caller which of the two
    // causes it was.
    if (!asset.canPerformEditOperation(PHAssetEditOperation::properties))
        return nullptr;
    auto request =
        std::make_shared<PHAssetChangeRequest>(Record{asset.localIdentifier(), {}, {}, {}});
    t->assetRequests.push_back(request);
    return request;
}

void PHAssetChangeRequest::deleteAssets(const QVector<PHAsset>& assets) {
    if (PhotoChangeTransaction* t = PhotoChangeTransaction::current())
        t->deletedAssets += assets;
    else
        debugLog(std::string_view("PHAssetChangeRequest: deletion outside a change block"));
}

std::shared_ptr<PHAssetChangeRequest> PHAssetChangeRequest::creationRequestForAssetFromImage(
    const QString& imageFilePath) {
    PhotoChangeTransaction* t = PhotoChangeTransaction::current();
    if (!t) {
        debugLog(std::string_view("PHAssetChangeRequest: made outside a change block"));
        return nullptr;
    }
    Record record;
    // Chosen now, so that the placeholder can name the asset while the block is still running.
    record.assetIdentifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    record.createFromFile = imageFilePath;
    auto request = std::make_shared<PHAssetChangeRequest>(std::move(record));
    t->assetRequests.push_back(request);
    return request;
}

// The optional stays empty until the setter runs, which keeps "not asked for" apart from false.
void PHAssetChangeRequest::setFavorite(bool favorite) {
    record_.favorite = favorite;
}

void PHAssetChangeRequest::setHidden(bool hidden) {
    record_.hidden = hidden;
}

std::optional<PHObjectPlaceholder> PHAssetChangeRequest::placeholderForCreatedAsset() const {
    // Requests from changeRequestForAsset leave this path empty; that tells the two kinds apart.
    if (record_.createFromFile.isEmpty())
        return std::nullopt;
    return PHObjectPlaceholder(record_.assetIdentifier);
}

}  // namespace vorla
