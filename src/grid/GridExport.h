#pragma once
// The export of the grid's selection: the selected photos and videos are
// fetched from the library one at a time, written into the export folder and
// handed to the document picker in export mode, which copies them where the
// user chooses. An activity overlay with a spinner and a cancel button covers
// the middle of the grid meanwhile.
//
// - `exportImages(order)`: starts an export of `order` (the selection in the
//   grid's order). A grid without the application delegate exports nothing.
// - The collecting runs on the global queue of user-initiated quality and
//   waits for each request on a fresh semaphore of value 0, so the library
//   is never asked for two items at once. An image's bytes arrive on the main
//   queue; that handler only hands them over, and the collecting thread names
//   the file (the asset's first resource, a live photo taking the data's
//   extension, else "imageN"), converts HEIC and HEIF and writes it
//   (ActivityImageProvider). A video that comes as a file (AVURLAsset) is
//   copied as "videoN.<its extension>"; any other is re-wrapped by a
//   passthrough export session as "videoN.mp4". Video names are reserved in
//   UsedExportFileNames like the images', so no file of the export replaces
//   another.
// - A request that gives nothing, an error, a failed copy or write, or an
//   export session that does not complete ends the export after that item;
//   the alert "Failed to Access Data of Selected Items" comes first, and the
//   picker, for what was written before, follows its dismissal.
// - `stopExport()` (any change of the selection, an album operation, leaving
//   the grid) and the overlay's cancel button stop a running export: the
//   request or export session in flight is cancelled, the overlay fades out
//   and no picker comes.
// - Every export has its own state, shared with its requests' handlers: a
//   result that comes after its export was stopped changes nothing of a later
//   one. A new export's collecting starts once the stopped one has let go.
// - The picker's delegate empties the export folder after the copies and
//   after a cancel. Destroying the export (the grid goes, the program quits)
//   stops a running one without waiting for it.
//
// Threads: everything here is called on the main thread, except
// `showActivityView`, which may be called from any thread. The state that the
// collecting thread, the handlers and the main thread share (the current
// export's stop flag, `imageRequestID`, `videoExportSession`,
// `exportSemaphore`) lies under one lock.

#include "model/ActivityImageProvider.h"
#include "platform/imagemanager/PHImageManager.h"
#include "platform/photos/PHAsset.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDocumentPickerViewController.h"
#include "platform/ui/UIVisualEffectView.h"

#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVector>

#include <memory>
#include <optional>
#include <variant>

namespace vorla {

class AppDelegate;
class DispatchSemaphore;

// What an export asks of the photo library. By default the default image
// manager's requests and the asset's first resource; tests replace parts.
// Called on the collecting thread.
class GridExportLibrary {
  public:
    virtual ~GridExportLibrary() = default;
    virtual PHImageRequestID requestImageData(const PHAsset& asset,
                                              const PHImageRequestOptions& options,
                                              PHImageManager::ImageDataResultHandler handler);
    virtual PHImageRequestID requestAVAsset(const PHAsset& asset,
                                            const PHVideoRequestOptions& options,
                                            PHImageManager::AVAssetResultHandler handler);
    virtual PHImageRequestID requestExportSession(
        const PHAsset& asset, const PHVideoRequestOptions& options, const QString& preset,
        PHImageManager::ExportSessionResultHandler handler);
    virtual void cancelImageRequest(PHImageRequestID requestId);
    // The library's name of the asset's first file; none without files.
    virtual std::optional<QString> firstResourceName(const PHAsset& asset);
};

// The extension of an image's data type ("public.jpeg" gives "jpeg"); "jpg"
// without a type.
QString extensionForDataType(const QString& dataUTI);
// The proposed name of an exported image: the first resource's name (a live
// photo's with the data type's extension), else "image<counter>.<ext>".
QString exportImageName(const std::optional<QString>& firstResourceName, bool livePhoto,
                        const QString& dataUTI, int imageCounter);

class GridExport : public UIDocumentPickerDelegate {
  public:
    // A written image, or a video's file.
    using Item = std::variant<std::shared_ptr<ActivityImageProvider>, QUrl>;

    explicit GridExport(
        std::shared_ptr<GridExportLibrary> library = std::make_shared<GridExportLibrary>());
    ~GridExport() override;
    GridExport(const GridExport&) = delete;
    GridExport& operator=(const GridExport&) = delete;

    // Puts the hidden overlay in the middle of `parent`; alerts and the
    // picker are presented on `presenter`.
    void setUp(UIViewController& presenter, UIView& parent);

    // Replaces the library's side (tests); only while no export runs.
    void setLibrary(std::shared_ptr<GridExportLibrary> library) { library_ = std::move(library); }

    // The grid is on screen: the chooser's folder dialog is built once the
    // main thread is idle, so that handing files to it later is quick.
    void gridAppeared();
    void exportImages(const QVector<PHAsset>& order);
    // The overlay's cancel button.
    void cancelExport();
    // Sets the stop flag and cancels what is in flight.
    void stopExport();
    bool abortExport() const;
    void setAbortExport(bool abort);
    // Cancels the request in flight when the stop flag is set.
    void cancelImageDataRequest();
    // Fades the overlay in or out; any thread.
    void showActivityView(bool show);

    // From the start of an export until its collecting has ended.
    bool isCollecting() const;
    PHImageRequestID imageRequestID() const;
    std::shared_ptr<AVAssetExportSession> videoExportSession() const;

    UIVisualEffectView* activityView() const { return activityView_; }
    UIActivityIndicatorView* activityIndicatorView() const { return activityIndicatorView_; }
    UIButton* cancelExportButton() const { return cancelExportButton_; }
    // Whether the overlay is (being) shown.
    bool isActivityViewShown() const { return activityShown_; }
    // The picker or the failure alert while it is up (tests).
    UIDocumentPickerViewController* documentPicker() const { return picker_; }
    UIAlertController* failureAlert() const { return alert_; }

    // The files of `items` that the picker receives.
    static QVector<QUrl> fileURLs(const QVector<Item>& items);

    void documentPickerDidPickDocumentsAt(UIDocumentPickerViewController& picker,
                                          const QVector<QUrl>& urls) override;
    void documentPickerWasCancelled(UIDocumentPickerViewController& picker) override;

  private:
    struct Shared;
    struct Run;
    struct Collected;
    static Collected collect(const std::shared_ptr<Shared>& shared, GridExportLibrary& library,
                             const std::shared_ptr<Run>& run, const QVector<PHAsset>& order,
                             AppDelegate* delegate, const QString& exportFolder);
    void handOver(const std::shared_ptr<Run>& run, const QVector<Item>& items, bool success);
    void presentPicker(const QVector<QUrl>& urls);
    void applyActivityView(bool show);

    std::shared_ptr<GridExportLibrary> library_;
    std::shared_ptr<Shared> shared_;
    QPointer<UIViewController> presenter_;
    QPointer<UIVisualEffectView> activityView_;
    QPointer<UIActivityIndicatorView> activityIndicatorView_;
    QPointer<UIButton> cancelExportButton_;
    QPointer<UIDocumentPickerViewController> picker_;
    QPointer<UIAlertController> alert_;
    bool activityShown_ = false;
};

}  // namespace vorla
