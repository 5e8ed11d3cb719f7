/*
 * Asks before deleting an album and checks a new title before renaming one, then sends the change
 * to the photo library. Both paths go through performChanges with two blocks, one that makes the
 * request and one that receives the result; follow-up work on the screen or the cell is posted to
 * the main queue. Late answers hold a weak pointer to the screen or a guarded pointer to the cell,
 * so they do nothing once their target is gone.
 */
#include "filter/FilterAlbumEditing.h"

#include "filter/DetailTableViewCell2.h"
#include "model/CollectionInfo.h"
#include "model/TextOrder.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ThreadHandOver.h"
#include "platform/photos/PHAssetCollectionChangeRequest.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIAlertController.h"

#include <QDebug>
#include <QDialog>
#include <QMenu>
#include <QPointer>

namespace vorla {

// The shared pointer owns a small holder of the screen's address, not the screen itself. When this
// object goes, the holder goes with it and lock() in a waiting closure returns null, so the screen
// has to outlive this object.
FilterAlbumEditing::FilterAlbumEditing(FilterAlbumScreen& screen)
    : screen_(std::make_shared<FilterAlbumScreen*>(&screen)) {}

void FilterAlbumEditing::confirmDeletion(const std::shared_ptr<CollectionInfo>& album,
                                         const IndexPath& indexPath) {
    if (!album)
        return;
    // Taken once, so the album named in the question is the one the Delete action passes to the
    // library.
    const PHAssetCollection collection = album->asset();
    auto* alert = new UIAlertController(
        QString(),
        formatLocalized(NSLocalizedString(QStringLiteral(
                            "Delete the album \"%@\"? Its photos stay in your library.")),
                        {collection.localizedTitle().value_or(QString())}),
        UIAlertControllerStyle::alert);
    const std::weak_ptr<FilterAlbumScreen*> screen = screen_;
    alert->addAction({NSLocalizedString(QStringLiteral("Cancel")), UIAlertActionStyle::cancel,
                      [screen](const UIAlertAction&) {
                          if (const auto alive = screen.lock())
                              (*alive)->albumDeletionCancelled();
                      }});
    alert->addAction(
        {NSLocalizedString(QStringLiteral("Delete")), UIAlertActionStyle::destructive,
         [screen, album, collection, indexPath](const UIAlertAction&) {
             PHPhotoLibrary::shared()->performChanges(
                 [collection] {
                     PHAssetCollectionChangeRequest::deleteAssetCollections({collection});
                 },
                 [screen, album, indexPath](bool success, const QString&) {
                     // On failure neither albumDeleted nor albumDeletionCancelled is called.
                     if (!success)
                         return;
                     // The weak pointer is locked inside the posted block, because the screen may
                     // go away while the block waits in the queue.
                     DispatchQueue::main().async(handedOver([screen, album, indexPath] {
                         if (const auto alive = screen.lock())
                             (*alive)->albumDeleted(album, indexPath);
                     }));
                 });
         }});
    (*screen_)->presentAlert(alert);
}

void FilterAlbumEditing::rename(DetailTableViewCell2& cell, const QString& title,
                                const CollectionInfoDictionary& albums) {
    const std::shared_ptr<CollectionInfo> record = cell.collectionInfo;
    if (!record)
        return;
    // This comparison is exact, and a record without a title counts as having an empty one.
    if (title.isEmpty() || title == record->title().value_or(QString())) {
        cell.resetTitle();
        return;
    }
    for (const auto& other : albums) {
        if (other && canonicallyEqual(other->title().value_or(QString()), title)) {
            auto* alert = new UIAlertController(
                QString(),
                formatLocalized(
                    NSLocalizedString(QStringLiteral(
                        "An album \"%@\" does already exist. Please enter a different name.")),
                    {title}),
                UIAlertControllerStyle::alert);
            alert->setPreferredAction(alert->addAction(
                {NSLocalizedString(QStringLiteral("OK")), UIAlertActionStyle::defaultStyle, {}}));
            (*screen_)->presentAlert(alert);
            // Returning here keeps the duplicate title from reaching performChanges.
            cell.resetTitle();
            return;
        }
    }
    const PHAssetCollection collection = record->asset();
    PHPhotoLibrary::shared()->performChanges(
        [collection, title] {
            // Without a change request for this collection the block changes nothing.
            if (auto request =
                    PHAssetCollectionChangeRequest::changeRequestForAssetCollection(collection))
                request->setTitle(title);
        },
        [cellPointer = QPointer<UIView>(&cell), record](bool success, const QString& error) {
            if (!error.isEmpty())
                qDebug() << "cannot rename album:" << error;
            if (success)
                return;
            DispatchQueue::main().async(handedOver([cellPointer, record] {
                auto* shown = dynamic_cast<DetailTableViewCell2*>(cellPointer.data());
                // The cell may show another album by the time the answer arrives; resetting it
                // then would disturb that album's row.
                if (shown && shown->collectionInfo == record)
                    shown->resetTitle();
            }));
        });
}

}  // namespace vorla
