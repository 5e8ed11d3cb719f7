#pragma once
// The export of the grid's selection: the selected photos and videos are
// fetched from the library one at a time, written into the export folder and
// handed to the document picker in export mode, which copies them where the
// user chooses. An activity overlay with a spinner and a cancel button covers
// the middle of the grid meanwhile.
//
// - `exportImages(order)`: starts an export of `order` (the selection in the
//   grid's order).
// - The collecting runs on the global queue of user-initiated quality and
//   drives a numbered ExportJob: each request is waited for on a fresh
//   semaphore of value 0, so the library is never asked for two items at
//   once. Images are named after the asset's first resource (a live photo
//   taking the data's extension), else "imageN", converted from HEIC and
//   HEIF and written; a video that comes as a file (AVURLAsset) is copied as
//   "videoN.<its extension>", any other re-wrapped by a passthrough export
//   session as "videoN.mp4". No file of the export replaces another.
// - A request that gives nothing, an error, a failed copy or write, or an
//   export session that does not complete ends the export after that item.
//   Its alert comes first, and the picker, for what was written before,
//   follows its dismissal: "Failed to Export Selected Items" when the export
//   folder could not be written (a full disk, a read-only folder), else
//   "Failed to Access Data of Selected Items" (an item that could not be
//   read or fetched).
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
// `showActivityView`, which may be called from any thread. The collecting
// thread, the handlers and the main thread share the current job (its stop
// flag and request in flight are its own, ExportJob.h) under one lock.

#include "model/ActivityImageProvider.h"
#include "model/ExportJob.h"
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

#include <atomic>
#include <memory>
#include <optional>
#include <variant>

namespace vorla {

class AppDelegate;

class GridExport : public UIDocumentPickerDelegate {
  public:
    // A written image, or a video's file.
    using Item = std::variant<std::shared_ptr<ActivityImageProvider>, QUrl>;

    // `delegate` owns the export folder and outlives this object; without it
    // nothing is exported.
    explicit GridExport(AppDelegate* delegate,
                        std::shared_ptr<ExportLibrary> library = std::make_shared<ExportLibrary>());
    ~GridExport() override;
    GridExport(const GridExport&) = delete;
    GridExport& operator=(const GridExport&) = delete;

    // Puts the hidden overlay in the middle of `parent`; alerts and the
    // picker are presented on `presenter`.
    void setUp(UIViewController& presenter, UIView& parent);

    // Replaces the library's side (tests); only while no export runs.
    void setLibrary(std::shared_ptr<ExportLibrary> library) { library_ = std::move(library); }

    // The grid is on screen: the chooser's folder dialog is built once the
    // main thread is idle, so that handing files to it later is quick.
    void gridAppeared();
    void exportImages(const QVector<PHAsset>& order);
    // The overlay's cancel button.
    void cancelExport();
    // Sets the stop flag and cancels what is in flight.
    void stopExport();
    bool abortExport() const;
    // Cancels the request in flight when the stop flag is set.
    void cancelImageDataRequest();
    // Fades the overlay in or out; any thread.
    void showActivityView(bool show);

    // From the start of an export until its collecting has ended.
    bool isCollecting() const;
    // The current export's end (its hand-over, or its drop when it was
    // stopped) has run on the main thread: nothing of it is left to come.
    bool hasEnded() const;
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
    struct Collected;
    static Collected collectExportItems(const std::shared_ptr<Shared>& shared, ExportJob& job,
                                        const QVector<PHAsset>& order, AppDelegate* delegate);
    std::shared_ptr<ExportJob> currentJob() const;
    void handOver(const std::shared_ptr<ExportJob>& job, const QVector<Item>& items,
                  ExportFailure failure);
    void presentPicker(const QVector<QUrl>& urls);
    void applyActivityView(bool show);

    AppDelegate* const delegate_;
    std::shared_ptr<ExportLibrary> library_;
    std::shared_ptr<Shared> shared_;
    // Set by the collecting thread when the export's collecting has ended.
    std::shared_ptr<std::atomic<bool>> collecting_;
    QPointer<UIViewController> presenter_;
    QPointer<UIVisualEffectView> activityView_;
    QPointer<UIActivityIndicatorView> activityIndicatorView_;
    QPointer<UIButton> cancelExportButton_;
    QPointer<UIDocumentPickerViewController> picker_;
    QPointer<UIAlertController> alert_;
    bool activityShown_ = false;
};

}  // namespace vorla
