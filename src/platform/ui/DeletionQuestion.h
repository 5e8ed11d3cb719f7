#pragma once
// The photo library's question before it moves assets to the trash: a
// window-modal alert over the program's window ("Move this photo to the
// trash?", "Move this video to the trash?" or "Move these %d items to the
// trash?") with "Move to Trash" and "Cancel". Install `handler()` with
// PHPhotoLibrary::setDeletionConfirmationHandler.
//
// The alert is presented by the application's visible controller
// (UIApplication). The answer is no when the user cancels (Escape), when the
// window closes or goes while the alert is up, when there is no shown window
// or no controller to present it, when the application quits, and once this
// object is gone; then nothing is deleted.
//
// Threads: construct and destroy on the main thread. The handler is called on
// the library's thread: it hands the alert to the main queue and waits for
// the answer without running an event loop of its own. Called on the main
// thread it cannot wait for the user there, and answers no at once.

#include "platform/photos/PHAsset.h"
#include "platform/photos/PHPhotoLibrary.h"

#include <QString>
#include <QVector>

#include <memory>

namespace vorla {

class UIAlertController;

class DeletionQuestion {
  public:
    DeletionQuestion();
    ~DeletionQuestion();
    DeletionQuestion(const DeletionQuestion&) = delete;
    DeletionQuestion& operator=(const DeletionQuestion&) = delete;

    // Asks and waits; may outlive this object (it answers no then).
    PHPhotoLibrary::DeletionConfirmation handler() const;

    // The question for the assets, localised: a single photo (a live photo
    // too), a single video, or the count of several.
    static QString questionText(const QVector<PHAsset>& assets);

    // The alert on screen, if any (tests; main thread).
    UIAlertController* currentAlert() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace vorla
