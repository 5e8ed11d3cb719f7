/*
 * Asks for a folder, transfers the files there on a background queue and reports the outcome to
 * the delegate. presentOwnWay opens the folder dialog, chooseFolder remembers the answer and calls
 * startTransfer, and the worker's progress and result come back through the main queue to
 * transferProgressed and transferFinished. Every outcome ends in finish(), which acts once and
 * dismisses the picker. Separately, one folder dialog may be built ahead and kept in a static
 * slot, from which the next picker on the same window takes it.
 */
#include "platform/ui/UIDocumentPickerViewController.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ThreadHandOver.h"
#include "platform/system/DebugLog.h"
#include "platform/system/UserDefaults.h"
#include "platform/ui/Localization.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/UIAlertController.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTimer>

#include <atomic>
#include <mutex>

namespace vorla {

namespace {

const QString lastFolderKey = QStringLiteral("DocumentPickerLastFolder");
// A transfer that ends sooner shows no progress dialog at all.
constexpr int progressDelayMs = 400;
// The progress dialog counts in int while the transfer counts in 64 bits, so progress is scaled to
// this fixed range instead of being passed on as it is.
constexpr int progressSteps = 1000;
// Progress reports reach the main queue at most this often.
constexpr qint64 progressIntervalMs = 50;

// The dialog prepareFolderDialog built, until a picker takes it; a child of
// its window, so it goes with that window.
QPointer<QFileDialog>& preparedDialog() {
    static QPointer<QFileDialog> dialog;
    return dialog;
}

// A null window also matches a dialog that was built without a parent; preparedFolderDialog rules
// that case out itself.
bool preparedFor(const QWidget* window) {
    const QPointer<QFileDialog>& prepared = preparedDialog();
    return prepared != nullptr && prepared->parentWidget() == window;
}

// The main thread is taken for "idle" once it has been this long without a
// new request: long enough for a screen's first paint and its photo's
// loading to have passed.
constexpr int idleDelayMs = 1000;

// The screen whose window gets the next dialog built at idle, and the timer
// that waits for the quiet moment; the timer belongs to the application.
struct IdleRequest {
    // A QPointer, because the screen may be deleted during the wait; the timer then finds null and
    // builds nothing.
    QPointer<UIViewController> presenter;
    QPointer<QTimer> timer;
};

IdleRequest& idleRequest() {
    static IdleRequest request;
    return request;
}

// The starting folder is read when the dialog is built, which can be long before it is shown;
// presentOwnWay therefore compares it again.
QFileDialog* makeFolderDialog(QWidget* window) {
    auto* dialog = new QFileDialog(window, NSLocalizedString(QStringLiteral("Choose a Folder")),
                                   UIDocumentPickerViewController::initialFolder());
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, NSLocalizedString(QStringLiteral("Choose")));
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

QWidget* windowOf(UIViewController& presenter) {
    QWidget* page = presenter.pageWidget();
    return page != nullptr ? page->window() : nullptr;
}

}  // namespace

// What the worker and the main thread share for one transfer.
struct UIDocumentPickerViewController::Transfer {
    // Set on the main thread and read by the worker at each progress call, hence atomic; it needs
    // no lock.
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    QElapsedTimer sinceReport;  // under mutex
};

UIDocumentPickerViewController::UIDocumentPickerViewController(QVector<QUrl> urls,
                                                               UIDocumentPickerMode mode)
    : urls_(std::move(urls)), mode_(mode) {}

UIDocumentPickerViewController::~UIDocumentPickerViewController() {
    // The worker stops at its next report and its result is dropped; every
    // source it has not placed stays.
    if (transfer_)
        transfer_->cancelled = true;
    // Both dialogs are children of the window, not of the picker, so they would outlive it if they
    // were not deleted here. The QPointers are null if the window has already taken them along.
    delete folderDialog_.data();
    delete progressDialog_.data();
}

// Each candidate is checked on disk at every call, since a remembered folder may have been removed
// in the meantime.
QString UIDocumentPickerViewController::initialFolder() {
    const QString last = UserDefaults::standard().stringForKey(lastFolderKey);
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

void UIDocumentPickerViewController::prepareFolderDialog(UIViewController& presenter) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    QWidget* window = windowOf(presenter);
    if (preparedFor(window))
        return;
    QPointer<QFileDialog>& prepared = preparedDialog();
    // The slot holds a single dialog, so one built for another window is deleted before it is
    // replaced. Deleting null is harmless.
    delete prepared.data();
    prepared = makeFolderDialog(window);
}

void UIDocumentPickerViewController::prepareFolderDialogWhenIdle(UIViewController& presenter) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (preparedFolderDialog(windowOf(presenter)) != nullptr)
        return;
    IdleRequest& request = idleRequest();
    request.presenter = &presenter;
    // The timer is created and connected once, then reused; connecting it on each request would
    // run the handler several times per timeout.
    if (request.timer == nullptr) {
        request.timer = new QTimer(QCoreApplication::instance());
        request.timer->setSingleShot(true);
        QObject::connect(request.timer, &QTimer::timeout, [] {
            IdleRequest& due = idleRequest();
            UIViewController* asker = due.presenter;
            // Taken out before the checks, so a request that is turned down leaves nothing behind;
            // the call below for a busy screen puts it back.
            due.presenter = nullptr;
            // A screen that has gone, or one without a window yet, gets none.
            if (asker == nullptr || !asker->isShown() || windowOf(*asker) == nullptr)
                return;
            // Building now would stall a chooser or an alert on screen.
            if (asker->presentedViewController() != nullptr) {
                prepareFolderDialogWhenIdle(*asker);
                return;
            }
            prepareFolderDialog(*asker);
        });
    }
    // Starting a running timer starts its wait again: requests at 0 ms and 600 ms lead to one
    // build, at about 1600 ms, for the screen that asked last.
    request.timer->start(idleDelayMs);
}

