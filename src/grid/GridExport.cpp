/*
 * Turns a list of library assets into files and offers them to a document picker. On the main
 * thread exportImages publishes a new ExportJob in Shared and queues collectExportItems on a
 * background queue; the Collected result returns through the main queue to handOver, which drops
 * it, opens the picker or shows an alert first. Stopping marks the job and cancels what is in
 * flight: the collecting thread notices at its next check, and handOver checks once more. Blocks
 * that come back to the export hold Shared and reach the object through its owner pointer, which
 * the destructor clears.
 */
#include "grid/GridExport.h"

#include "model/AppDelegate.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/media/AVAssetExportSession.h"
#include "platform/media/AVURLAsset.h"
#include "platform/system/DebugLog.h"
#include "platform/system/FilePath.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIVisualEffectView.h"

#include <QDir>

#include <mutex>

namespace vorla {

namespace {

// setUp derives the whole layout from this size: the spinner's centre lies at x = 110, and the
// button, placed at y = 78, has 42 units of height left. A smaller height would clip the button,
// since the overlay clips to its bounds.
constexpr QSizeF overlaySize(220, 120);

}  // namespace

// --- Shared state ------------------------------------------------------------

struct GridExport::Shared {
    mutable std::mutex mutex;        // guards `job`
    std::shared_ptr<ExportJob> job;  // the current or last export
    // Main thread only: the export whose end ran last.
    std::weak_ptr<ExportJob> ended;

