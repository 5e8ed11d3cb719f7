#pragma once
// The viewer's changes of the photo library: deleting the shown photo or
// removing it from the album being browsed (the delete button's sheet),
// adding it to an album chosen in the picker dialog or to a new album named
// in an alert, and saving a photo taken with the camera.
//
// The screen is asked through ViewerEditingScreen (the viewer implements
// it): the shown photo, the album browsed, the delegate, where dialogs
// appear. Deletions and removals drop the photo from the screen's list once
// the library reports success (removeCurrentPhoto, which does nothing when
// the user has moved on meanwhile); a refused deletion
// question, a failed change and a removal the album does not allow are
// failures and leave the viewer as it is. Additions and new photos reach the
// screens through the library's change notification, like any other change.
//
// "lastAddAlbumIdentifier" holds the album added to last: written before the
// change to an existing album (whatever its outcome), and once a new album
// has been created.
//
// Threads: everything here runs on the main thread, except the library's
// completions, which run on the library's thread. Those hand every screen
// change to the main queue, where it is dropped when this object is gone
// (it goes with the viewer: Back, the Help action's pop). The completion of
// a new album also fetches the album, writes the key and adds the photo
// itself, on the library's thread, without the screen: the album exists by
// then, and it is the user's. Every handler of a sheet, alert, dialog or
// picker holds this object by a QPointer and does nothing once it is gone.

#include "platform/photos/PHAsset.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/ui/UIImagePickerController.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vorla {

class AppDelegate;
class CollectionInfo;
class UIAlertController;
class UIViewController;

// What the editing asks of the screen it edits for. Main thread only.
class ViewerEditingScreen {
  public:
    virtual ~ViewerEditingScreen() = default;
    // The asset the screen shows; none while it shows none.
    virtual std::optional<PHAsset> currentlyViewedAsset() const = 0;
    // The album being browsed, when the current collection is one.
    virtual std::optional<PHAssetCollection> currentAlbum() const = 0;
    // The application delegate the screen was handed; none without one.
    virtual AppDelegate* appDelegate() const = 0;
    // A dialog of the screen's storyboard ("PickerViewController"); none
    // when the storyboard has no such scene.
    virtual UIViewController* instantiateDialog(const QString& identifier) = 0;
    // Presents `controller` modally over the screen, animated; dismisses
    // what the screen presented.
    virtual void presentModally(UIViewController* controller) = 0;
    virtual void dismissPresented() = 0;
    // Points a sheet that no bar button opened at the toolbar's right end.
    virtual void anchorSheetAtToolbar(UIAlertController& sheet) = 0;
    virtual void hideOverlays() = 0;
    // `asset` was deleted or removed from the album: when the screen still
    // shows it, it leaves the list.
    virtual void removeCurrentPhoto(const PHAsset& asset) = 0;
};

class ViewerLibraryEditing : public QObject, public UIImagePickerControllerDelegate {
  public:
    // `screen` outlives this object (the viewer makes it its child).
    explicit ViewerLibraryEditing(ViewerEditingScreen& screen, QObject* parent = nullptr);
    ~ViewerLibraryEditing() override;

    // The delete button (sender: the bar button item that anchors the sheet;
    // anything else anchors it at the toolbar's right end): a sheet with
    // "Remove from Album", "Delete" and "Cancel" when both are possible, the
    // deletion at once when only it is, a note sheet with "Remove from
    // Album" when only the removal is, else nothing.
    void deleteImage(QObject* sender);
    // The shown photo, through the library's deletion question.
    void deleteImageFromLibrary();
    // The shown photo out of the current album.
    void removeImageFromAlbum();

    // "Add to Album": the picker dialog with "New Album" and the albums that
    // take photos, by title; the last one added to preselected.
    void addImage(QObject* sender);
    // The dialog's apply handler: row 0 the new-album alert, row n the n-th
    // album of `albums`; other rows nothing.
    void addCurrentAssetToAlbum(int row, const PHAsset& asset,
                                const std::vector<std::shared_ptr<CollectionInfo>>& albums);
    void showNewAlbumAlert(const PHAsset& asset);
    // The alert's "Create & Add": a name canonically equal to an album's
    // title is refused with an alert whose OK opens the name alert again;
    // otherwise the album is created and the photo added to it.
    void createNewAlbumAndAdd(UIAlertController& alert, const PHAsset& asset);
    // The index of "Create & Add" in the open new-album alert; none while no
    // such alert is open.
    std::optional<int> textFieldInputAction() const { return textFieldInputAction_; }

    // The camera: a picker when the machine has a camera, else nothing
    // beyond closing the overlays.
    void makePhoto();
    static bool hasCamera();
    // The picker's result goes to the library; then the picker is dismissed.
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        UIImagePickerController& picker, const UIImagePickerControllerInfo& info) override;
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override;

  private:
    // Runs `request` as a change; its success (the request made and the
    // change applied) drops the photo from the viewer.
    void changeAndRemove(const PHAsset& asset, std::function<bool()> request);
    void showMessage(const QString& message, std::function<void()> onOK = {});

    ViewerEditingScreen& screen_;
    std::optional<int> textFieldInputAction_;
    QPointer<UIImagePickerController> picker_;
};

}  // namespace vorla
