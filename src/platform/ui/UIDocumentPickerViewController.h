#pragma once
// The document picker: a folder chooser into which files are exported
// (copied, mode 2) or moved (mode 3). Present it with
// `UIViewController::present`; like an alert it shows itself (a window-modal
// folder dialog, opened at the last folder chosen, else the Pictures folder)
// and never runs a nested event loop.
//
// Once a folder is chosen the files go there off the main thread
// (FileTransfer: nothing is replaced, no link is followed, a move within one
// file system is a rename, every source stays on failure), behind a
// window-modal progress dialog with Cancel when it takes a moment. Then the
// picker is dismissed and its delegate told:
// - documentPickerDidPickDocumentsAt with the files placed in the folder;
// - documentPickerWasCancelled when the user cancels the folder dialog or
//   the transfer (files already placed stay), or after the alert "The file
//   could not be saved in the chosen folder." when it fails.
//
// Main thread only (asserted in test builds); the delegate is called there.

#include "platform/system/FilePath.h"
#include "platform/system/FileTransfer.h"
#include "platform/ui/UIViewController.h"

#include <QPointer>
#include <QUrl>
#include <QVector>

#include <memory>

class QFileDialog;
class QProgressDialog;

namespace vorla {

class UIDocumentPickerViewController;

enum class UIDocumentPickerMode { import = 0, open = 1, exportToService = 2, moveToService = 3 };

class UIDocumentPickerDelegate {
  public:
    virtual ~UIDocumentPickerDelegate() = default;
    virtual void documentPickerDidPickDocumentsAt(UIDocumentPickerViewController& picker,
                                                  const QVector<QUrl>& urls) = 0;
    virtual void documentPickerWasCancelled(UIDocumentPickerViewController& picker) = 0;
};

class UIDocumentPickerViewController : public UIViewController {
  public:
    // The files to export or move (file URLs); the modes import and open
    // are not offered and present nothing.
    UIDocumentPickerViewController(QVector<QUrl> urls, UIDocumentPickerMode mode);
    ~UIDocumentPickerViewController() override;

    UIDocumentPickerMode documentPickerMode() const { return mode_; }
    const QVector<QUrl>& urls() const { return urls_; }
    // Not owned; must outlive the picker or be reset.
    void setDelegate(UIDocumentPickerDelegate* delegate) { delegate_ = delegate; }

    // The folder the dialog opens at: the last one chosen (kept in the user
    // defaults), else the Pictures folder, else home.
    static QString initialFolder();

    // Builds the folder dialog for the next picker `presenter` presents, hidden,
    // so that presenting it later does not wait for the dialog's construction
    // (tens of milliseconds). Call it while the main thread has nothing to do,
    // e.g. while the files to export are still being written. One dialog is
    // kept, for the window asked last; a picker presented elsewhere builds
    // its own.
    static void prepareFolderDialog(UIViewController& presenter);
    // Builds it the same way once the main thread has been left alone for a
    // while (a second after the last call) and `presenter` is still shown
    // with nothing presented on it; until then nothing is built. A screen asks
    // for it when it appears, so that even its first Export finds the dialog
    // ready; a picker whose chooser took the dialog asks again for its
    // presenter when it goes. One request is kept, the latest; one that
    // finds a chooser (or an alert) up waits for another quiet second.
    static void prepareFolderDialogWhenIdle(UIViewController& presenter);
    // For tests: the dialog built ahead for `window` (none: nullptr), and
    // whether a request still waits for its quiet moment.
    static QFileDialog* preparedFolderDialog(const QWidget* window);
    static bool isFolderDialogRequestPending();

    // For tests: what the user would do in the folder dialog, the open
    // dialogs, and the transfer's seam.
    void chooseFolder(const QString& folder);
    void cancelFolderChoice();
    QFileDialog* folderDialog() const;
    void setTransferSeam(FileTransfer::Seam seam) { seam_ = seam; }
    // Cancels a running transfer as the progress dialog's button does.
    void cancelTransfer();

  private:
    struct Transfer;
    bool presentOwnWay(UIViewController& presenter, std::function<void()> completion) override;
    void startTransfer(const QString& folder);
    void transferProgressed(std::int64_t done, std::int64_t total);
    void transferFinished(const FileTransferResult& result);
    void finish(bool picked, const QVector<QUrl>& placed);

    QVector<QUrl> urls_;
    UIDocumentPickerMode mode_;
    UIDocumentPickerDelegate* delegate_ = nullptr;
    QPointer<QWidget> window_;
    QPointer<QFileDialog> folderDialog_;
    QPointer<QProgressDialog> progressDialog_;
    FileTransfer::Seam seam_;
    std::shared_ptr<Transfer> transfer_;
    bool finished_ = false;
};

}  // namespace vorla
