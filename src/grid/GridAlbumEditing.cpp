#include "grid/GridAlbumEditing.h"

#include "grid/CollectionViewController.h"
#include "grid/GridLayout.h"
#include "model/AppDelegate.h"
#include "model/CollectionInfo.h"
#include "model/ScreenEntries.h"
#include "model/Settings.h"
#include "model/TextOrder.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ThreadHandOver.h"
#include "platform/photos/PHAssetChangeRequest.h"
#include "platform/photos/PHAssetCollectionChangeRequest.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/system/DebugLog.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UIToolbar.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSet>

#include <algorithm>

namespace vorla {

namespace {

QSet<QString> identifiers(const QVector<PHAsset>& assets) {
    QSet<QString> ids;
    ids.reserve(assets.size());
    for (const PHAsset& asset : assets)
        ids.insert(asset.localIdentifier());
    return ids;
}

// A message with a single "OK".
UIAlertController* noteAlert(const QString& title, const QString& message,
                             std::function<void(const UIAlertAction&)> onOk = {}) {
    auto* alert = new UIAlertController(title, message, UIAlertControllerStyle::alert);
    alert->setPreferredAction(
        alert->addAction({NSLocalizedString(QStringLiteral("OK")), UIAlertActionStyle::defaultStyle,
                          std::move(onOk)}));
    return alert;
}

}  // namespace

AddToAlbumChoices addToAlbumChoices(const CollectionInfoDictionary& collections,
                                    const QString& lastAddAlbumIdentifier) {
    AddToAlbumChoices choices;
    for (const std::shared_ptr<CollectionInfo>& info : collections)
        if (info && info->asset().canPerformEditOperation(PHCollectionEditOperation::addContent))
            choices.albums.push_back(info);
    // The dictionary's order is arbitrary: equal titles keep one by their
    // identifiers, so that the list is the same every time.
    std::sort(
        choices.albums.begin(), choices.albums.end(),
        [](const std::shared_ptr<CollectionInfo>& a, const std::shared_ptr<CollectionInfo>& b) {
            return a->asset().localIdentifier() < b->asset().localIdentifier();
        });
    sortGridAlbumsByTitle(choices.albums);
    choices.pickerTitles << NSLocalizedString(QStringLiteral("New Album"));
    for (size_t i = 0; i < choices.albums.size(); ++i) {
        const std::shared_ptr<CollectionInfo>& album = choices.albums[i];
        choices.pickerTitles << album->title().value_or(QStringLiteral("---"));
        if (!lastAddAlbumIdentifier.isEmpty() &&
            album->asset().localIdentifier() == lastAddAlbumIdentifier)
            choices.initialSelectedRow = int(i) + 1;
    }
    return choices;
}

bool albumTitleExists(const CollectionInfoDictionary& collections, const QString& title) {
    return std::any_of(collections.cbegin(), collections.cend(),
                       [&title](const std::shared_ptr<CollectionInfo>& info) {
                           return info && info->title() && canonicallyEqual(*info->title(), title);
                       });
}

QVector<PHAsset> addableToAlbums(const QVector<PHAsset>& assets, bool* dropped) {
    QVector<PHAsset> kept;
    kept.reserve(assets.size());
    for (const PHAsset& asset : assets)
        if (asset.sourceType() != PHAssetSourceType::cloudShared)
            kept << asset;
    if (dropped)
        *dropped = kept.size() != assets.size();
    return kept;
}

GridAlbumEditing::GridAlbumEditing(CollectionViewController& grid) : grid_(&grid) {}

UIAlertController* GridAlbumEditing::createAlbumAlert() const {
    return static_cast<UIAlertController*>(createAlert_.data());
}

// --- Add to Album ------------------------------------------------------------

void GridAlbumEditing::addToAlbum() {
    CollectionViewController* grid = grid_.data();
    if (grid == nullptr)
        return;
    grid->stopExport();
    AppDelegate* delegate = AppDelegate::shared();
    UIStoryboard* board =
        grid->storyboard() ? grid->storyboard() : UIStoryboard::named(QStringLiteral("Main"));
    if (delegate == nullptr || board == nullptr)
        return;
    UIViewController* picker =
        board->instantiateViewController(PickerDialogEntry::storyboardIdentifier);
    auto* entry = dynamic_cast<PickerDialogEntry*>(picker);
    if (entry == nullptr) {
        delete picker;
        return;
    }
    AddToAlbumChoices choices =
        addToAlbumChoices(delegate->collectionInfos.get(), Settings::lastAddAlbumIdentifier.read());
    entry->setAlertTitle(NSLocalizedString(QStringLiteral("Add to Album")));
    entry->setAlertMessage(QString());
    entry->setApplyButtonTitle(NSLocalizedString(QStringLiteral("Add")));
    entry->setPickerTitles(choices.pickerTitles);
    entry->setInitialSelectedRow(choices.initialSelectedRow);
    entry->setApplyHandler([self = grid_, albums = std::move(choices.albums)](int row) {
        if (self)
            self->albumEditing().addToAlbumPickerApplied(row, albums);
    });
    grid->present(picker, true);
}

void GridAlbumEditing::addToAlbumPickerApplied(
    int row, const std::vector<std::shared_ptr<CollectionInfo>>& albums) {
    CollectionViewController* grid = grid_.data();
    if (grid == nullptr)
        return;
    const QVector<PHAsset> assets = grid->selection().inOrderOf(grid->photos());
    if (row == 0) {
        showCreateAlbumDialog(assets);
        return;
    }
    // The picker answers -1 when it has no rows.
    if (row < 0 || size_t(row) > albums.size() || !albums[size_t(row) - 1])
        return;
    const PHAssetCollection collection = albums[size_t(row) - 1]->asset();
    Settings::lastAddAlbumIdentifier.write(collection.localIdentifier());
    addSelectedAssetsToAlbum(grid_, assets, collection);
}

void GridAlbumEditing::showCreateAlbumDialog(const QVector<PHAsset>& assets) {
    CollectionViewController* grid = grid_.data();
    if (grid == nullptr || AppDelegate::shared() == nullptr)
        return;
    auto* alert = new UIAlertController(
        NSLocalizedString(QStringLiteral("Create New Album and Add Selected Items")),
        NSLocalizedString(QStringLiteral("Enter a name for this album.")),
        UIAlertControllerStyle::alert);
    const QPointer<UIAlertController> shown(alert);
    const QPointer<CollectionViewController> self = grid_;
    alert->addAction({NSLocalizedString(QStringLiteral("Cancel")), UIAlertActionStyle::cancel,
                      [self](const UIAlertAction&) {
                          if (self)
                              self->albumEditing().createAlert_ = nullptr;
                      }});
    const int create = alert->addAction(
        {NSLocalizedString(QStringLiteral("Create & Add")), UIAlertActionStyle::defaultStyle,
         [self, shown, assets](const UIAlertAction&) {
             if (!self)
                 return;
             const QString name = shown && !shown->textFields().empty()
                                      ? shown->textFields().front()->text()
                                      : QString();
             self->albumEditing().createAlbumAndAdd(name, assets);
         },
         false});
    alert->setPreferredAction(create);
    alert->addTextField([shown, create](QLineEdit* field) {
        field->setPlaceholderText(NSLocalizedString(QStringLiteral("Title")));
        // Every change of the name, typed, pasted or cut, decides anew.
        QObject::connect(field, &QLineEdit::textChanged, field,
                         [shown, create](const QString& text) {
                             if (shown)
                                 shown->setActionEnabled(create, !text.isEmpty());
                         });
    });
    createAlert_ = alert;
    createAction_ = create;
    grid->present(alert, true);
}

void GridAlbumEditing::createAlbumAndAdd(const QString& name, const QVector<PHAsset>& assets) {
    createAlert_ = nullptr;
    CollectionViewController* grid = grid_.data();
    AppDelegate* delegate = AppDelegate::shared();
    if (grid == nullptr || delegate == nullptr)
        return;
    if (albumTitleExists(delegate->collectionInfos.get(), name)) {
        const QPointer<CollectionViewController> self = grid_;
        grid->present(
            noteAlert(QString(),
                      formatLocalized(NSLocalizedString(QStringLiteral(
                                          "An album \"%@\" does already exist. Please enter a "
                                          "different name.")),
                                      {name}),
                      [self, assets](const UIAlertAction&) {
                          if (self)
                              self->albumEditing().showCreateAlbumDialog(assets);
                      }),
            true);
        return;
    }
    // Written in the change block and read in its completion, both on the
    // library's thread.
    auto created = std::make_shared<QString>();
    const QPointer<CollectionViewController> self = grid_;
    // The name is data: it goes to the library as a value and nowhere else.
    PHPhotoLibrary::shared()->performChanges(
        [name, created] {
            if (auto request =
                    PHAssetCollectionChangeRequest::creationRequestForAssetCollection(name))
                if (const auto placeholder = request->placeholderForCreatedAssetCollection())
                    *created = placeholder->localIdentifier();
        },
        [self, name, created, assets](bool success, const QString& error) {
            if (!success) {
                if (!error.isEmpty())
                    debugLog(QStringLiteral("GridAlbumEditing: %1").arg(error));
                DispatchQueue::main().async(handedOver([self, name] {
                    if (self)
                        self->present(
                            noteAlert(QString(),
                                      formatLocalized(NSLocalizedString(QStringLiteral(
                                                          "An album \"%@\" could not be created.")),
                                                      {name})),
                            true);
                }));
                return;
            }
            const PHFetchResult<PHAssetCollection> found =
                PHAssetCollection::fetchAssetCollections(QStringList{*created});
            if (created->isEmpty() || found.count() == 0)
                return;
            const PHAssetCollection collection = found[0];
            Settings::lastAddAlbumIdentifier.write(collection.localIdentifier());
            addSelectedAssetsToAlbum(self, assets, collection);
        });
}

void GridAlbumEditing::addSelectedAssetsToAlbum(QPointer<CollectionViewController> grid,
                                                const QVector<PHAsset>& assets,
                                                const PHAssetCollection& collection) {
    bool dropped = false;
    const QVector<PHAsset> kept = addableToAlbums(assets, &dropped);
    PHPhotoLibrary::shared()->performChanges([kept, collection] {
        if (auto request =
                PHAssetCollectionChangeRequest::changeRequestForAssetCollection(collection))
            request->addAssets(kept);
    });
    const QString title = collection.localizedTitle().value_or(QString());
    // The album's contents change once the library has done it; its change
    // notification refreshes the screens.
    DispatchQueue::main().async(handedOver([grid, dropped, title] {
        if (!grid)
            return;
        if (dropped)
            grid->present(noteAlert(NSLocalizedString(QStringLiteral("Note")),
                                    formatLocalized(NSLocalizedString(QStringLiteral(
                                                        "Not all selected photos have been added "
                                                        "to the album \"%@\". Photos of the "
                                                        "library's \"Shared Albums\" folder "
                                                        "cannot be added to any other album.")),
                                                    {title})),
                          true);
        grid->leaveSelectionMode();
    }));
}

// --- Removing and deleting ---------------------------------------------------

void GridAlbumEditing::deleteImages(QObject* sender) {
    CollectionViewController* grid = grid_.data();
    if (grid == nullptr)
        return;
    grid->stopExport();
    const bool canDelete = grid->canDeleteSelectedAssets();
    const std::shared_ptr<CollectionInfo> album = grid->collectionInfo();
    const bool canRemove =
        album && album->asset().canPerformEditOperation(PHCollectionEditOperation::removeContent);
    if (canDelete && !canRemove) {
        deleteImagesFromLibrary();
        return;
    }
    if (!canRemove)
        return;

    auto* sheet =
        new UIAlertController(QString(),
                              grid->selectionText(canDelete ? SelectionTextKind::deleteQuestion
                                                            : SelectionTextKind::removeNote),
                              UIAlertControllerStyle::actionSheet);
    auto* item = qobject_cast<UIBarButtonItem*>(sender);
    if (item && item->view()) {
        sheet->setBarButtonItem(item);
    } else if (UIToolbar* toolbar = grid->toolbar(); toolbar && toolbar->isVisible()) {
        sheet->setSourceWidget(toolbar, QRect(toolbar->width() - 10, -1, 0, 0));
    }
    const QPointer<CollectionViewController> self = grid_;
    sheet->addAction({NSLocalizedString(QStringLiteral("Remove from Album")),
                      UIAlertActionStyle::destructive, [self](const UIAlertAction&) {
                          if (self)
                              self->albumEditing().removeImagesFromAlbum();
                      }});
    if (canDelete)
        sheet->addAction({NSLocalizedString(QStringLiteral("Delete")),
                          UIAlertActionStyle::destructive, [self](const UIAlertAction&) {
                              if (self)
                                  self->albumEditing().deleteImagesFromLibrary();
                          }});
    sheet->addAction({NSLocalizedString(QStringLiteral("Cancel")), UIAlertActionStyle::cancel, {}});
    grid->present(sheet, true);
}

void GridAlbumEditing::removeImagesFromAlbum() {
    CollectionViewController* grid = grid_.data();
    if (grid == nullptr || !grid->collectionInfo())
        return;
    const QVector<PHAsset> snapshot = grid->selection().assets();
    const PHAssetCollection collection = grid->collectionInfo()->asset();
    const QPointer<CollectionViewController> self = grid_;
    PHPhotoLibrary::shared()->performChanges(
        [snapshot, collection] {
            if (auto request =
                    PHAssetCollectionChangeRequest::changeRequestForAssetCollection(collection))
                request->removeAssets(snapshot);
        },
        [self, snapshot](bool success, const QString& error) {
            if (!success) {
                debugLog(QStringLiteral("GridAlbumEditing: %1").arg(error));
                return;
            }
            DispatchQueue::main().async(handedOver([self, snapshot] {
                if (self)
                    self->albumEditing().updateDisplayAfterChange(
                        snapshot, QStringLiteral("CollectionViewController: update display for "
                                                 "removeImagesFromAlbum"));
            }));
        });
}

void GridAlbumEditing::deleteImagesFromLibrary() {
    CollectionViewController* grid = grid_.data();
    if (grid == nullptr)
        return;
    const QVector<PHAsset> snapshot = grid->selection().assets();
    const QPointer<CollectionViewController> self = grid_;
    // The library asks before it moves the files to the trash; a no fails
    // the change.
    PHPhotoLibrary::shared()->performChanges(
        [snapshot] { PHAssetChangeRequest::deleteAssets(snapshot); },
        [self, snapshot](bool success, const QString& error) {
            if (!success) {
                debugLog(QStringLiteral("GridAlbumEditing: %1").arg(error));
                return;
            }
            DispatchQueue::main().async(handedOver([self, snapshot] {
                if (self)
                    self->albumEditing().updateDisplayAfterChange(
                        snapshot, QStringLiteral("CollectionViewController: update display for "
                                                 "deleteImagesFromLibrary"));
            }));
        });
}

void GridAlbumEditing::updateDisplayAfterChange(const QVector<PHAsset>& changed,
                                                const QString& text) {
    CollectionViewController* grid = grid_.data();
    if (grid == nullptr)
        return;
    // A selection changed meanwhile may hold items the change did not touch:
    // the library's change notification refreshes the grid instead.
    if (identifiers(changed) == identifiers(grid->selection().assets())) {
        debugLog(text);
        grid->dropSelectedPhotos();
    }
    grid->leaveSelectionMode();
}

}  // namespace vorla
