/*
 * Changes the photo library on behalf of the viewer: deleting the viewed photo, taking it out of
 * its album, adding it to an existing or a new album, and saving a picture from the camera. Each
 * path reads the current photo and album from the screen, asks the user through a dialog where
 * there is a choice, and hands a change block to the library. The library answers later and on its
 * own thread, so whatever touches the viewer goes back through the main queue. Callbacks hold the
 * object by a QPointer, because a dialog or a change can outlast it.
 */
#include "viewer/ViewerLibraryEditing.h"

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
#include "platform/ui/UIImageWriteToSavedPhotosAlbum.h"
#include "viewer/ViewerCollections.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>

#include <atomic>

namespace vorla {

namespace {

// Stands for an album without a title in the picker; the same in every language.
const QString untitledRow = QStringLiteral("---");

bool isVideo(const PHAsset& asset) {
    return asset.mediaType() == PHAssetMediaType::video;
}

QString localized(const char* key) {
    return NSLocalizedString(QString::fromUtf8(key));
}

}  // namespace

ViewerLibraryEditing::ViewerLibraryEditing(ViewerEditingScreen& screen, QObject* parent)
    : QObject(parent), screen_(screen) {}

ViewerLibraryEditing::~ViewerLibraryEditing() {
    // A picker still open goes with the viewer; it must not call back here.
    if (picker_)
        picker_->setDelegate(nullptr);
}

// ---- Delete and remove ---------------------------------------------------

void ViewerLibraryEditing::deleteImage(QObject* sender) {
    // What the photo and the album permit decides the course. Deleting alone goes straight to the
    // library without a sheet, and neither right does nothing. Removing alone gives a sheet with
    // Remove from Album and Cancel, and both rights add Delete between them.
    const std::optional<PHAsset> asset = screen_.currentlyViewedAsset();
    if (!asset)
        return;
    const std::optional<PHAssetCollection> album = screen_.currentAlbum();
    const QString albumTitle = album ? album->localizedTitle().value_or(QString()) : QString();
    const bool canDelete = asset->canPerformEditOperation(PHAssetEditOperation::deleteAsset);
    // True only with an album, so past the checks below there is one whose title the question can
    // name.
    const bool canRemove =
        album && album->canPerformEditOperation(PHCollectionEditOperation::removeContent);
    if (canDelete && !canRemove) {
        deleteImageFromLibrary();
        return;
    }
    if (!canRemove)
        return;
    const bool video = isVideo(*asset);
    const char* question =
        !canDelete ? (video ? "This video will be removed from the album \"%@\", but will "
                              "remain in your Photo Library."
                            : "This photo will be removed from the album \"%@\", but will "
                              "remain in your Photo Library.")
        : video    ? "Do you want to delete this video or remove it from the album \"%@\"?"
                   : "Do you want to delete this photo or remove it from the album \"%@\"?";
    auto* sheet =
        new UIAlertController(QString(), formatLocalized(localized(question), {albumTitle}),
                              UIAlertControllerStyle::actionSheet);
    // The actions run after this method has returned, when the viewer may have gone. They also
    // read the viewed photo and the album anew rather than using the ones read here.
    const QPointer<ViewerLibraryEditing> self(this);
    sheet->addAction({localized("Remove from Album"), UIAlertActionStyle::destructive,
                      [self](const UIAlertAction&) {
                          if (self)
                              self->removeImageFromAlbum();
                      }});
    if (canDelete)
        sheet->addAction(
            {localized("Delete"), UIAlertActionStyle::destructive, [self](const UIAlertAction&) {
                 if (self)
                     self->deleteImageFromLibrary();
             }});
    sheet->addAction({localized("Cancel"), UIAlertActionStyle::cancel, {}});
    // Where the sheet shows as a popover it points at the button, else at
    // the toolbar's right end.
    if (auto* item = dynamic_cast<UIBarButtonItem*>(sender); item && item->view())
        sheet->setBarButtonItem(item);
    else
        screen_.anchorSheetAtToolbar(*sheet);
    screen_.presentModally(sheet);
}

// Runs `request` inside a library change and takes the photo out of the viewer only once the
// change has succeeded. `request` answers whether it recorded anything; with false, or with a
// failed change, the viewer stays as it is and only the log tells of it.
void ViewerLibraryEditing::changeAndRemove(const PHAsset& asset, std::function<bool()> request) {
    const std::shared_ptr<PHPhotoLibrary> library = PHPhotoLibrary::shared();
    if (!library)
        return;
    // A block that records nothing succeeds: that is no removal.
    auto requested = std::make_shared<std::atomic<bool>>(false);
    const QPointer<ViewerLibraryEditing> self(this);
    // The flag is shared because both blocks run after this method may have returned, and atomic
    // because they need not run on the thread that made it.
    library->performChanges([request = std::move(request), requested] { *requested = request(); },
                            [self, asset, requested](bool success, const QString& error) {
                                // On the library's thread.
                                if (!success || !*requested) {
                                    debugLog(QStringLiteral("viewer: no change: %1").arg(error));
                                    return;
                                }
                                // `self` is tested in the main queue's block, not before it, as
                                // the viewer could go between the two. The asset travels along so
                                // that the screen is told which photo left, even if another one is
                                // shown by then.
                                DispatchQueue::main().async(handedOver([self, asset] {
                                    if (self)
                                        self->screen_.removeCurrentPhoto(asset);
                                }));
                            });
}

void ViewerLibraryEditing::deleteImageFromLibrary() {
    const std::optional<PHAsset> asset = screen_.currentlyViewedAsset();
    if (!asset)
        return;
    // The library asks the user first; a no fails the change.
    changeAndRemove(*asset, [asset = *asset] {
        PHAssetChangeRequest::deleteAssets({asset});
        return true;
    });
}

// Both values are copied into the block, since the optionals here end with the method. When the
// album yields no change request the block answers false, and the photo stays in the viewer.
void ViewerLibraryEditing::removeImageFromAlbum() {
    const std::optional<PHAsset> asset = screen_.currentlyViewedAsset();
    const std::optional<PHAssetCollection> album = screen_.currentAlbum();
    if (!asset || !album)
        return;
    changeAndRemove(*asset, [asset = *asset, album = *album] {
        const auto request = PHAssetCollectionChangeRequest::changeRequestForAssetCollection(album);
        if (!request)
            return false;
        request->removeAssets({asset});
        return true;
    });
}

// ---- Add to an album -----------------------------------------------------

void ViewerLibraryEditing::addImage(QObject*) {
    // `made` and `dialog` are the same object seen through two types: the first is what gets
    // presented or deleted, the second takes the picker's settings.
    UIViewController* made = screen_.instantiateDialog(PickerDialogEntry::storyboardIdentifier);
    auto* dialog = dynamic_cast<PickerDialogEntry*>(made);
    const std::optional<PHAsset> asset = screen_.currentlyViewedAsset();
    AppDelegate* delegate = screen_.appDelegate();
    // Until it is presented the dialog is ours, so it is deleted when anything needed is missing.
    // Deleting is harmless too when none was made.
    if (!dialog || !asset || !delegate) {
        delete made;
        return;
    }
    // Only albums that accept new content are offered. They are sorted before the titles are
    // built, because from here on the position in this list is what a picker row refers to.
    std::vector<std::shared_ptr<CollectionInfo>> albums;
    for (const auto& info : delegate->collectionInfos.get())
        if (info && info->asset().canPerformEditOperation(PHCollectionEditOperation::addContent))
            albums.push_back(info);
    sortCollectionInfosByTitle(albums);

    QStringList titles;
    titles.reserve(qsizetype(albums.size()) + 1);
    // New Album takes row 0, which puts albums[i] at row i + 1.
    titles << localized("New Album");
    const QString last = Settings::lastAddAlbumIdentifier.read();
    int initialRow = 0;
    for (std::size_t i = 0; i < albums.size(); ++i) {
        titles << albums[i]->title().value_or(untitledRow);
        // The album used last is preselected: with Alps and Rome listed and Rome used last, i is 1
        // and the row is 2. If it is not in the list any more, or none was stored, row 0 remains
        // and New Album is selected. Testing for 0 keeps the first match.
        if (initialRow == 0 && !last.isEmpty() && albums[i]->asset().localIdentifier() == last)
            initialRow = int(i) + 1;
    }
    dialog->setAlertTitle(localized("Add to Album"));
    dialog->setAlertMessage(QString());
    dialog->setApplyButtonTitle(localized("Add"));
    dialog->setPickerTitles(titles);
    dialog->setInitialSelectedRow(initialRow);
    const QPointer<ViewerLibraryEditing> self(this);
    // The handler keeps its own copy of the list, and with it the records, so a row still means
    // the album the user saw even if the delegate's collections change while the dialog is open.
    // The asset is fixed here too.
    dialog->setApplyHandler([self, asset = *asset, albums](int row) {
        if (self)
            self->addCurrentAssetToAlbum(row, asset, albums);
    });
    screen_.presentModally(made);
}

// Row 0 asks for a new album, and row r from 1 on means albums[r - 1]. With two albums the rows 1
// and 2 are valid, while 3 and negative rows do nothing.
void ViewerLibraryEditing::addCurrentAssetToAlbum(
    int row, const PHAsset& asset, const std::vector<std::shared_ptr<CollectionInfo>>& albums) {
    if (row == 0) {
        showNewAlbumAlert(asset);
        return;
    }
    if (row < 0 || std::size_t(row) > albums.size() || !albums[std::size_t(row) - 1])
        return;
    const PHAssetCollection album = albums[std::size_t(row) - 1]->asset();
    // Remembered whatever the change's outcome.
    Settings::lastAddAlbumIdentifier.write(album.localIdentifier());
    if (const std::shared_ptr<PHPhotoLibrary> library = PHPhotoLibrary::shared())
        library->performChanges([album, asset] {
            // An album that yields no change request leaves the block empty, and nothing is added.
            if (const auto request =
                    PHAssetCollectionChangeRequest::changeRequestForAssetCollection(album))
                request->addAssets({asset});
        });
}

// textFieldInputAction_ holds the index of the create button while the alert is open. The text
// field's handler uses it to switch the button on and off, and cancelling or creating clears it,
// so that a late text change finds no button to act on.
void ViewerLibraryEditing::showNewAlbumAlert(const PHAsset& asset) {
    if (!screen_.appDelegate())
        return;
    auto* alert = new UIAlertController(
        localized(isVideo(asset) ? "Create New Album and Add Video"
                                 : "Create New Album and Add Photo"),
        localized("Enter a name for this album."), UIAlertControllerStyle::alert);
    const QPointer<ViewerLibraryEditing> self(this);
    // The alert's own callbacks refer to it through this guarded pointer, which turns null when
    // the alert is deleted.
    const QPointer<UIAlertController> shown(alert);
    alert->addTextField([self, shown](QLineEdit* field) {
        field->setPlaceholderText(localized("Title"));
        // Every change of the text, typed, pasted or deleted: only an empty
        // name keeps the button off (a name of blanks is a name).
        QObject::connect(field, &QLineEdit::textChanged, field, [self, shown](const QString& text) {
            if (!self || !shown)
                return;
            if (const std::optional<int> action = self->textFieldInputAction())
                shown->setActionEnabled(*action, !text.isEmpty());
        });
    });
    alert->addAction(
        {localized("Cancel"), UIAlertActionStyle::cancel, [self](const UIAlertAction&) {
             if (self)
                 self->textFieldInputAction_.reset();
         }});
    // The button starts disabled because the field starts empty, and no text change has been
    // reported yet that could switch it off.
    const int create =
        alert->addAction({localized("Create & Add"), UIAlertActionStyle::defaultStyle,
                          [self, shown, asset](const UIAlertAction&) {
                              if (self && shown)
                                  self->createNewAlbumAndAdd(*shown, asset);
                              else if (self)
                                  self->textFieldInputAction_.reset();
                          },
                          /*enabled=*/false});
    alert->setPreferredAction(create);
    // The index is known only after the button was added, and it must be stored before the user
    // can type, hence ahead of the presentation.
    textFieldInputAction_ = create;
    screen_.presentModally(alert);
}

// `onOK` may be empty, which makes the message a plain notice. It runs only while this object
// lives, so a follow-up dialog is not opened for a viewer that has gone.
void ViewerLibraryEditing::showMessage(const QString& message, std::function<void()> onOK) {
    auto* alert = new UIAlertController(QString(), message, UIAlertControllerStyle::alert);
    const QPointer<ViewerLibraryEditing> self(this);
    alert->setPreferredAction(
        alert->addAction({localized("OK"), UIAlertActionStyle::defaultStyle,
                          [self, onOK = std::move(onOK)](const UIAlertAction&) {
                              if (self && onOK)
                                  onOK();
                          }}));
    screen_.presentModally(alert);
}

// Works in two library changes: the first creates the album, and the second adds the photo once
// the album can be fetched. Before that the name is compared with the titles the delegate knows,
// and a name already in use leads back to the name alert for the same photo.
void ViewerLibraryEditing::createNewAlbumAndAdd(UIAlertController& alert, const PHAsset& asset) {
    textFieldInputAction_.reset();
    // An alert without fields gives an empty name. The text is taken as typed, without trimming,
    // to match the rule that a name of blanks is a name.
    const QString name =
        alert.textFields().empty() ? QString() : alert.textFields().front()->text();
    AppDelegate* delegate = screen_.appDelegate();
    const std::shared_ptr<PHPhotoLibrary> library = PHPhotoLibrary::shared();
    if (!delegate || !library)
        return;
    const QPointer<ViewerLibraryEditing> self(this);
    // An é stored as the single character U+00E9 and one typed as e followed by U+0301 differ as
    // strings, yet they count as equal here.
    for (const auto& info : delegate->collectionInfos.get()) {
        // The same name in another Unicode form is the same name to the eye.
        if (info && info->title() && canonicallyEqual(*info->title(), name)) {
            showMessage(
                formatLocalized(localized("An album \"%@\" does already exist. Please enter a "
                                          "different name."),
                                {name}),
                [self, asset] {
                    if (self)
                        self->showNewAlbumAlert(asset);
                });
            return;
        }
    }
    // The name is data: it reaches the library as a value, nothing else.
    auto created = std::make_shared<std::optional<QString>>();
    library->performChanges(
        [name, created] {
            if (const auto request =
                    PHAssetCollectionChangeRequest::creationRequestForAssetCollection(name))
                if (const auto placeholder = request->placeholderForCreatedAssetCollection())
                    *created = placeholder->localIdentifier();
        },
        [self, name, created, asset](bool success, const QString& error) {
            // On the library's thread, after the change block.
            if (!error.isEmpty()) {
                debugLog(QStringLiteral("viewer: album not created: %1").arg(error));
                // Alerts belong to the main thread, and this runs on the library's.
                DispatchQueue::main().async(handedOver([self, name] {
                    if (self)
                        self->showMessage(formatLocalized(
                            localized("An album \"%@\" could not be created."), {name}));
                }));
                return;
            }
            // Without an error but also without success or an identifier there is no album to look
            // up, so it ends here with no message.
            if (!success || !*created)
                return;
            // The album is fetched afresh, since the second change needs a real album and not the
            // placeholder.
            const PHFetchResult<PHAssetCollection> fetched =
                PHAssetCollection::fetchAssetCollections(QStringList{**created});
            if (fetched.count() == 0)
                return;
            const PHAssetCollection album = fetched[0];
            // From here on nothing touches the viewer, so the photo is added to the new album even
            // when the viewer was closed meanwhile. The new album also becomes the one preselected
            // the next time a photo is added.
            Settings::lastAddAlbumIdentifier.write(album.localIdentifier());
            if (const std::shared_ptr<PHPhotoLibrary> shared = PHPhotoLibrary::shared())
                shared->performChanges([album, asset] {
                    if (const auto request =
                            PHAssetCollectionChangeRequest::changeRequestForAssetCollection(album))
                        request->addAssets({asset});
                });
        });
}

// ---- The camera ------------------------------------------------------------

bool ViewerLibraryEditing::hasCamera() {
    return UIImagePickerController::isSourceTypeAvailable(
        UIImagePickerControllerSourceType::camera);
}

// The overlays are hidden first, so they go even where there is no camera and nothing else
// happens.
void ViewerLibraryEditing::makePhoto() {
    screen_.hideOverlays();
    if (!hasCamera())
        return;
    auto* picker = new UIImagePickerController;
    picker->setDelegate(this);
    picker->setSourceType(UIImagePickerControllerSourceType::camera);
    // Kept so that the destructor can detach this object as the picker's delegate while the picker
    // is still open.
    picker_ = picker;
    screen_.presentModally(picker);
}

// The picker is dismissed whether or not it delivered an image; a null image is simply not saved.
void ViewerLibraryEditing::imagePickerControllerDidFinishPickingMediaWithInfo(
    UIImagePickerController&, const UIImagePickerControllerInfo& info) {
    if (!info.originalImage.isNull())
        UIImageWriteToSavedPhotosAlbum(info.originalImage);
    screen_.dismissPresented();
}

void ViewerLibraryEditing::imagePickerControllerDidCancel(UIImagePickerController&) {
    screen_.dismissPresented();
}

}  // namespace vorla