QFileDialog* UIDocumentPickerViewController::preparedFolderDialog(const QWidget* window) {
    return window != nullptr && preparedFor(window) ? preparedDialog().data() : nullptr;
}

bool UIDocumentPickerViewController::isFolderDialogRequestPending() {
    const IdleRequest& request = idleRequest();
    return request.timer != nullptr && request.timer->isActive();
}

bool UIDocumentPickerViewController::presentOwnWay(UIViewController& presenter,
                                                   std::function<void()> completion) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // Kept in a QPointer, as the window may go before the progress dialog is built on it.
    window_ = windowOf(presenter);
    if (completion)
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(completion),
                                  Qt::QueuedConnection);
    if (mode_ != UIDocumentPickerMode::exportToService &&
        mode_ != UIDocumentPickerMode::moveToService) {
        debugLog("UIDocumentPickerViewController: only export and move are offered");
        // Put off to the next turn of the event loop, so that the picker is not dismissed while it
        // is still being presented.
        QTimer::singleShot(0, this, [this] { finish(false, {}); });
        return true;
    }
    QFileDialog* dialog = nullptr;
    QPointer<QFileDialog>& prepared = preparedDialog();
    if (preparedFor(window_)) {
        dialog = prepared.data();
        // Emptying the slot hands the dialog over to this picker, which deletes it in its
        // destructor. Left in place, the next picker on this window would take the same dialog.
        prepared = nullptr;
        // The folder last chosen may have changed since it was built.
        const QString folder = initialFolder();
        if (QDir(dialog->directory()).absolutePath() != QDir(folder).absolutePath())
            dialog->setDirectory(folder);
    } else {
        dialog = makeFolderDialog(window_);
    }
    folderDialog_ = dialog;
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& folder) { chooseFolder(folder); });
    connect(dialog, &QDialog::rejected, this, [this] { cancelFolderChoice(); });
    dialog->open();
    return true;
}

void UIDocumentPickerViewController::chooseFolder(const QString& folder) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // A second choice is ignored once a transfer runs or the picker has finished, so the files are
    // sent only once.
    if (finished_ || transfer_)
        return;
    if (folderDialog_ != nullptr) {
        folderDialog_->hide();
        // Not deleted at once: this method is reached from the dialog's own fileSelected signal,
        // and the dialog is still in use until that returns.
        folderDialog_->deleteLater();
    }
    UserDefaults::standard().setString(lastFolderKey, folder);
    startTransfer(folder);
}

void UIDocumentPickerViewController::cancelFolderChoice() {
    if (finished_ || transfer_)
        return;
    finish(false, {});
}

void UIDocumentPickerViewController::startTransfer(const QString& folder) {
    QVector<FilePath> sources;
    for (const QUrl& url : urls_)
        sources.push_back(FilePath::fromFileUrl(url));
    // Besides carrying the shared data, this object identifies the transfer: blocks that reach the
    // main queue compare it with transfer_ and do nothing when it no longer matches.
    transfer_ = std::make_shared<Transfer>();
    transfer_->sinceReport.start();

    auto* progress =
        new QProgressDialog(NSLocalizedString(QStringLiteral("Saving in the chosen folder…")),
                            NSLocalizedString(QStringLiteral("Cancel")), 0, progressSteps, window_);
    progressDialog_ = progress;
    progress->setWindowModality(Qt::WindowModal);
    // With either of these left on, reaching the last step would reset or hide the dialog by
    // itself, before transferFinished has run.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    // Shown by the timer below, not by QProgressDialog's own estimate.
    progress->setMinimumDuration(24 * 60 * 60 * 1000);
    progress->setValue(0);
    progress->hide();
    connect(progress, &QProgressDialog::canceled, this, [this] { cancelTransfer(); });
    // The dialog is the timer's context, so the call is dropped if the dialog is deleted first.
    // The test of transfer_ covers a transfer that ended within the delay while its dialog still
    // waits for deleteLater.
    QTimer::singleShot(progressDelayMs, progress, [this, progress] {
        if (transfer_ && progressDialog_ == progress)
            progress->show();
    });

    const FileTransfer::Mode mode = mode_ == UIDocumentPickerMode::moveToService
                                        ? FileTransfer::Mode::move
                                        : FileTransfer::Mode::copy;
    // The worker gets copies and shared ownership, never `this`, because the picker can be
    // destroyed while it runs. It only passes `self` along; the pointer is tested and used in the
    // blocks on the main queue.
    QPointer<UIDocumentPickerViewController> self(this);
    std::shared_ptr<Transfer> transfer = transfer_;
    DispatchQueue::global(DispatchQoS::userInitiated)
        .async(handedOver([self, transfer, sources, folder, mode, seam = seam_] {
            FileTransfer files(mode, folder);
            files.setSeam(seam);
            const FileTransferResult result =
                files.run(sources, [self, transfer](std::int64_t done, std::int64_t total) {
                    bool report = false;
                    {
                        std::lock_guard lock(transfer->mutex);
                        // The clock has run since the transfer began, so with calls at 10, 55, 80
                        // and 120 ms only those at 55 and 120 report: 80 is just 25 ms after the
                        // last report, 120 is 65 ms after it. The lock covers the clock alone and
                        // is released before anything is queued.
                        if (transfer->sinceReport.elapsed() >= progressIntervalMs) {
                            transfer->sinceReport.restart();
                            report = true;
                        }
                    }
                    if (report) {
                        DispatchQueue::main().async(handedOver([self, transfer, done, total] {
                            if (self != nullptr && self->transfer_ == transfer)
                                self->transferProgressed(done, total);
                        }));
                    }
                    return !transfer->cancelled.load();
                });
            DispatchQueue::main().async(handedOver([self, transfer, result] {
                if (self != nullptr && self->transfer_ == transfer)
                    self->transferFinished(result);
            }));
        }));
}

