#include "viewer/ViewerExport.h"

#include "imageviews/CircularProgressView.h"
#include "imageviews/ImgContainerView.h"
#include "imageviews/ImgViewProtocol.h"
#include "model/ActivityImageProvider.h"
#include "model/AppDelegate.h"
#include "model/ExportJob.h"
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

namespace vorla {

// One export (or one playback): its number, its job (with its stop flag)
// and its viewer. Made on the main thread; the handlers on other threads
// read only the atomics and the job, and reach `owner` only on the main
// queue.
struct ViewerExport::Run {
    quint64 number = 0;
    std::shared_ptr<ExportJob> job;
    std::shared_ptr<std::atomic<quint64>> latest;
    QPointer<ViewerExport> owner;

    // Neither stopped nor followed by a newer export.
    bool isLive() const { return !job->isAborted() && latest->load() == number; }
    bool isNewest() const { return latest->load() == number; }
};

namespace {

const QString accessMessage =
    QStringLiteral("The file could not be read: it is missing, unreadable or damaged.");

// The progress view of one request and whether a report has shown it.
// `view` is used on the main thread only.
struct RequestProgress {
    QPointer<CircularProgressView> view;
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
        if (showErrors && error) {
            onMain([progress] {
                if (CircularProgressView* view = progress->view) {
                    view->isSuspended = true;
                    view->setNeedsDisplay();
                }
            });
        }
        progress->shown = true;
        onMain([progress, value] {
            if (CircularProgressView* view = progress->view)
                showDownloadProgress(*view, value);
        });
    };
}

// After a result: a view that showed the download is left visible but clear.
void resetShownProgress(const std::shared_ptr<RequestProgress>& progress) {
    if (!progress->shown.load())
        return;
    onMain([progress] {
        if (CircularProgressView* view = progress->view) {
            view->setHidden(false);
            view->setAlpha(0);
        }
    });
}

QString exportFolder() {
    const AppDelegate* delegate = AppDelegate::shared();
    return delegate ? delegate->exportDirURL.get() : QString();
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
    QPointer<QObject> owner_;
    UIDocumentPickerDelegate* delegate_;
};

}  // namespace

void showDownloadProgress(CircularProgressView& view, double progress) {
    const bool done = progress == 1;
    view.setHidden(done);
    view.setAlpha(done ? 0 : 1);
    view.current = progress;
    view.setNeedsDisplay();
}

ViewerExport::ViewerExport(UIViewController& viewer, UIDocumentPickerDelegate& pickerDelegate,
                           UIActivityIndicatorView* activityIndicator,
                           std::function<void()> hideOverlays)
    : QObject(&viewer),
      viewer_(viewer),
      viewerObject_(&viewer),
      pickerDelegate_(pickerDelegate),
      hideOverlays_(std::move(hideOverlays)),
      activityIndicator_(activityIndicator),
      latest_(std::make_shared<std::atomic<quint64>>(0)) {
    // Files left over from an earlier export go whenever a viewer loads.
    if (AppDelegate* delegate = AppDelegate::shared())
        delegate->emptyExportDirectory();
}

ViewerExport::~ViewerExport() {
    if (current_)
        current_->job->abort();
    if (videoExportSession_)
        videoExportSession_->cancelExport();
}

void ViewerExport::setContainerView(ImgContainerView* container) {
    container_ = container;
}

bool ViewerExport::isExportAborted() const {
    return !current_ || current_->job->isAborted();
}

quint64 ViewerExport::exportNumber() const {
    return current_ ? current_->number : 0;
}

std::shared_ptr<ViewerExport::Run> ViewerExport::newRun() {
    auto run = std::make_shared<Run>();
    run->number = latest_->load() + 1;
    run->job = std::make_shared<ExportJob>(std::make_shared<ExportLibrary>(), ExportNaming::single,
                                           exportFolder());
    run->latest = latest_;
    run->owner = this;
    latest_->store(run->number);
    return run;
}

QPointer<CircularProgressView> ViewerExport::takeProgressView() const {
    ImgViewProtocol* centre = container_ ? container_->centerView : nullptr;
    if (!centre)
        return {};
    placeProgressView(*centre, progressViewSize(false));
    return centre->progressView();
}

void ViewerExport::abortExport() {
    if (current_)
        current_->job->abort();
    if (videoExportSession_)
        videoExportSession_->cancelExport();
}

void ViewerExport::viewerAppeared() {
    UIDocumentPickerViewController::prepareFolderDialogWhenIdle(viewer_);
}