    // Held by a collecting thread for its whole export, so that a stopped
    // export has let go of the folder before the next one empties it.
    std::mutex collecting;
    // Main thread only: the export, until it is destroyed.
    GridExport* owner = nullptr;
};

// Both fields can be set at once: items written before a failure are kept beside it, so that the
// picker can still offer them.
struct GridExport::Collected {
    QVector<Item> items;
    // What ended the export early; `none` when every item was delivered.
    ExportFailure failure = ExportFailure::none;
};

// --- Collecting (the collecting thread) --------------------------------------

GridExport::Collected GridExport::collectExportItems(const std::shared_ptr<Shared>& shared,
                                                     ExportJob& job, const QVector<PHAsset>& order,
                                                     AppDelegate* delegate) {
    std::lock_guard collecting(shared->collecting);
    Collected result;
    // Checked only after the lock is held, so an export that was stopped while it waited for its
    // predecessor leaves the folder alone. It returns no items and no failure.
    if (job.isAborted() || delegate == nullptr || job.folder().isEmpty())
        return result;
    // Leftovers of an earlier export go first, which can be done only under the collecting lock.
    // The mkpath after it has nothing to do when the folder still exists and creates it, parents
    // included, when it does not.
    delegate->emptyExportDirectory();
    QDir().mkpath(job.folder());
    // The first failure is the one the user hears of.
    const auto fail = [&result](ExportFailure failure) {
        // Example: an image flagged as failed still carries bytes, and writing them fails too. The
        // first call records unreadable, the second one, unwritable, is ignored, and the alert
        // speaks of reading.
        if (result.failure == ExportFailure::none)
            result.failure = failure;
    };

    for (const PHAsset& asset : order) {
        if (job.isAborted())
            break;
        if (asset.mediaType() == PHAssetMediaType::image) {
            // An empty optional ends the loop without recording a failure. A result that is
            // present but failed or without data is a failure the user is told about.
            const std::optional<ExportImageData> image = job.awaitImageData(asset);
            if (!image)
                break;
            // The flag and the data are judged separately: bytes that arrive with a failure are
            // still written and kept, and the check at the end of the loop then ends the export.
            if (image->failed || image->data.isEmpty())
                fail(ExportFailure::unreadable);
            if (!image->data.isEmpty()) {
                debugLog(QStringLiteral("fetched image data %1 (%2 bytes)")
                             .arg(asset.localIdentifier())
                             .arg(image->data.size()));
                // A null provider adds no item and records no failure. A provider without a URL is
                // kept in the list; fileURLs decides later what the picker gets.
                std::shared_ptr<ActivityImageProvider> provider =
                    job.writeImage(asset, image->data, image->dataUTI);
                // A full or read-only folder: what could not be written is
                // not exported, and the user is told.
                if (provider && !provider->url())
                    fail(ExportFailure::unwritable);
                if (provider)
                    result.items.push_back(provider);
            }
        } else {
            // Every media type other than image takes this branch, not just video.
            const std::optional<ExportVideo> video = job.awaitVideo(asset);
            if (!video)
                break;
            if (video->failed)
                fail(ExportFailure::unreadable);
            // The cast also gives null when no video came at all. After a failed request the
            // second branch is then skipped, because the failure is already recorded; without a
            // failure an export session is asked for.
            if (auto file = std::dynamic_pointer_cast<AVURLAsset>(video->video)) {
                // A copy that ended because of a stop is no failure, so the stopped reason is not
                // passed on.
                const ExportCopy copy = job.copyVideo(FilePath::fromFileUrl(file->url()));
                if (copy.path)
                    result.items.push_back(QUrl::fromLocalFile(*copy.path));
                else if (copy.failure != ExportFailure::stopped)
                    fail(copy.failure);
            } else if (result.failure == ExportFailure::none) {
                // Not a file: a passthrough export session re-wraps it.
                const std::optional<std::shared_ptr<AVAssetExportSession>> session =
                    job.awaitExportSession(asset);
                // Two levels of absence: an empty optional ends the loop silently, while a present
                // but null session means that none could be had and counts as unreadable.
                if (!session)
                    break;
                if (!*session) {
                    fail(ExportFailure::unreadable);
                } else {
                    // The target must be known before the session runs, since it becomes the item
                    // on success and is given back to the job on failure.
                    const QString target = job.prepareSession(**session);
                    if (job.runSession(*session)) {
                        result.items.push_back(QUrl::fromLocalFile(target));
                    } else {
                        job.releaseFile(target);
                        fail(ExportFailure::unreadable);
                    }
                }
            }
        }
        // With five assets and an unreadable third one, the fourth is never requested, and the
        // items of the first two stay in the result.
        if (result.failure != ExportFailure::none || job.isAborted())
            break;
    }
    // A stopped export hands over no items, even those already written. Their files stay in the
    // folder until it is next emptied. A stop that comes after this check is caught by handOver.
    if (job.isAborted()) {
        debugLog("abort export");
        result.items.clear();
    }
    debugLog(QStringLiteral("collectExportItems: collected %1 of %2 items, failure %3")
                 .arg(result.items.size())
                 .arg(order.size())
                 .arg(int(result.failure)));
    return result;
}

// --- The export (main thread) ------------------------------------------------

GridExport::GridExport(AppDelegate* delegate, std::shared_ptr<ExportLibrary> library)
    : delegate_(delegate), library_(std::move(library)), shared_(std::make_shared<Shared>()) {
    // A plain back pointer, read and written on the main thread alone, which is why it needs no
    // lock.
    shared_->owner = this;
}

GridExport::~GridExport() {
    // The program may be quitting: stop the export and let its thread end
    // by itself, without waiting for it.
    shared_->owner = nullptr;
    // With the owner already cleared, the fade-out that this call queues, like a hand-over still
    // to come, finds no owner and does nothing.
    stopExport();
    if (picker_)
        picker_->setDelegate(nullptr);
}

void GridExport::setUp(UIViewController& presenter, UIView& parent) {
    presenter_ = &presenter;
    const QRectF bounds = parent.bounds();
    // Centred by hand: in a parent of 800 by 600 the centre is (400, 300), so the overlay starts
    // at (290, 240). The four flexible margins set below keep it in the middle when the parent is
    // resized.
    auto* overlay =
        new UIVisualEffectView(UIBlurEffect{UIBlurEffectStyle::regular},
                               QRectF(QPointF(bounds.center().x() - overlaySize.width() / 2,
                                              bounds.center().y() - overlaySize.height() / 2),
                                      overlaySize));
    overlay->setAutoresizingMask(
        UIViewAutoresizing::flexibleLeftMargin | UIViewAutoresizing::flexibleRightMargin |
        UIViewAutoresizing::flexibleTopMargin | UIViewAutoresizing::flexibleBottomMargin);
    overlay->setClipsToBounds(true);
    overlay->layer()->setCornerRadius(12);
    overlay->setHidden(true);

    auto* spinner = new UIActivityIndicatorView(UIActivityIndicatorViewStyle::large);
    spinner->setCenter(QPointF(overlaySize.width() / 2, 42));
    // Subviews of a visual effect view belong in its content view, not in the view itself.
    overlay->contentView()->addSubview(spinner);

    auto* cancel = new UIButton(UIButtonType::system);
    cancel->setTitle(NSLocalizedString(QStringLiteral("Cancel")), UIControlState::normal);
    const QSizeF size = cancel->intrinsicContentSize();
    cancel->setFrame(QRectF(QPointF((overlaySize.width() - size.width()) / 2, 78), size));
    cancel->addAction(UIControlEvents::touchUpInside, [this](QObject*) { cancelExport(); });
    overlay->contentView()->addSubview(cancel);

    parent.addSubview(overlay);
    activityView_ = overlay;
    activityIndicatorView_ = spinner;
    cancelExportButton_ = cancel;
}

void GridExport::gridAppeared() {
    if (presenter_)
        UIDocumentPickerViewController::prepareFolderDialogWhenIdle(*presenter_);
}

void GridExport::exportImages(const QVector<PHAsset>& order) {
    AppDelegate* delegate = delegate_;
    if (delegate == nullptr)
        return;
    // A second click while one runs starts anew: the running export stops,
    // and its results go nowhere.
    if (isCollecting())
        stopExport();
    auto job =
        std::make_shared<ExportJob>(library_, ExportNaming::numbered, delegate->exportDirURL.get());
    {
        // The lock covers just the pointer swap. From here on currentJob, and with it every stop,
        // refers to the new job.
        std::lock_guard lock(shared_->mutex);
        shared_->job = job;
    }
    // A new flag for each export: a stopped thread that finishes late clears its own flag and not
    // the one of the export that replaced it.
    collecting_ = std::make_shared<std::atomic<bool>>(true);
    // Queued behind the fade-out that a stop above may have queued, so the two run in that order
    // and the overlay ends up shown.
    showActivityView(true);
    // Normally the dialog was built while the grid sat idle; when it was
    // not, it is built now, in an event of its own, while the files are
    // collected.
    DispatchQueue::main().async([presenter = presenter_] {
        if (presenter)
            UIDocumentPickerViewController::prepareFolderDialog(*presenter);
    });
    std::shared_ptr<Shared> shared = shared_;
    // The block captures no `this`, so the thread may outlive the GridExport. The delegate is
    // captured as a raw pointer and has to live until the thread is done.
    DispatchQueue::global(DispatchQoS::userInitiated)
        .async([shared, job, collecting = collecting_, order, delegate] {
            Collected collected = collectExportItems(shared, *job, order, delegate);
            // Cleared before the hand-over is queued, so isCollecting can already be false while
            // hasEnded is still false.
            collecting->store(false);
            DispatchQueue::main().async([shared, job, collected = std::move(collected)] {
                // Recorded for stopped exports as well, and even when the owner is gone.
                shared->ended = job;
                if (shared->owner)
                    shared->owner->handOver(job, collected.items, collected.failure);
            });
        });
}

void GridExport::handOver(const std::shared_ptr<ExportJob>& job, const QVector<Item>& items,
                          ExportFailure failure) {
    // A stop that came after the collecting ended still keeps the picker away.
    if (job->isAborted()) {
        applyActivityView(false);
        return;
    }
    // The list can be empty without a failure, for example after an empty selection; then the
    // overlay fades and no picker opens. Otherwise it stays up until the picker is on screen.
    const QVector<QUrl> urls = fileURLs(items);
    if (failure == ExportFailure::none) {
        if (urls.isEmpty())
            applyActivityView(false);
        else
            presentPicker(urls);
        return;
    }
    if (urls.isEmpty())
        applyActivityView(false);
    if (!presenter_)
        return;
    const bool unwritable = failure == ExportFailure::unwritable;
    auto* alert = new UIAlertController(
        unwritable ? NSLocalizedString(QStringLiteral("Failed to Export Selected Items"))
                   : NSLocalizedString(QStringLiteral("Failed to Access Data of Selected Items")),
        unwritable ? NSLocalizedString(QStringLiteral("The files could not be written: the disk "
                                                      "may be full or the program's temporary "
                                                      "folder read-only."))
                   : NSLocalizedString(QStringLiteral("The file of a selected item could not be "
                                                      "read: it is missing, unreadable or "
                                                      "damaged.")),
        UIAlertControllerStyle::alert);
    // Weak, so that an open alert does not keep the state alive; the handler does nothing once the
    // export object is gone.
    std::weak_ptr<Shared> weak = shared_;
    alert->addAction({NSLocalizedString(QStringLiteral("OK")), UIAlertActionStyle::cancel,
                      [weak, job, urls](const UIAlertAction&) {
                          // The picker follows the alert, for what was
                          // written before the failure.
                          const std::shared_ptr<Shared> shared = weak.lock();
                          if (!shared || !shared->owner)
                              return;
                          shared->owner->alert_ = nullptr;
                          if (urls.isEmpty() || job->isAborted())
                              shared->owner->applyActivityView(false);
                          else
                              shared->owner->presentPicker(urls);
                      },
                      true});
    alert_ = alert;
    presenter_->present(alert, true);
}

void GridExport::presentPicker(const QVector<QUrl>& urls) {
    if (!presenter_) {
        applyActivityView(false);
        return;
    }
    auto* picker = new UIDocumentPickerViewController(urls, UIDocumentPickerMode::exportToService);
    // Set before presenting, so that no answer of the picker can be missed.
    picker->setDelegate(this);
    picker_ = picker;
    std::weak_ptr<Shared> weak = shared_;
    presenter_->present(picker, true, [weak] {
        if (const std::shared_ptr<Shared> shared = weak.lock(); shared && shared->owner)
            shared->owner->applyActivityView(false);
    });
}

// Keeps the order of the items. A video's URL is taken as it is; an image counts only when its
// provider's item is a URL of a local file, so a provider that yields anything else is left out.
QVector<QUrl> GridExport::fileURLs(const QVector<Item>& items) {
    QVector<QUrl> urls;
    for (const Item& item : items) {
        if (const QUrl* url = std::get_if<QUrl>(&item)) {
            urls.push_back(*url);
        } else if (const auto* provider =
                       std::get_if<std::shared_ptr<ActivityImageProvider>>(&item);
                   provider && *provider) {
            const QVariant value = (*provider)->item();
            if (value.typeId() == QMetaType::QUrl && value.toUrl().isLocalFile())
                urls.push_back(value.toUrl());
        }
    }
    return urls;
}

void GridExport::cancelExport() {
    stopExport();
}

void GridExport::stopExport() {
    // The flag has to be set first, because cancelImageDataRequest returns at once without it. A
    // job whose collecting has already ended is marked too, which keeps back a picker that is
    // still to come.
    if (const std::shared_ptr<ExportJob> job = currentJob())
        job->abort();
    cancelImageDataRequest();
}

// Returns a counted copy, so callers use the job without holding the lock, and it stays valid even
// if a new export replaces it. Null before the first export.
std::shared_ptr<ExportJob> GridExport::currentJob() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->job;
}