void UIDocumentPickerViewController::transferProgressed(std::int64_t done, std::int64_t total) {
    // The product is formed in 64 bits before the division: 3,000,000 of 12,000,000 gives
    // 3,000,000,000 / 12,000,000 = step 250, though the product exceeds a 32-bit int. A total of 0
    // is skipped, as it would divide by zero.
    if (progressDialog_ != nullptr && total > 0)
        progressDialog_->setValue(int(done * progressSteps / total));
}

// Only raises the flag. The picker stays until the worker has returned its result, and
// transferFinished then closes it by the status found there.
void UIDocumentPickerViewController::cancelTransfer() {
    if (transfer_)
        transfer_->cancelled = true;
}

void UIDocumentPickerViewController::transferFinished(const FileTransferResult& result) {
    // Reset first, so that the delayed show of the progress dialog finds no transfer and does
    // nothing.
    transfer_.reset();
    if (progressDialog_ != nullptr) {
        progressDialog_->hide();
        progressDialog_->deleteLater();
    }
    QVector<QUrl> placed;
    for (const FilePath& path : result.placed)
        placed.push_back(QUrl::fromLocalFile(path.displayString()));
    switch (result.status) {
        case FileTransferResult::Status::done:
            finish(true, placed);
            return;
        case FileTransferResult::Status::cancelled:
            finish(false, {});
            return;
        case FileTransferResult::Status::failed:
            break;
    }
    debugLog(QStringLiteral("UIDocumentPickerViewController: %1").arg(result.error));
    // The alert belongs to the screen below: the picker goes now.
    QPointer<UIViewController> presenter = presentingViewController();
    // The presenter was fetched before this call, and what follows uses only it and locals, not
    // the picker.
    finish(false, {});
    if (presenter == nullptr)
        return;
    auto* alert = new UIAlertController(
        QString(),
        NSLocalizedString(QStringLiteral("The file could not be saved in the chosen folder.")),
        UIAlertControllerStyle::alert);
    alert->setPreferredAction(alert->addAction(
        {NSLocalizedString(QStringLiteral("OK")), UIAlertActionStyle::cancel, {}}));
    // Once the picker's dismissal has run; the presenter keeps the alert
    // until then.
    alert->setParent(presenter);
    // With the presenter as context the call is dropped if that screen goes first, and the alert,
    // its child, is deleted with it.
    QTimer::singleShot(0, presenter, [presenter, alert] { presenter->present(alert, true); });
}

// The guard makes this run once, so the delegate hears of one outcome at most, whichever of the
// paths gets here first.
void UIDocumentPickerViewController::finish(bool picked, const QVector<QUrl>& placed) {
    if (finished_)
        return;
    finished_ = true;
    if (folderDialog_ != nullptr)
        folderDialog_->hide();
    // This chooser's dialog is spent: the next one is built while the
    // screen below sits idle, not when its Export is pressed.
    if (UIViewController* presenter = presentingViewController())
        prepareFolderDialogWhenIdle(*presenter);
    // The completion may run after the picker has been deleted, so it goes through a QPointer. The
    // delegate is looked up only then, which lets an owner reset it during the dismissal.
    QPointer<UIDocumentPickerViewController> self(this);
    dismiss(true, [self, picked, placed] {
        if (self == nullptr || self->delegate_ == nullptr)
            return;
        if (picked) {
            self->delegate_->documentPickerDidPickDocumentsAt(*self, placed);
        } else {
            self->delegate_->documentPickerWasCancelled(*self);
        }
    });
}

QFileDialog* UIDocumentPickerViewController::folderDialog() const {
    return folderDialog_;
}

}  // namespace vorla
