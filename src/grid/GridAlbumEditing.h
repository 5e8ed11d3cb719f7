#pragma once
// The grid's changes of the photo library with its selection: adding it to
// an album (an existing one chosen in the picker dialog, or one created on
// the spot), removing it from the album shown, and deleting it.
//
// - addToAlbumChoices: the albums that allow adding, in the plain order of
//   their titles (sortGridAlbumsByTitle); the picker's rows are "New Album"
//   and then the albums' titles, "---" for an album without title; the row
//   preselected is the remembered album's ("lastAddAlbumIdentifier"), else
//   "New Album".
// - albumTitleExists: whether an album record has the title, compared
//   canonically (NFC) and case-sensitively: "Holiday" and "holiday" differ.
// - addableToAlbums: the assets without those from shared albums, which no
//   other album may hold.
//
// GridAlbumEditing, owned by its grid, asks the grid through
// GridEditingScreen (the grid implements it): the selection, the album shown,
// the delegate, where dialogs appear, and the steps that end an operation.
// - addToAlbum: the picker dialog (storyboard identifier
//   PickerDialogEntry::storyboardIdentifier, filled through PickerDialogEntry).
//   A chosen album is remembered and gets the selection; "New Album" opens an
//   alert whose "Create & Add" is enabled while the name field holds text. A
//   name taken already is refused with an alert whose OK opens the dialog
//   again; a created album is remembered and gets the selection. Adding
//   leaves selection mode as soon as the change is handed to the library; a
//   selection with items of shared albums adds the others and says so in a
//   "Note" alert. Without the delegate nothing opens.
// - deleteImages: removes from the album shown, deletes from the library, or
//   asks which of the two in an action sheet, by what the album and the
//   assets allow. A deletion passes the library's deletion question; a
//   refusal is a failed change. Removal and deletion end alike: a success
//   drops the items from the grid (unless the selection changed meanwhile)
//   and leaves selection mode; a failure changes nothing.
// Every entry point stops a running export first.
//
// Threads: the entry points run on the main thread. The library runs the
// change blocks and their completions on its own thread; these only hand
// results to the main queue, where the handlers find this object through a
// QPointer and do nothing once it is gone (it goes with its grid).
// addSelectedAssetsToAlbum may be called from any thread.

#include "grid/GridSelection.h"
#include "model/ImageSelectionStorage.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHAssetCollection.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vorla {

class AppDelegate;
class CollectionInfo;
class UIAlertController;
class UIViewController;

struct AddToAlbumChoices {
    std::vector<std::shared_ptr<CollectionInfo>> albums;
    QStringList pickerTitles;
    int initialSelectedRow = 0;
};

AddToAlbumChoices addToAlbumChoices(const CollectionInfoDictionary& collections,
                                    const QString& lastAddAlbumIdentifier);
bool albumTitleExists(const CollectionInfoDictionary& collections, const QString& title);
// `dropped` (when given) tells whether an asset was left out.
QVector<PHAsset> addableToAlbums(const QVector<PHAsset>& assets, bool* dropped = nullptr);

// What the album editing asks of the grid it edits for. Main thread only.
class GridEditingScreen {
  public:
    virtual ~GridEditingScreen() = default;
    // The application delegate the grid was handed; none without one.
    virtual AppDelegate* appDelegate() const = 0;
    // The selection in the grid's order.
    virtual QVector<PHAsset> selectedAssets() const = 0;
    // Whether the library allows deleting every selected asset.
    virtual bool canDeleteSelectedAssets() const = 0;
    // The album the grid shows, when it shows one.
    virtual std::optional<PHAssetCollection> shownAlbum() const = 0;
    virtual QString selectionText(SelectionTextKind kind) const = 0;
    virtual void stopExport() = 0;
    // A dialog of the grid's storyboard; none when it has no such scene.
    virtual UIViewController* instantiateDialog(const QString& identifier) = 0;
    // Presents `controller` modally over the grid, animated.
    virtual void presentModally(UIViewController* controller) = 0;
    // Points a sheet that no bar button opened at the toolbar's right end
    // while the toolbar shows.
    virtual void anchorSheetAtToolbar(UIAlertController& sheet) = 0;
    virtual void leaveSelectionMode() = 0;
    // Drops the selected photos from the grid's list and empties the
    // selection.
    virtual void dropSelectedPhotos() = 0;
};

class GridAlbumEditing : public QObject {
  public:
    // `screen` outlives this object (the grid owns it).
    explicit GridAlbumEditing(GridEditingScreen& screen, QObject* parent = nullptr);

    void addToAlbum();
    void addToAlbumPickerApplied(int row,
                                 const std::vector<std::shared_ptr<CollectionInfo>>& albums);
    void showCreateAlbumDialog(const QVector<PHAsset>& assets);
    void createAlbumAndAdd(const QString& name, const QVector<PHAsset>& assets);
    static void addSelectedAssetsToAlbum(QPointer<GridAlbumEditing> editing,
                                         const QVector<PHAsset>& assets,
                                         const PHAssetCollection& collection);

    // `sender`: the pressed bar button item, whose widget anchors the sheet,
    // or anything else (the toolbar's end anchors it then).
    void deleteImages(QObject* sender);
    void removeImagesFromAlbum();
    void deleteImagesFromLibrary();

    // The open create-album alert and the index of its "Create & Add".
    UIAlertController* createAlbumAlert() const;
    int createActionIndex() const { return createAction_; }

  private:
    // Runs `change` on the library with the selection as it is now; the end
    // that removal and deletion share follows (`done`: its log line).
    void changeSelection(std::function<void(const QVector<PHAsset>&)> change, const QString& done);
    void updateDisplayAfterChange(const QVector<PHAsset>& changed, const QString& text);

    GridEditingScreen& screen_;
    // The alert (a UIAlertController), held as a QObject so that this header
    // needs no widgets.
    QPointer<QObject> createAlert_;
    int createAction_ = -1;
};

}  // namespace vorla
