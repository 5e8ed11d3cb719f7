/*
 * Carries out the changes a user can make with the grid's selected photos: adding them to an
 * existing or a new album, removing them from the shown album and deleting them from the library.
 * Each path takes the selection from the screen as a list of its own, hands that list to a change
 * block of the photo library and comes back to the main queue to update the screen. Adding goes
 * through a picker and, for a new album, a name prompt; removing and deleting share
 * changeSelection. Dialogs and library callbacks can outlast this object, so they hold it by
 * QPointer and check it before use.
 */
#include "grid/GridAlbumEditing.h"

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
#include "platform/ui/UIViewController.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSet>

#include <algorithm>

namespace vorla {

namespace {

// Reduces the photos to a set of identifiers, so that updateDisplayAfterChange can compare two
// selections whatever their order.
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

// Builds the picker's rows and the album list behind them. Row 0 is "New Album" and row n stands
// for albums[n - 1], a shift that addToAlbumPickerApplied undoes. Null entries and albums that
// don't accept added content are left out.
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
    // Sorting by identifier first helps only as long as this second sort leaves albums with equal
    // titles in the order it finds them.
    sortGridAlbumsByTitle(choices.albums);
    choices.pickerTitles << NSLocalizedString(QStringLiteral("New Album"));
    for (size_t i = 0; i < choices.albums.size(); ++i) {
        const std::shared_ptr<CollectionInfo>& album = choices.albums[i];
        choices.pickerTitles << album->title().value_or(QStringLiteral("---"));
        // Preselects the album used last: found at index 2, it gives row 3. If it is gone or no
        // longer accepts photos, no row matches and the struct's initial value stays.
        if (!lastAddAlbumIdentifier.isEmpty() &&
            album->asset().localIdentifier() == lastAddAlbumIdentifier)
            choices.initialSelectedRow = int(i) + 1;
    }
    return choices;
}

// Looks through all collections, including those the picker leaves out because they can't be added
// to, so a new album can't take their titles either. Null entries and collections without a title
// never match.
bool albumTitleExists(const CollectionInfoDictionary& collections, const QString& title) {
    return std::any_of(collections.cbegin(), collections.cend(),
                       [&title](const std::shared_ptr<CollectionInfo>& info) {
                           return info && info->title() && canonicallyEqual(*info->title(), title);
                       });
}

// Keeps the order of the photos and leaves out those from shared cloud albums. With five photos,
// two of them shared, it returns three and sets dropped to true. The flag is written on every
// call, also to false, and may be null when the caller doesn't need it.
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

// Only a reference to the screen is kept, so the screen must live at least as long as this object.
// A callback that finds its QPointer null must not touch screen_ either.
GridAlbumEditing::GridAlbumEditing(GridEditingScreen& screen, QObject* parent)
    : QObject(parent), screen_(screen) {}

UIAlertController* GridAlbumEditing::createAlbumAlert() const {
    // The static cast holds because showCreateAlbumDialog stores nothing but a UIAlertController
    // here; any other dialog put into createAlert_ would break it.
    return static_cast<UIAlertController*>(createAlert_.data());
}

// --- Add to Album ------------------------------------------------------------

void GridAlbumEditing::addToAlbum() {
    screen_.stopExport();
    AppDelegate* delegate = screen_.appDelegate();
    if (delegate == nullptr)
        return;
    UIViewController* picker = screen_.instantiateDialog(PickerDialogEntry::storyboardIdentifier);
    auto* entry = dynamic_cast<PickerDialogEntry*>(picker);
    // The dialog is made by its storyboard identifier, so its type is checked at run time. One
    // that isn't a picker was never presented and is deleted here; deleting null does nothing.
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
    // The handler owns the very list the titles were made from. The row therefore still means the
    // album the user saw, even if the library's collections change while the picker is open.
    entry->setApplyHandler(
        [self = QPointer<GridAlbumEditing>(this), albums = std::move(choices.albums)](int row) {
            if (self)
                self->addToAlbumPickerApplied(row, albums);
        });
    screen_.presentModally(picker);
}

void GridAlbumEditing::addToAlbumPickerApplied(
    int row, const std::vector<std::shared_ptr<CollectionInfo>>& albums) {
    // The selection is read when the picker is applied, not when it opens. From here on this copy
    // is passed along, through the name prompt as well, so later selection changes don't alter
    // what is added.
    const QVector<PHAsset> assets = screen_.selectedAssets();
    if (row == 0) {
        showCreateAlbumDialog(assets);
        return;
    }
    // The picker answers -1 when it has no rows.
    if (row < 0 || size_t(row) > albums.size() || !albums[size_t(row) - 1])
        return;
    const PHAssetCollection collection = albums[size_t(row) - 1]->asset();
    Settings::lastAddAlbumIdentifier.write(collection.localIdentifier());
    addSelectedAssetsToAlbum(this, assets, collection);
}

void GridAlbumEditing::showCreateAlbumDialog(const QVector<PHAsset>& assets) {
    if (screen_.appDelegate() == nullptr)
        return;
    auto* alert = new UIAlertController(
        NSLocalizedString(QStringLiteral("Create New Album and Add Selected Items")),
        NSLocalizedString(QStringLiteral("Enter a name for this album.")),
        UIAlertControllerStyle::alert);
    const QPointer<UIAlertController> shown(alert);
    const QPointer<GridAlbumEditing> self(this);
    alert->addAction({NSLocalizedString(QStringLiteral("Cancel")), UIAlertActionStyle::cancel,
                      [self](const UIAlertAction&) {
                          if (self)
                              self->createAlert_ = nullptr;
                      }});
    // The action starts disabled, matching the empty name field. Its index is needed by the text
    // field's handler below, so the action has to be added before the field.
    const int create = alert->addAction(
        {NSLocalizedString(QStringLiteral("Create & Add")), UIAlertActionStyle::defaultStyle,
         [self, shown, assets](const UIAlertAction&) {
             if (!self)
                 return;
             const QString name = shown && !shown->textFields().empty()
                                      ? shown->textFields().front()->text()
                                      : QString();
             self->createAlbumAndAdd(name, assets);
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
    screen_.presentModally(alert);
}

void GridAlbumEditing::createAlbumAndAdd(const QString& name, const QVector<PHAsset>& assets) {
    createAlert_ = nullptr;
    AppDelegate* delegate = screen_.appDelegate();
    if (delegate == nullptr)
        return;
    const QPointer<GridAlbumEditing> self(this);
    // The check comes before any change is requested. OK in the note opens a fresh prompt with the
    // same photos, so the user can go on trying names without selecting again.
    if (albumTitleExists(delegate->collectionInfos.get(), name)) {
        screen_.presentModally(noteAlert(
            QString(),
            formatLocalized(NSLocalizedString(
                                QStringLiteral("An album \"%@\" does already exist. Please enter a "
                                               "different name.")),
                            {name}),
            [self, assets](const UIAlertAction&) {
                if (self)
                    self->showCreateAlbumDialog(assets);
            }));
        return;
    }
    // Written in the change block and read in its completion, both on the
    // library's thread.
    auto created = std::make_shared<QString>();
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
                // The completion runs on the library's thread, while dialogs belong to the main
                // thread. The selection and the selection mode stay as they are after a failure.
                DispatchQueue::main().async(handedOver([self, name] {
                    if (self)
                        self->screen_.presentModally(
                            noteAlert(QString(),
                                      formatLocalized(NSLocalizedString(QStringLiteral(
                                                          "An album \"%@\" could not be created.")),
                                                      {name})));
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

// Called from the main thread for an existing album and from the library's thread for a new one.
// It therefore takes the object as a QPointer and touches the screen only in the block sent to the
// main queue.
void GridAlbumEditing::addSelectedAssetsToAlbum(QPointer<GridAlbumEditing> editing,
                                                const QVector<PHAsset>& assets,
                                                const PHAssetCollection& collection) {
    // Photos that can't be added are taken out before the request, so the others still go in; the
    // flag only decides whether the note is shown.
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
    DispatchQueue::main().async(handedOver([editing, dropped, title] {
        if (!editing)
            return;
        if (dropped)
            editing->screen_.presentModally(noteAlert(
                NSLocalizedString(QStringLiteral("Note")),
                formatLocalized(
                    NSLocalizedString(QStringLiteral("Not all selected photos have been added "
                                                     "to the album \"%@\". Photos of the "
                                                     "library's \"Shared Albums\" folder "
                                                     "cannot be added to any other album.")),
                    {title})));
        editing->screen_.leaveSelectionMode();
    }));
}

// --- Removing and deleting ---------------------------------------------------

void GridAlbumEditing::deleteImages(QObject* sender) {
    screen_.stopExport();
    const bool canDelete = screen_.canDeleteSelectedAssets();
    const std::optional<PHAssetCollection> album = screen_.shownAlbum();
    const bool canRemove =
        album && album->canPerformEditOperation(PHCollectionEditOperation::removeContent);
    // There are four cases. If the photos can only be deleted, that starts at once without a
    // sheet. If they can be neither deleted nor removed, nothing happens. If they can be removed,
    // the sheet appears, and it offers "Delete" as well only when deleting is allowed.
    if (canDelete && !canRemove) {
        deleteImagesFromLibrary();
        return;
    }
    if (!canRemove)
        return;

    auto* sheet =
        new UIAlertController(QString(),
                              screen_.selectionText(canDelete ? SelectionTextKind::deleteQuestion
                                                              : SelectionTextKind::removeNote),
                              UIAlertControllerStyle::actionSheet);
    // The sheet is attached to the sender only if that is a bar button with a view. Any other
    // sender, null included, gets the toolbar as anchor.
    if (auto* item = qobject_cast<UIBarButtonItem*>(sender); item && item->view())
        sheet->setBarButtonItem(item);
    else
        screen_.anchorSheetAtToolbar(*sheet);
    const QPointer<GridAlbumEditing> self(this);
    sheet->addAction({NSLocalizedString(QStringLiteral("Remove from Album")),
                      UIAlertActionStyle::destructive, [self](const UIAlertAction&) {
                          if (self)
                              self->removeImagesFromAlbum();
                      }});
    if (canDelete)
        sheet->addAction({NSLocalizedString(QStringLiteral("Delete")),
                          UIAlertActionStyle::destructive, [self](const UIAlertAction&) {
                              if (self)
                                  self->deleteImagesFromLibrary();
                          }});
    sheet->addAction({NSLocalizedString(QStringLiteral("Cancel")), UIAlertActionStyle::cancel, {}});
    screen_.presentModally(sheet);
}

void GridAlbumEditing::removeImagesFromAlbum() {
    // The album is asked for again, since the grid may show something else by the time the sheet
    // is answered.
    const std::optional<PHAssetCollection> album = screen_.shownAlbum();
    if (!album)
        return;
    changeSelection(
        [collection = *album](const QVector<PHAsset>& assets) {
            if (auto request =
                    PHAssetCollectionChangeRequest::changeRequestForAssetCollection(collection))
                request->removeAssets(assets);
        },
        QStringLiteral("CollectionViewController: update display for removeImagesFromAlbum"));
}

void GridAlbumEditing::deleteImagesFromLibrary() {
    // The library asks before it moves the files to the trash; a no fails
    // the change.
    changeSelection(
        [](const QVector<PHAsset>& assets) { PHAssetChangeRequest::deleteAssets(assets); },
        QStringLiteral("CollectionViewController: update display for "
                       "deleteImagesFromLibrary"));
}

// Runs a change on the selected photos and updates the grid when it succeeds. One snapshot serves
// both the change and the later comparison, so the two always speak of the same photos. After a
// failure the grid and its selection stay untouched.
void GridAlbumEditing::changeSelection(std::function<void(const QVector<PHAsset>&)> change,
                                       const QString& done) {
    const QVector<PHAsset> snapshot = screen_.selectedAssets();
    const QPointer<GridAlbumEditing> self(this);
    PHPhotoLibrary::shared()->performChanges(
        [change = std::move(change), snapshot] { change(snapshot); },
        [self, snapshot, done](bool success, const QString& error) {
            if (!success) {
                debugLog(QStringLiteral("GridAlbumEditing: %1").arg(error));
                return;
            }
            DispatchQueue::main().async(handedOver([self, snapshot, done] {
                if (self)
                    self->updateDisplayAfterChange(snapshot, done);
            }));
        });
}

void GridAlbumEditing::updateDisplayAfterChange(const QVector<PHAsset>& changed,
                                                const QString& text) {
    // A selection changed meanwhile may hold items the change did not touch:
    // the library's change notification refreshes the grid instead.
    if (identifiers(changed) == identifiers(screen_.selectedAssets())) {
        debugLog(text);
        screen_.dropSelectedPhotos();
    }
    screen_.leaveSelectionMode();
}

}  // namespace vorla