void ViewerExport::exportAsset(const std::optional<PHAsset>& asset) {
    // The export before stops, its session too: two sessions would write
    // one "video.mp4".
    abortExport();
    videoExportSession_.reset();
    current_ = newRun();
    if (!asset)
        return;
    // Normally the dialog was built while the viewer sat idle; when it was
    // not (an Export right after the viewer appeared), it is built now, in
    // an event of its own, while the file is being written.
    onMain([self = QPointer<ViewerExport>(this)] {
        if (self && self->viewerObject_)
            UIDocumentPickerViewController::prepareFolderDialog(self->viewer_);
    });
    if (asset->mediaType() == PHAssetMediaType::video)
        requestVideoForExport(*asset);
    else
        requestImageDataForExport(*asset);
}

void ViewerExport::presentAccessAlert(const QString& title) {
    auto* alert = new UIAlertController(NSLocalizedString(title), NSLocalizedString(accessMessage),
                                        UIAlertControllerStyle::alert);
    alert->addAction({NSLocalizedString(QStringLiteral("OK")), UIAlertActionStyle::cancel, {}});
    viewer_.present(alert, true);
}

void ViewerExport::stopSpinner() {
    if (activityIndicator_)
        activityIndicator_->stopAnimating();
}

void ViewerExport::requestImageDataForExport(const PHAsset& asset) {
    std::shared_ptr<Run> run = current_;
    auto progress = std::make_shared<RequestProgress>();
    progress->view = takeProgressView();
    ExportJob& job = *run->job;
    // The result comes on the main queue.
    job.library().requestImageData(
        asset, job.imageOptions(showProgress(progress, true)),
        [run, progress, asset](const QByteArray& data, const QString& dataUTI, int,
                               const QVariantMap& info) {
            ViewerExport* self = run->owner;
            if (!self)
                return;
            if (info.contains(PHImageErrorKey)) {
                debugLog(QStringLiteral("export: no photo data: %1")
                             .arg(info.value(PHImageErrorKey).toString()));
                if (run->isNewest())
                    self->presentAccessAlert(QStringLiteral("Failed to Access Photo Data"));
            }
            resetShownProgress(progress);
            if (data.isEmpty()) {
                debugLog("export: the photo has no bytes");
                return;
            }
            if (!run->isLive()) {
                debugLog(QStringLiteral("export %1: stopped").arg(run->number));
                return;
            }
            // Decoding a 12-megapixel HEIC takes a second: not on the main thread.
            DispatchQueue::global(DispatchQoS::userInitiated)
                .async(handedOver([run, asset, data, dataUTI] {
                    if (!run->isLive())
                        return;
                    const std::shared_ptr<ActivityImageProvider> provider =
                        run->job->writeImage(asset, data, dataUTI);
                    if (!provider || !provider->url())
                        return;
                    const QString written = *provider->url();
                    onMain([run, written] {
                        ViewerExport* owner = run->owner;
                        if (owner && run->isLive())
                            owner->presentExportPicker(written);
                    });
                }));
        });
}

void ViewerExport::requestVideoForExport(const PHAsset& asset) {
    if (!AppDelegate::shared())
        return;
    std::shared_ptr<Run> run = current_;
    auto progress = std::make_shared<RequestProgress>();
    progress->view = takeProgressView();
    ExportJob& job = *run->job;
    // Video results come on a global queue: the copy runs right here.
    job.library().requestAVAsset(
        asset, job.videoOptions(showProgress(progress, false)),
        [run, progress, asset](const std::shared_ptr<AVAsset>& video,
                               const std::shared_ptr<AVAudioMix>&, const QVariantMap& info) {
            if (info.contains(PHImageErrorKey)) {
                debugLog(QStringLiteral("export: no video: %1")
                             .arg(info.value(PHImageErrorKey).toString()));
                onMain([run] {
                    if (ViewerExport* owner = run->owner; owner && run->isNewest())
                        owner->presentAccessAlert(QStringLiteral("Failed to Access Video Data"));
                });
            }
            resetShownProgress(progress);
            if (!run->isLive()) {
                debugLog(QStringLiteral("export %1: stopped").arg(run->number));
                return;
            }
            if (const auto file = std::dynamic_pointer_cast<const AVURLAsset>(video)) {
                QString error;
                const std::optional<QString> copy =
                    run->job->copyVideo(FilePath::fromFileUrl(file->url()), &error);
                if (!copy) {
                    debugLog(QStringLiteral("export: the video was not copied: %1").arg(error));
                    return;
                }
                onMain([run, copy = *copy] {
                    ViewerExport* owner = run->owner;
                    if (owner && run->isLive())
                        owner->presentExportPicker(copy);
                });
                return;
            }
            onMain([run, progress, asset] {
                ViewerExport* owner = run->owner;
                if (!owner || !run->isLive())
                    return;
                if (owner->activityIndicator_)
                    owner->activityIndicator_->startAnimating();
                ExportJob& job = *run->job;
                job.library().requestExportSession(
                    asset, job.videoOptions(showProgress(progress, false)),
                    AVAssetExportPresetPassthrough,
                    [run](const std::shared_ptr<AVAssetExportSession>& session,
                          const QVariantMap&) {
                        onMain([run, session] {
                            if (ViewerExport* self = run->owner)
                                self->exportVideoWithSession(run->number, session);
                        });
                    });
            });
        });
}

