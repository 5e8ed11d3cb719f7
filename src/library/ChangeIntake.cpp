// The change intake: a notification is queued while a pass runs, otherwise
// analysed at once under the library-processing semaphore.

#include "library/LibraryProcessor.h"

#include "platform/system/DebugLog.h"

namespace vorla {

void LibraryProcessor::photoLibraryDidChange(const PHChange& change) {
    debugLog("photoLibraryDidChange");
    // While the folder is still away the box stays: a change of the
    // program's own (a favourite set in the viewer) is no return.
    if (!libraryIsMissing() && accessIsDenied.exchange(false))
        screen_.messageBox().dismiss(false, false);
    {
        // The test and the append are one step: the pass's last test of the
        // queue either sees this change or has already cleared the flag.
        std::lock_guard lock(changesMutex_);
        if (enqueueChanges_) {
            changesQueue_.push_back(change);
            debugLog(QStringLiteral("photoLibraryDidChange: queued (%1 waiting)")
                         .arg(changesQueue_.size()));
            return;
        }
    }
    {
        LibraryProcessingHold hold(processLibrarySemaphore_);
        processLibraryChange(change, true);
    }
    saveAfterPass();
}

bool LibraryProcessor::giveUp(const QString& reason) {
    debugLog(QStringLiteral("processLibraryChange: %1; a full library pass follows").arg(reason));
    scheduleFullLibraryPass();
    return false;
}

}  // namespace vorla
