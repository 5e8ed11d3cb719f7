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
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UIToolbar.h"
#include "viewer/ImageViewController.h"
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

ViewerLibraryEditing::ViewerLibraryEditing(ImageViewController& viewer) : viewer_(viewer) {
    setParent(&viewer);
}

ViewerLibraryEditing::~ViewerLibraryEditing() {
    // A picker still open goes with the viewer; it must not call back here.
    if (picker_)
        picker_->setDelegate(nullptr);
}

std::optional<PHAssetCollection> ViewerLibraryEditing::currentAlbum() const {
    const std::optional<qint64> index = viewer_.currentCollectionIndex();
    const auto& collections = viewer_.collections();
    if (!index || *index < 0 || *index >= qint64(collections.size()))
        return std::nullopt;
    return collections[std::size_t(*index)].collection;
}

// ---- Delete and remove ---------------------------------------------------

void ViewerLibraryEditing::deleteImage(QObject* sender) {
    const std::optional<PHAsset> asset = viewer_.currentlyViewedAsset();
    if (!asset)
        return;
    const std::optional<PHAssetCollection> album = currentAlbum();
    const QString albumTitle = album ? album->localizedTitle().value_or(QString()) : QString();
    const bool canDelete = asset->canPerformEditOperation(PHAssetEditOperation::deleteAsset);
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
    const QPointer<ImageViewController> viewer(&viewer_);
    sheet->addAction({localized("Remove from Album"), UIAlertActionStyle::destructive,
                      [viewer](const UIAlertAction&) {
                          if (viewer)
                              viewer->libraryEditing()->removeImageFromAlbum();
                      }});
    if (canDelete)
        sheet->addAction(
            {localized("Delete"), UIAlertActionStyle::destructive, [viewer](const UIAlertAction&) {
                 if (viewer)
                     viewer->libraryEditing()->deleteImageFromLibrary();
             }});
    sheet->addAction({localized("Cancel"), UIAlertActionStyle::cancel, {}});
    // Where the sheet shows as a popover it points at the button, else at
    // the toolbar's right end.
    if (auto* item = dynamic_cast<UIBarButtonItem*>(sender); item && item->view()) {
        sheet->setBarButtonItem(item);
    } else if (UIView* root = viewer_.view()) {
        const QRectF bounds = root->bounds();
        const double toolbarHeight = viewer_.toolbar() ? viewer_.toolbar()->sizeHint().height() : 0;
        sheet->setSourceView(
            root, QRectF(bounds.width() - 10, bounds.height() - toolbarHeight - 1, 0, 0));
    }
    viewer_.present(sheet, true);
}

void ViewerLibraryEditing::changeAndRemove(const PHAsset& asset, std::function<bool()> request) {
    const std::shared_ptr<PHPhotoLibrary> library = PHPhotoLibrary::shared();
    if (!library)
        return;
    // A block that records nothing succeeds: that is no removal.
    auto requested = std::make_shared<std::atomic<bool>>(false);
    const QPointer<ImageViewController> viewer(&viewer_);
    library->performChanges([request = std::move(request), requested] { *requested = request(); },
                            [viewer, asset, requested](bool success, const QString& error) {
                                // On the library's thread.
                                if (!success || !*requested) {
                                    debugLog(QStringLiteral("viewer: no change: %1").arg(error));
                                    return;
                                }
                                DispatchQueue::main().async(handedOver([viewer, asset] {
                                    if (viewer)
                                        viewer->removeCurrentPhoto(asset);
                                }));
                            });
}

void ViewerLibraryEditing::deleteImageFromLibrary() {
    const std::optional<PHAsset> asset = viewer_.currentlyViewedAsset();
    if (!asset)
        return;
    // The library asks the user first; a no fails the change.
    changeAndRemove(*asset, [asset = *asset] {
        PHAssetChangeRequest::deleteAssets({asset});
        return true;
    });
}

void ViewerLibraryEditing::removeImageFromAlbum() {
    const std::optional<PHAsset> asset = viewer_.currentlyViewedAsset();
    const std::optional<PHAssetCollection> album = currentAlbum();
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
    UIStoryboard* board =
        viewer_.storyboard() ? viewer_.storyboard() : UIStoryboard::named(QStringLiteral("Main"));
    UIViewController* made =
        board ? board->instantiateViewController(PickerDialogEntry::storyboardIdentifier) : nullptr;
    auto* dialog = dynamic_cast<PickerDialogEntry*>(made);
    const std::optional<PHAsset> asset = viewer_.currentlyViewedAsset();
    AppDelegate* delegate = AppDelegate::shared();
    if (!dialog || !asset || !delegate) {
        delete made;
        return;
    }
    std::vector<std::shared_ptr<CollectionInfo>> albums;
    for (const auto& info : delegate->collectionInfos.get())
        if (info && info->asset().canPerformEditOperation(PHCollectionEditOperation::addContent))
            albums.push_back(info);
    sortCollectionInfosByTitle(albums);

    QStringList titles;
    titles.reserve(qsizetype(albums.size()) + 1);
    titles << localized("New Album");
    const QString last = Settings::lastAddAlbumIdentifier.read();
    int initialRow = 0;
    for (std::size_t i = 0; i < albums.size(); ++i) {
        titles << albums[i]->title().value_or(untitledRow);
        if (initialRow == 0 && !last.isEmpty() && albums[i]->asset().localIdentifier() == last)
            initialRow = int(i) + 1;
    }
    dialog->setAlertTitle(localized("Add to Album"));
    dialog->setAlertMessage(QString());
    dialog->setApplyButtonTitle(localized("Add"));
    dialog->setPickerTitles(titles);
    dialog->setInitialSelectedRow(initialRow);
    const QPointer<ImageViewController> viewer(&viewer_);
    dialog->setApplyHandler([viewer, asset = *asset, albums](int row) {
        if (viewer)
            viewer->libraryEditing()->addCurrentAssetToAlbum(row, asset, albums);
    });
    viewer_.present(made, true);
}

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
            if (const auto request =
                    PHAssetCollectionChangeRequest::changeRequestForAssetCollection(album))
                request->addAssets({asset});
        });
}