// Only asks whether the current job was stopped; it stops nothing itself.
bool GridExport::abortExport() const {
    const std::shared_ptr<ExportJob> job = currentJob();
    return job && job->isAborted();
}

void GridExport::cancelImageDataRequest() {
    if (!abortExport())
        return;
    showActivityView(false);
    // The waiting thread goes on, sees the flag and ends with nothing.
    currentJob()->cancelRequestInFlight();
}

bool GridExport::isCollecting() const {
    return collecting_ && collecting_->load();
}

// Compares with the current job: while a second export runs, `ended` still refers to the first one
// or to nothing, and the answer is false.
bool GridExport::hasEnded() const {
    const std::shared_ptr<ExportJob> job = currentJob();
    return job && shared_->ended.lock() == job;
}

PHImageRequestID GridExport::imageRequestID() const {
    const std::shared_ptr<ExportJob> job = currentJob();
    return job ? job->requestInFlight() : 0;
}

std::shared_ptr<AVAssetExportSession> GridExport::videoExportSession() const {
    const std::shared_ptr<ExportJob> job = currentJob();
    return job ? job->sessionInFlight() : nullptr;
}

void GridExport::showActivityView(bool show) {
    std::weak_ptr<Shared> weak = shared_;
    // Always queued, even when called on the main thread, so that calls take effect in the order
    // they were made.
    DispatchQueue::main().async([weak, show] {
        if (const std::shared_ptr<Shared> shared = weak.lock(); shared && shared->owner)
            shared->owner->applyActivityView(show);
    });
}

