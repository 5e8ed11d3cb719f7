#pragma once
// The viewer's export and video playback: Export writes the shown photo or
// video into the export folder and hands the file to the folder chooser,
// which moves it where the user says; Play shows a video in the player.
// Both show a download from the user's cloud library in the centre image
// view's progress view.
//
// - Each export is an ExportJob of a single file (ExportJob.h: the
//   requests, the names, the conversion and the copy). A photo's data
//   arrives on the main queue, so the naming, the HEIC conversion and the
//   write run on a global queue of user-initiated quality, and the chooser
//   opens on the main queue afterwards.
// - A video is copied file to file ("video." + its extension); one without
//   a file is written by a passthrough export session as "video.mp4", while
//   `activityIndicator` spins.
// - Every export carries a number. `abortExport` (leaving the photo,
//   closing the more overlay) stops the current one at its next progress
//   report and cancels its session; a new export stops the one before. A
//   handler acts only for the export it belongs to while that one is
//   current and not stopped: a stopped or older export writes no file of
//   its own any more, opens no chooser and leaves a newer session alone.
// - Failures end the export without a word but one line of the debug log
//   (no bytes, a full disk, a missing export folder, a vanished video);
//   the library's errors, and a failed export session, show the alerts
//   "Failed to Access Photo Data" and "Failed to Access Video Data".
//
// The owner is the viewer, the parent of this object. Handlers that outlive
// it (progress, results, the session's completion, the chooser's delegate,
// the player's presentation) hold it and the captured progress view through
// QPointers and do nothing once either is gone.
//
// Main thread only, apart from what the handlers do on the image manager's
// and the global queues, which reach this object only through the main
// queue.

#include "platform/media/AVAssetExportSession.h"
#include "platform/photos/PHAsset.h"
#include "platform/ui/UIDocumentPickerViewController.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace vorla {

class AVPlayerItem;
class CircularProgressView;
class ImgContainerView;
class UIActivityIndicatorView;
class UIViewController;

class ViewerExport : public QObject {
  public:
    // `viewer` presents the alerts, the chooser and the player and becomes
    // the parent; the chooser's answers go to `pickerDelegate` (the viewer)
    // while the viewer lives. `hideOverlays` closes the viewer's overlays.
    // `activityIndicator` is the viewer's spinner, turning while an export
    // session writes.
    ViewerExport(UIViewController& viewer, UIDocumentPickerDelegate& pickerDelegate,
                 UIActivityIndicatorView* activityIndicator, std::function<void()> hideOverlays);
    ~ViewerExport() override;

    // The image container whose centre view shows the progress.
    void setContainerView(ImgContainerView* container);

    // The viewer is on screen: the chooser's folder dialog is built once the
    // main thread is idle, so that an Export later does not wait for it.
    void viewerAppeared();
    // Starts an export of `asset` (nothing without one), stopping the one
    // before.
    void exportAsset(const std::optional<PHAsset>& asset);
    // Stops the current export at its next progress report and cancels its
    // export session.
    void abortExport();
    // The export session's result (main thread); none stops the spinner.
    void exportVideoWithSession(quint64 exportNumber,
                                const std::shared_ptr<AVAssetExportSession>& session);
    // The session has finished (main thread): the chooser for the target
    // when it completed and its export is current, else the spinner stops
    // (failed: the alert; cancelled: a line of the log) and the overlays
    // close. The field is cleared only when it holds this session.
    void handleVideoExportCompletion(quint64 exportNumber,
                                     const std::shared_ptr<AVAssetExportSession>& session,
                                     const QString& target);
    // The chooser in move mode for one file, with the viewer as its delegate;
    // the overlays close once it has appeared.
    void presentExportPicker(const QString& path);
    // The chooser was cancelled: the export folder is emptied.
    void documentPickerWasCancelled();

    // Plays `asset` when it is a video: the overlays close, the player item
    // is requested and shown in the player, which starts once presented.
    void playVideo(const std::optional<PHAsset>& asset);
    void presentPlayer(const std::shared_ptr<AVPlayerItem>& item);

    // State, for the viewer and its tests.
    bool isExportAborted() const;
    quint64 exportNumber() const;
    const std::shared_ptr<AVAssetExportSession>& videoExportSession() const {
        return videoExportSession_;
    }
    UIActivityIndicatorView* activityIndicator() const { return activityIndicator_; }

    // What one export shares with its handlers (defined in the .cpp file).
    struct Run;

  private:
    void requestImageDataForExport(const PHAsset& asset);
    void requestVideoForExport(const PHAsset& asset);
    // The centre view's progress view, placed for a new request.
    QPointer<CircularProgressView> takeProgressView() const;
    std::shared_ptr<Run> newRun();
    void presentPicker(const QString& path, std::function<void()> afterShown);
    void presentAccessAlert(const QString& title);
    void stopSpinner();

    UIViewController& viewer_;
    QPointer<QObject> viewerObject_;
    UIDocumentPickerDelegate& pickerDelegate_;
    std::function<void()> hideOverlays_;
    QPointer<ImgContainerView> container_;
    UIActivityIndicatorView* activityIndicator_ = nullptr;
    std::shared_ptr<Run> current_;
    // The number of the newest export, read by the handlers on other threads.
    std::shared_ptr<std::atomic<quint64>> latest_;
    std::shared_ptr<AVAssetExportSession> videoExportSession_;
};

// The progress view during a download: shown at full opacity with the
// progress, hidden (and clear) once it is 1; then redrawn.
void showDownloadProgress(CircularProgressView& view, double progress);

}  // namespace vorla
