/*
 * Keeps one current export for the viewer and plays videos. Work starts on the main thread, waits
 * and writes on a global queue, and comes back to the main queue to open the chooser, an alert or
 * the player. A shared Steps object crosses between the queues with the job, a guarded pointer
 * back and the progress view. Main-queue blocks ask again whether the owner lives and the export
 * still counts, because both can change while they are queued. The spinner and the end of a
 * session are matched against `current_`, so a replaced export cannot disturb its successor.
 */
#include "viewer/ViewerExport.h"

#include "imageviews/CircularProgressView.h"
#include "imageviews/ImgContainerView.h"
#include "imageviews/ImgViewProtocol.h"
#include "model/ActivityImageProvider.h"
#include "model/AppDelegate.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ThreadHandOver.h"
#include "platform/imagemanager/PHCachingImageManager.h"
#include "platform/media/AVURLAsset.h"
#include "platform/system/DebugLog.h"
#include "platform/system/FilePath.h"
#include "platform/ui/AVPlayerViewController.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertController.h"

#include <QDialog>
#include <QMenu>

#include <atomic>

namespace vorla {

namespace {

const QString unreadableMessage =
    QStringLiteral("The file could not be read: it is missing, unreadable or damaged.");
const QString unwritableMessage = QStringLiteral(
    "The file could not be written: the disk may be full or the program's temporary folder "
    "read-only.");

// The progress view of one request and whether a report has shown it.
// `view` is used on the main thread only.
struct RequestProgress {
    // Becomes null when the view is destroyed, so a late report finds nothing to draw on.
    QPointer<CircularProgressView> view;
    // Atomic because the download's worker sets it while the thread that waited for the result
    // reads it in resetShownProgress.
    std::atomic<bool> shown{false};
};

void onMain(std::function<void()> block) {
    DispatchQueue::main().async(handedOver(std::move(block)));
}

// The download's report on the image manager's worker: the view changes go
// to the main queue. (The export job's own handler has abandoned the request
// of a stopped export before.)
ExportJob::Progress showProgress(std::shared_ptr<RequestProgress> progress, bool showErrors) {
    return [progress = std::move(progress), showErrors](double value,
                                                        const std::optional<QString>& error) {
        debugLog(QStringLiteral("export: download progress %1").arg(value));
        // An error does not end the report: its value is still drawn by the second block, which
        // the main queue runs after this one.
        if (showErrors && error) {
            onMain([progress] {
                if (CircularProgressView* view = progress->view) {
                    view->isSuspended = true;
                    view->setNeedsDisplay();
                }
            });
        }
        // Set before the drawing is queued. A report that has returned before the result arrives
        // thus has its drawing ahead of the clearing in the main queue, and the clearing has the
        // last word.
        progress->shown = true;
        onMain([progress, value] {
            if (CircularProgressView* view = progress->view)
                showDownloadProgress(*view, value);
        });
    };
}

// After a result, stopped or not: a view that showed the download is left
// visible but clear.
void resetShownProgress(const std::shared_ptr<RequestProgress>& progress) {
    if (!progress->shown.load())
        return;
    onMain([progress] {
        if (CircularProgressView* view = progress->view) {
            // showDownloadProgress hides the view at 1, and this undoes it. A download that
            // finished and one cut short at 0.4 both end with the view not hidden and at alpha 0.
            view->setHidden(false);
            view->setAlpha(0);
        }
    });
}

// The chooser's answers reach the viewer only while it lives; owned by the
// chooser, so it lives as long as the chooser may call it.
class PickerForwarder : public QObject, public UIDocumentPickerDelegate {
  public:
    PickerForwarder(UIDocumentPickerViewController* picker, QPointer<QObject> owner,
                    UIDocumentPickerDelegate* delegate)
        : QObject(picker), owner_(std::move(owner)), delegate_(delegate) {}

    void documentPickerDidPickDocumentsAt(UIDocumentPickerViewController& picker,
                                          const QVector<QUrl>& urls) override {
        if (owner_)
            delegate_->documentPickerDidPickDocumentsAt(picker, urls);
    }
    void documentPickerWasCancelled(UIDocumentPickerViewController& picker) override {
        if (owner_)
            delegate_->documentPickerWasCancelled(picker);
    }