void GridExport::applyActivityView(bool show) {
    if (!activityView_ || show == activityShown_)
        return;
    // Holds the state aimed at, not what is visible: it changes at once, while the fade takes 0.3
    // seconds. The check above therefore makes a repeated request harmless to a running animation.
    activityShown_ = show;
    QPointer<UIVisualEffectView> overlay = activityView_;
    QPointer<UIActivityIndicatorView> spinner = activityIndicatorView_;
    if (show) {
        // Made transparent before it is unhidden, so it does not flash at full strength before the
        // fade.
        overlay->setAlpha(0);
        overlay->setHidden(false);
        if (cancelExportButton_)
            cancelExportButton_->setEnabled(true);
        if (spinner)
            spinner->startAnimating();
        UIView::animate(0.3, [overlay] {
            if (overlay)
                overlay->setAlpha(1);
        });
        return;
    }
    std::weak_ptr<Shared> weak = shared_;
    // Hiding and stopping the spinner wait for the end of the fade; done at once, they would cut
    // it off. If the overlay is shown again within the 0.3 seconds, activityShown_ is true by then
    // and the completion leaves it alone.
    UIView::animate(
        0.3,
        [overlay] {
            if (overlay)
                overlay->setAlpha(0);
        },
        [overlay, spinner, weak](bool) {
            // An export started meanwhile shows it again.
            const std::shared_ptr<Shared> shared = weak.lock();
            if (!overlay || !shared || !shared->owner || shared->owner->activityShown_)
                return;
            overlay->setHidden(true);
            if (spinner)
                spinner->stopAnimating();
        });
}

void GridExport::documentPickerDidPickDocumentsAt(UIDocumentPickerViewController&,
                                                  const QVector<QUrl>&) {
    // Forgotten here, so documentPicker() reports none even if the picker object lives on for a
    // while.
    picker_ = nullptr;
    if (delegate_)
        delegate_->emptyExportDirectory();
}

void GridExport::documentPickerWasCancelled(UIDocumentPickerViewController&) {
    picker_ = nullptr;
    if (delegate_)
        delegate_->emptyExportDirectory();
}

}  // namespace vorla