void ViewerExport::exportVideoWithSession(quint64 exportNumber,
                                          const std::shared_ptr<AVAssetExportSession>& session) {
    if (!current_ || current_->number != exportNumber) {
        // A newer export owns the spinner and the field.
        if (session)
            session->cancelExport();
        return;
    }
    std::shared_ptr<Run> run = current_;
    if (!session || run->job->isAborted()) {
        debugLog(session ? "export: stopped before the export session"
                         : "export: no export session");
        stopSpinner();
        return;
    }
    videoExportSession_ = session;
    if (run->job->folder().isEmpty()) {
        debugLog("export: no export folder");
        videoExportSession_.reset();
        stopSpinner();
        return;
    }
    // The session never replaces a file; the old one goes first, off the
    // main thread (a video's unlink may take a moment).
    DispatchQueue::global(DispatchQoS::userInitiated).async(handedOver([run, session] {
        const QString target = run->job->prepareSession(*session);
        session->exportAsynchronously([run, session, target] {
            onMain([run, session, target] {
                if (ViewerExport* owner = run->owner)
                    owner->handleVideoExportCompletion(run->number, session, target);
            });
        });
    }));
}

void ViewerExport::handleVideoExportCompletion(quint64 exportNumber,
                                               const std::shared_ptr<AVAssetExportSession>& session,
                                               const QString& target) {
    if (videoExportSession_ == session)
        videoExportSession_.reset();
    if (!current_ || current_->number != exportNumber) {
        debugLog(QStringLiteral("export %1: an older export session finished").arg(exportNumber));
        return;
    }
    const AVAssetExportSessionStatus status =
        session ? session->status() : AVAssetExportSessionStatus::failed;
    if (status == AVAssetExportSessionStatus::completed && !current_->job->isAborted()) {
        QPointer<ViewerExport> self(this);
        presentPicker(target, [self] {
            if (self)
                self->stopSpinner();
        });
        return;
    }
    stopSpinner();
    if (status == AVAssetExportSessionStatus::failed) {
        debugLog(QStringLiteral("export: the export session failed: %1")
                     .arg(session ? session->error() : QString()));
        presentAccessAlert(QStringLiteral("Failed to Access Video Data"));
    } else {
        debugLog(
            QStringLiteral("export: the export session ended with status %1").arg(int(status)));
    }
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
        if (!self)
            return;
        if (self->hideOverlays_)
            self->hideOverlays_();
        if (afterShown)
            afterShown();
    });
}

void ViewerExport::documentPickerWasCancelled() {
    if (AppDelegate* delegate = AppDelegate::shared())
        delegate->emptyExportDirectory();
}

void ViewerExport::playVideo(const std::optional<PHAsset>& asset) {
    if (!asset || asset->mediaType() != PHAssetMediaType::video)
        return;
    if (hideOverlays_)
        hideOverlays_();
    auto progress = std::make_shared<RequestProgress>();
    progress->view = takeProgressView();
    PHVideoRequestOptions options;
    options.networkAccessAllowed = true;
    // A playback is never stopped.
    options.progressHandler = [shown = showProgress(progress, false)](
                                  double value, const std::optional<QString>& error, bool*,
                                  const QVariantMap&) { shown(value, error); };
    // The playback's own: no number, no job, reached only on the main queue.
    auto run = std::make_shared<Run>();
    run->owner = this;
    PHCachingImageManager().requestPlayerItem(
        *asset, options,
        [run, progress](const std::shared_ptr<AVPlayerItem>& item, const QVariantMap& info) {
            resetShownProgress(progress);
            if (!item) {
                debugLog(
                    QStringLiteral("play: no player item%1")
                        .arg(info.contains(PHImageErrorKey)
                                 ? QStringLiteral(": ") + info.value(PHImageErrorKey).toString()
                                 : QString()));
                return;
            }
            onMain([run, item] {
                if (ViewerExport* owner = run->owner)
                    owner->presentPlayer(item);
            });
        });
}

void ViewerExport::presentPlayer(const std::shared_ptr<AVPlayerItem>& item) {
    auto* controller = new AVPlayerViewController;
    controller->setPlayer(std::make_unique<AVPlayer>(item));
    QPointer<AVPlayerViewController> shown(controller);
    viewer_.present(controller, true, [shown] {
        if (shown && shown->player())
            shown->player()->play();
    });
}

}  // namespace vorla
