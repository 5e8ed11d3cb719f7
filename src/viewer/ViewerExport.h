#pragma once
// The viewer's export and video playback: Export writes the shown photo or
// video into the export folder and hands the file to the folder chooser,
// which moves it where the user says; Play shows a video in the player.
// Both show a download from the user's cloud library in the centre image
// view's progress view.
//
// - Each export is an ExportJob of a single file (ExportJob.h), driven as
//   the grid drives its own: on a global queue of user-initiated quality
//   the job's requests are waited for, then the photo is named, converted
//   and written, or the video copied ("video." + its extension); one without
//   a file is written by a passthrough export session as "video.mp4" while
//   `activityIndicator` spins. The chooser opens on the main queue
//   afterwards.
// - `abortExport` (leaving the photo, closing the more overlay) stops the
//   current job: its download at its next progress report, its export
//   session at once. A new export stops the one before. Whether an export
//   was stopped is its job's answer alone: a stopped export writes no file,
//   opens no chooser and shows no alert.
// - A failure shows an alert: "Failed to Access Photo Data" or "Failed to
//   Access Video Data" when the item could not be had (the library's error,
//   a photo without bytes, a video file that cannot be read, a failed export
//   session), "Failed to Export Photo" or "Failed to Export Video" when the
//   export folder could not be written (a full disk, a read-only folder).
//
// Made with the application delegate, which gives the export folder (without
// it nothing is exported) and empties it. The owner is the viewer, the
// parent of this object. The steps on the global queue hold their job and
// reach this object only on the main queue, through a QPointer; handlers
// that outlive the viewer (the chooser's delegate, the player's
// presentation) do nothing once it is gone.
//
// Main thread only, apart from the export's steps on the global queue.

#include "model/ExportJob.h"
#include "platform/media/AVAssetExportSession.h"
#include "platform/photos/PHAsset.h"
#include "platform/ui/UIDocumentPickerViewController.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vorla {

class AppDelegate;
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
    // session writes. `delegate` outlives this object.
    ViewerExport(AppDelegate* delegate, UIViewController& viewer,
                 UIDocumentPickerDelegate& pickerDelegate,
                 UIActivityIndicatorView* activityIndicator, std::function<void()> hideOverlays);
    ~ViewerExport() override;

    // The image container whose centre view shows the progress.
    void setContainerView(ImgContainerView* container);
    // Replaces the library's side for the exports that start afterwards
    // (tests).
    void setLibrary(std::shared_ptr<ExportLibrary> library) { library_ = std::move(library); }

    // The viewer is on screen: the chooser's folder dialog is built once the
    // main thread is idle, so that an Export later does not wait for it.
    void viewerAppeared();
    // Starts an export of `asset` (nothing without one), stopping the one
    // before.
    void exportAsset(const std::optional<PHAsset>& asset);
    // Stops the current export (ExportJob::abort).
    void abortExport();
    // An export session has ended with `status` (main thread). For the
    // current export: the chooser for the target when it completed and the
    // export was not stopped, else the spinner stops (failed: the alert;
    // otherwise a line of the log) and the overlays close. An older
    // export's end changes nothing.
    void handleVideoExportCompletion(const std::shared_ptr<ExportJob>& job,
                                     AVAssetExportSessionStatus status, const QString& target);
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
    // The current export's job; none before the first export.
    const std::shared_ptr<ExportJob>& currentJob() const { return current_; }
    // The current export's session while it writes.
    std::shared_ptr<AVAssetExportSession> videoExportSession() const;
    UIActivityIndicatorView* activityIndicator() const { return activityIndicator_; }

    // What the steps of one export (or playback) on other threads hold:
    // its job, this object and its progress view (defined in the .cpp file).
    struct Steps;

  private:
    template <class Result>
    using Await = std::optional<Result> (ExportJob::*)(const PHAsset&, ExportJob::Progress);
    template <class Result>
    using Next = void (*)(const std::shared_ptr<const Steps>&, const PHAsset&, const Result&);

    void requestImageDataForExport(const PHAsset& asset);
    void requestVideoForExport(const PHAsset& asset);
    // On a global queue: the request of `await` with the centre view's ring
    // showing its download (`showErrors`: suspended on an error), the ring's
    // reset, then `next` with the result unless the export was stopped.
    template <class Result>
    void startSteps(const PHAsset& asset, bool showErrors, Await<Result> await, Next<Result> next);
    // On the global queue, after the request's wait.
    static void exportImageData(const std::shared_ptr<const Steps>& steps, const PHAsset& asset,
                                const ExportImageData& image);
    static void exportVideoAsset(const std::shared_ptr<const Steps>& steps, const PHAsset& asset,
                                 const ExportVideo& video);
    static void exportVideoWithSession(const std::shared_ptr<const Steps>& steps,
                                       const std::shared_ptr<AVAssetExportSession>& session);
    std::shared_ptr<const Steps> newSteps(std::shared_ptr<ExportJob> job);
    // The centre view's progress view, placed for a new request.
    QPointer<CircularProgressView> takeProgressView() const;
    void presentPicker(const QString& path, std::function<void()> afterShown);
    void presentAlert(const QString& title, const QString& message);
    // The spinner belongs to the current export; `job`'s end stops it when
    // it is that one.
    void stopSpinnerFor(const std::shared_ptr<ExportJob>& job);

    AppDelegate* const delegate_;
    UIViewController& viewer_;
    QPointer<QObject> viewerObject_;
    UIDocumentPickerDelegate& pickerDelegate_;
    std::function<void()> hideOverlays_;
    QPointer<ImgContainerView> container_;
    UIActivityIndicatorView* activityIndicator_ = nullptr;
    std::shared_ptr<ExportLibrary> library_;
    std::shared_ptr<ExportJob> current_;
};

// The progress view during a download: shown at full opacity with the
// progress, hidden (and clear) once it is 1; then redrawn.
void showDownloadProgress(CircularProgressView& view, double progress);

}  // namespace vorla