void ViewerLibraryEditing::showNewAlbumAlert(const PHAsset& asset) {
    if (!AppDelegate::shared())
        return;
    auto* alert = new UIAlertController(
        localized(isVideo(asset) ? "Create New Album and Add Video"
                                 : "Create New Album and Add Photo"),
        localized("Enter a name for this album."), UIAlertControllerStyle::alert);
    const QPointer<ImageViewController> viewer(&viewer_);
    const QPointer<UIAlertController> shown(alert);
    alert->addTextField([viewer, shown](QLineEdit* field) {
        field->setPlaceholderText(localized("Title"));
        // Every change of the text, typed, pasted or deleted: only an empty
        // name keeps the button off (a name of blanks is a name).
        QObject::connect(field, &QLineEdit::textChanged, field,
                         [viewer, shown](const QString& text) {
                             if (!viewer || !shown)
                                 return;
                             if (const std::optional<int> action =
                                     viewer->libraryEditing()->textFieldInputAction())
                                 shown->setActionEnabled(*action, !text.isEmpty());
                         });
    });
    alert->addAction(
        {localized("Cancel"), UIAlertActionStyle::cancel, [viewer](const UIAlertAction&) {
             if (viewer)
                 viewer->libraryEditing()->textFieldInputAction_.reset();
         }});
    const int create =
        alert->addAction({localized("Create & Add"), UIAlertActionStyle::defaultStyle,
                          [viewer, shown, asset](const UIAlertAction&) {
                              if (viewer && shown)
                                  viewer->libraryEditing()->createNewAlbumAndAdd(*shown, asset);
                              else if (viewer)
                                  viewer->libraryEditing()->textFieldInputAction_.reset();
                          },
                          /*enabled=*/false});
    alert->setPreferredAction(create);
    textFieldInputAction_ = create;
    viewer_.present(alert, true);
}

void ViewerLibraryEditing::showMessage(const QString& message, std::function<void()> onOK) {
    auto* alert = new UIAlertController(QString(), message, UIAlertControllerStyle::alert);
    const QPointer<ImageViewController> viewer(&viewer_);
    alert->setPreferredAction(
        alert->addAction({localized("OK"), UIAlertActionStyle::defaultStyle,
                          [viewer, onOK = std::move(onOK)](const UIAlertAction&) {
                              if (viewer && onOK)
                                  onOK();
                          }}));
    viewer_.present(alert, true);
}

void ViewerLibraryEditing::createNewAlbumAndAdd(UIAlertController& alert, const PHAsset& asset) {
    textFieldInputAction_.reset();
    const QString name =
        alert.textFields().empty() ? QString() : alert.textFields().front()->text();
    AppDelegate* delegate = AppDelegate::shared();
    const std::shared_ptr<PHPhotoLibrary> library = PHPhotoLibrary::shared();
    if (!delegate || !library)
        return;
    const QPointer<ImageViewController> viewer(&viewer_);
    for (const auto& info : delegate->collectionInfos.get()) {
        // The same name in another Unicode form is the same name to the eye.
        if (info && info->title() && canonicallyEqual(*info->title(), name)) {
            showMessage(
                formatLocalized(localized("An album \"%@\" does already exist. Please enter a "
                                          "different name."),
                                {name}),
                [viewer, asset] {
                    if (viewer)
                        viewer->libraryEditing()->showNewAlbumAlert(asset);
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
        [viewer, name, created, asset](bool success, const QString& error) {
            // On the library's thread, after the change block.
            if (!error.isEmpty()) {
                debugLog(QStringLiteral("viewer: album not created: %1").arg(error));
                DispatchQueue::main().async(handedOver([viewer, name] {
                    if (viewer)
                        viewer->libraryEditing()->showMessage(formatLocalized(
                            localized("An album \"%@\" could not be created."), {name}));
                }));
                return;
            }
            if (!success || !*created)
                return;
            const PHFetchResult<PHAssetCollection> fetched =
                PHAssetCollection::fetchAssetCollections(QStringList{**created});
            if (fetched.count() == 0)
                return;
            const PHAssetCollection album = fetched[0];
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

void ViewerLibraryEditing::makePhoto() {
    viewer_.hideOverlays();
    if (!hasCamera())
        return;
    auto* picker = new UIImagePickerController;
    picker->setDelegate(this);
    picker->setSourceType(UIImagePickerControllerSourceType::camera);
    picker_ = picker;
    viewer_.present(picker, true);
}

void ViewerLibraryEditing::imagePickerControllerDidFinishPickingMediaWithInfo(
    UIImagePickerController&, const UIImagePickerControllerInfo& info) {
    if (!info.originalImage.isNull())
        UIImageWriteToSavedPhotosAlbum(info.originalImage);
    viewer_.dismiss(true);
}

void ViewerLibraryEditing::imagePickerControllerDidCancel(UIImagePickerController&) {
    viewer_.dismiss(true);
}

}  // namespace vorla