  private:
    // `delegate_` is a plain pointer that cannot tell when its object is gone. `owner_` vouches
    // for it, so the two must have the same lifetime.
    QPointer<QObject> owner_;
    UIDocumentPickerDelegate* delegate_;
};

}  // namespace

// Made on the main thread; the steps on the global queue read `job` and
// `progress`, and reach `owner` only on the main queue.
struct ViewerExport::Steps : std::enable_shared_from_this<Steps> {
    // Empty for a playback. unlessStopped and alert dereference it, so a playback may use onOwner
    // only.
    std::shared_ptr<ExportJob> job;
    QPointer<ViewerExport> owner;
    std::shared_ptr<RequestProgress> progress;

    // Runs `block` on the main queue while the owner lives.
    void onOwner(std::function<void(ViewerExport&)> block) const {
        // The block holds the steps until it has run. shared_from_this needs an object that a
        // shared_ptr already owns, so Steps must be created with make_shared.
        onMain([steps = shared_from_this(), block = std::move(block)] {
            if (ViewerExport* self = steps->owner)
                block(*self);
        });
    }
    // The same, unless the export has been stopped by then.
    void unlessStopped(std::function<void(ViewerExport&)> block) const {
        // The job is asked inside the main-queue block, not when the block is queued. abortExport
        // runs on the same thread, so it cannot come between this test and `block`.
        onOwner([job = job, block = std::move(block)](ViewerExport& self) {
            if (!job->isAborted())
                block(self);
        });
    }
    void alert(const QString& title, const QString& message) const {
        unlessStopped([title, message](ViewerExport& self) { self.presentAlert(title, message); });
    }
};

void showDownloadProgress(CircularProgressView& view, double progress) {
    // An exact comparison: 0.99 still shows the ring at full opacity, and only 1 itself hides it.
    const bool done = progress == 1;
    view.setHidden(done);
    view.setAlpha(done ? 0 : 1);
    view.current = progress;
    view.setNeedsDisplay();
}

// The viewer is kept twice: `viewer_` to call it, `viewerObject_` to learn in a later event
// whether it still exists. `delegate` and `activityIndicator` may be null and are tested before
// use.
ViewerExport::ViewerExport(AppDelegate* delegate, UIViewController& viewer,
                           UIDocumentPickerDelegate& pickerDelegate,
                           UIActivityIndicatorView* activityIndicator,
                           std::function<void()> hideOverlays)
    : QObject(&viewer),
      delegate_(delegate),
      viewer_(viewer),
      viewerObject_(&viewer),
      pickerDelegate_(pickerDelegate),
      hideOverlays_(std::move(hideOverlays)),
      activityIndicator_(activityIndicator),
      library_(std::make_shared<ExportLibrary>()) {
    // Files left over from an earlier export go whenever a viewer loads.
    if (delegate_)
        delegate_->emptyExportDirectory();
}

ViewerExport::~ViewerExport() {
    // Nothing is left to show: the wait in flight ends now.
    if (current_) {
        // The steps on the global queue have their own share of the job, so it can outlive this
        // object. It is stopped first, so that it already counts as stopped when the cancelled
        // request returns.
        current_->abort();
        current_->cancelRequestInFlight();
    }
}

void ViewerExport::setContainerView(ImgContainerView* container) {
    container_ = container;
}

bool ViewerExport::isExportAborted() const {
    // No job counts as aborted too: before the first export, and after an exportAsset call that
    // had no asset or no folder.
    return !current_ || current_->isAborted();
}

std::shared_ptr<AVAssetExportSession> ViewerExport::videoExportSession() const {
    return current_ ? current_->sessionInFlight() : nullptr;
}

// Each request gets a RequestProgress of its own, so `shown` speaks for that request alone even
// when two of them use the same view. Call it on the main thread, since it places the view.
std::shared_ptr<const ViewerExport::Steps> ViewerExport::newSteps(std::shared_ptr<ExportJob> job) {
    auto steps = std::make_shared<Steps>();
    steps->job = std::move(job);
    steps->owner = this;
    steps->progress = std::make_shared<RequestProgress>();
    steps->progress->view = takeProgressView();
    return steps;
}

QPointer<CircularProgressView> ViewerExport::takeProgressView() const {
    // Without a container or a centre view the result is null, and the request goes on with
    // nothing drawn. The view is looked up once, so a later change of the centre view does not
    // redirect the reports.
    ImgViewProtocol* centre = container_ ? container_->centerView : nullptr;
    if (!centre)
        return {};
    placeProgressView(*centre, progressViewSize(false));
    return centre->progressView();
}

void ViewerExport::abortExport() {
    // The job stays in `current_` after the stop, so that stopSpinnerFor still recognises it when
    // its steps end.
    if (current_)
        current_->abort();
}

void ViewerExport::viewerAppeared() {
    UIDocumentPickerViewController::prepareFolderDialogWhenIdle(viewer_);
}

void ViewerExport::exportAsset(const std::optional<PHAsset>& asset) {
    // The export before stops, with its spinner: two sessions would write
    // one "video.mp4".
    abortExport();
    // Must come before the reset: stopSpinnerFor acts only on the job that is still current.
    stopSpinnerFor(current_);
    // Emptied before the checks below, so a call that cannot start an export leaves no stopped job
    // behind as the current one.
    current_.reset();
    const QString folder = delegate_ ? delegate_->exportDirURL.get() : QString();
    if (!asset || folder.isEmpty())
        return;
    // Has to be set before the request starts, because startSteps takes its job from `current_`.
    current_ = std::make_shared<ExportJob>(library_, ExportNaming::single, folder);
    // Normally the dialog was built while the viewer sat idle; when it was
    // not (an Export right after the viewer appeared), it is built now, in
    // an event of its own, while the file is being written.
    onMain([self = QPointer<ViewerExport>(this)] {
        // The event may come after the viewer has closed. `viewer_` is a reference and cannot show
        // that, so `viewerObject_` is asked.
        if (self && self->viewerObject_)
            UIDocumentPickerViewController::prepareFolderDialog(self->viewer_);
    });
    // There is no third way: an asset of any other media type is requested as image data.
    if (asset->mediaType() == PHAssetMediaType::video)
        requestVideoForExport(*asset);
    else
        requestImageDataForExport(*asset);
}

void ViewerExport::presentAlert(const QString& title, const QString& message) {
    // Title and message arrive as untranslated keys and are looked up here, so callers must not
    // translate them first.
    auto* alert = new UIAlertController(NSLocalizedString(title), NSLocalizedString(message),
                                        UIAlertControllerStyle::alert);
    alert->addAction({NSLocalizedString(QStringLiteral("OK")), UIAlertActionStyle::cancel, {}});
    viewer_.present(alert, true);
}

void ViewerExport::stopSpinnerFor(const std::shared_ptr<ExportJob>& job) {
    // If export A ends after B has replaced it, A is not `current_` and B's spinner keeps turning.
    // A null job stops nothing, even when `current_` is null as well.
    if (activityIndicator_ && job && job == current_)
        activityIndicator_->stopAnimating();
}

// --- The steps, on a global queue --------------------------------------------

template <class Result>
void ViewerExport::startSteps(const PHAsset& asset, bool showErrors, Await<Result> await,
                              Next<Result> next) {
    // Taken on the main thread, before the block is queued: by the time the block runs, `current_`
    // may already be another job.
    std::shared_ptr<const Steps> steps = newSteps(current_);
    DispatchQueue::global(DispatchQoS::userInitiated)
        .async(handedOver([steps, asset, showErrors, await, next] {
            // Holds this thread until the request is answered or stopped. `await` is a member
            // function of the job, which lets photos and videos share this code.
            const std::optional<Result> result =
                ((*steps->job).*await)(asset, showProgress(steps->progress, showErrors));
            resetShownProgress(steps->progress);
            // Empty means stopped. A request that failed still has a result, with `failed` set,
            // and goes on to `next`.
            if (!result) {
                debugLog("export: stopped");
                return;
            }
            next(steps, asset, *result);
        }));
}

// --- A photo -----------------------------------------------------------------

void ViewerExport::requestImageDataForExport(const PHAsset& asset) {
    // The image request's download errors suspend the ring.
    startSteps<ExportImageData>(asset, true, &ExportJob::awaitImageData, &exportImageData);
}

void ViewerExport::exportImageData(const std::shared_ptr<const Steps>& steps, const PHAsset& asset,
                                   const ExportImageData& image) {
    // An error with bytes all the same still exports them.
    if (image.failed || image.data.isEmpty()) {
        debugLog(image.failed ? "export: the library could not give the photo"
                              : "export: the photo has no bytes");
        steps->alert(QStringLiteral("Failed to Access Photo Data"), unreadableMessage);
    }
    if (image.data.isEmpty())
        return;
    const std::shared_ptr<ActivityImageProvider> provider =
        steps->job->writeImage(asset, image.data, image.dataUTI);
    // Without a provider the export ends silently, whereas a provider without a url means that the
    // write failed, which the user is told.
    if (!provider)
        return;
    if (!provider->url()) {
        steps->alert(QStringLiteral("Failed to Export Photo"), unwritableMessage);
        return;
    }
    steps->unlessStopped(
        [written = *provider->url()](ViewerExport& self) { self.presentExportPicker(written); });
}

// --- A video -----------------------------------------------------------------

void ViewerExport::requestVideoForExport(const PHAsset& asset) {
    // Download errors leave the ring as it is here; a failure is told through the result's
    // `failed` instead.
    startSteps<ExportVideo>(asset, false, &ExportJob::awaitVideo, &exportVideoAsset);
}

void ViewerExport::exportVideoAsset(const std::shared_ptr<const Steps>& steps, const PHAsset& asset,
                                    const ExportVideo& video) {
    // There is no return after the alert: a video that came in spite of the error is still
    // exported, and without one the cast below gives null and the export session is tried.
    if (video.failed) {
        debugLog("export: the library could not give the video");
        steps->alert(QStringLiteral("Failed to Access Video Data"), unreadableMessage);
    }
    ExportJob& job = *steps->job;
    if (const auto file = std::dynamic_pointer_cast<const AVURLAsset>(video.video)) {
        const ExportCopy copy = job.copyVideo(FilePath::fromFileUrl(file->url()));
        if (copy.path) {
            steps->unlessStopped(
                [path = *copy.path](ViewerExport& self) { self.presentExportPicker(path); });
            return;
        }
        debugLog(QStringLiteral("export: the video was not copied: %1").arg(copy.error));
        // Two kinds of failure are shown, and any other ends with the log line above.
        // `video.failed` has already raised the same alert, so an unreadable file does not raise
        // it twice.
        if (copy.failure == ExportFailure::unwritable)
            steps->alert(QStringLiteral("Failed to Export Video"), unwritableMessage);
        else if (copy.failure == ExportFailure::unreadable && !video.failed)
            steps->alert(QStringLiteral("Failed to Access Video Data"), unreadableMessage);
        return;
    }
    // Not a file: a passthrough export session writes it.
    steps->unlessStopped([job = steps->job](ViewerExport& self) {
        // The same test as in stopSpinnerFor, so the spinner is started only for a job that can
        // also stop it.
        if (self.activityIndicator_ && job == self.current_)
            self.activityIndicator_->startAnimating();
    });
    // Empty at two levels: no optional means that the export was stopped, while an optional
    // holding a null pointer means that there is no session, which exportVideoWithSession handles.
    const std::optional<std::shared_ptr<AVAssetExportSession>> session =
        job.awaitExportSession(asset, showProgress(steps->progress, false));
    if (!session) {
        debugLog("export: stopped before the export session");
        // onOwner and not unlessStopped, which would drop the block for a stopped job and leave
        // the spinner turning.
        steps->onOwner([job = steps->job](ViewerExport& self) { self.stopSpinnerFor(job); });
        return;
    }
    exportVideoWithSession(steps, *session);
}

void ViewerExport::exportVideoWithSession(const std::shared_ptr<const Steps>& steps,
                                          const std::shared_ptr<AVAssetExportSession>& session) {
    if (!session) {
        debugLog("export: no export session");
        steps->onOwner([job = steps->job](ViewerExport& self) { self.stopSpinnerFor(job); });
        return;
    }
    const QString target = steps->job->prepareSession(*session);
    steps->job->runSession(session);
    // The status is read once runSession has returned and travels by value. A stopped export must
    // get here too, to end its spinner and close the overlays, hence onOwner.
    steps->onOwner([job = steps->job, status = session->status(), target](ViewerExport& self) {
        self.handleVideoExportCompletion(job, status, target);
    });
}

void ViewerExport::handleVideoExportCompletion(const std::shared_ptr<ExportJob>& job,
                                               AVAssetExportSessionStatus status,
                                               const QString& target) {
    // Null is turned away by itself, since it would equal an empty `current_`.
    if (!job || job != current_) {
        debugLog("export: an older export session finished");
        return;
    }
    // A session may complete just before the user stops the export. The job's answer then
    // outweighs the status, and the file is not offered.
    if (status == AVAssetExportSessionStatus::completed && !job->isAborted()) {
        QPointer<ViewerExport> self(this);
        // The spinner turns until the chooser has appeared. Passing `job` along keeps a newer
        // export's spinner going if one has started meanwhile.
        presentPicker(target, [self, job] {
            if (self)
                self->stopSpinnerFor(job);
        });
        return;
    }
    stopSpinnerFor(job);
    // A session that reports failure after a stop takes the log branch, so stopping raises no
    // alert.
    if (status == AVAssetExportSessionStatus::failed && !job->isAborted()) {
        debugLog("export: the export session failed");
        presentAlert(QStringLiteral("Failed to Access Video Data"), unreadableMessage);
    } else {
        debugLog(
            QStringLiteral("export: the export session ended with status %1").arg(int(status)));
    }
    // No chooser opens on this path, so the overlays are closed here instead of in presentPicker's
    // completion.
    if (hideOverlays_)
        hideOverlays_();
}

void ViewerExport::presentExportPicker(const QString& path) {
    presentPicker(path, {});
}

void ViewerExport::presentPicker(const QString& path, std::function<void()> afterShown) {
    auto* picker = new UIDocumentPickerViewController({FilePath(path).toFileUrl()},
                                                      UIDocumentPickerMode::moveToService);
    picker->setDelegate(new PickerForwarder(picker, viewerObject_, &pickerDelegate_));
    QPointer<ViewerExport> self(this);
    viewer_.present(picker, true, [self, afterShown = std::move(afterShown)] {
        // The presentation may end after this object is gone; `afterShown` is then dropped along
        // with the overlay call.
        if (!self)
            return;
        if (self->hideOverlays_)
            self->hideOverlays_();
        if (afterShown)
            afterShown();
    });
}

void ViewerExport::documentPickerWasCancelled() {
    // A cancelled file has not been moved away and would otherwise lie in the folder until the
    // next export viewer is made.
    if (delegate_)
        delegate_->emptyExportDirectory();
}

void ViewerExport::playVideo(const std::optional<PHAsset>& asset) {
    if (!asset || asset->mediaType() != PHAssetMediaType::video)
        return;
    if (hideOverlays_)
        hideOverlays_();
    // A playback leaves `current_` alone, so an export under way goes on beside it.
    auto progress = std::make_shared<RequestProgress>();
    progress->view = takeProgressView();
    PHVideoRequestOptions options;
    options.networkAccessAllowed = true;
    // A playback is never stopped.
    options.progressHandler = [shown = showProgress(progress, false)](
                                  double value, const std::optional<QString>& error, bool*,
                                  const QVariantMap&) { shown(value, error); };
    // The playback's own: no job, reached only on the main queue.
    auto steps = std::make_shared<Steps>();
    steps->owner = this;
    PHCachingImageManager().requestPlayerItem(
        *asset, options,
        [steps, progress](const std::shared_ptr<AVPlayerItem>& item, const QVariantMap& info) {
            // The answer may come on any thread: this call and onOwner both pass their work to the
            // main queue.
            resetShownProgress(progress);
            if (!item) {
                debugLog(
                    QStringLiteral("play: no player item%1")
                        .arg(info.contains(PHImageErrorKey)
                                 ? QStringLiteral(": ") + info.value(PHImageErrorKey).toString()
                                 : QString()));
                return;
            }
            steps->onOwner([item](ViewerExport& self) { self.presentPlayer(item); });
        });
}

void ViewerExport::presentPlayer(const std::shared_ptr<AVPlayerItem>& item) {
    auto* controller = new AVPlayerViewController;
    controller->setPlayer(std::make_unique<AVPlayer>(item));
    QPointer<AVPlayerViewController> shown(controller);
    viewer_.present(controller, true, [shown] {
        // Playback waits for the end of the presentation, by which time the controller may have
        // been closed or have lost its player.
        if (shown && shown->player())
            shown->player()->play();
    });
}

}  // namespace vorla
