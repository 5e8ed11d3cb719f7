/*
 * Writes the image to a temporary JPEG and asks the photo library to import that file, then
 * deletes it when the library reports back. Failures are only logged; the caller gets no result.
 */
#include "platform/ui/UIImageWriteToSavedPhotosAlbum.h"

#include "platform/photos/PHAssetChangeRequest.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/system/DebugLog.h"
#include "platform/system/FileLocations.h"

#include <QFile>
#include <QTemporaryFile>

namespace vorla {

namespace {

// A camera's own photos keep most of their detail at this quality.
constexpr int savedJpegQuality = 92;

}  // namespace

void UIImageWriteToSavedPhotosAlbum(const QImage& image) {
    const std::shared_ptr<PHPhotoLibrary> library = PHPhotoLibrary::shared();
    const QString folder = FileLocations::temporaryDirectory();
    if (image.isNull() || !library || folder.isEmpty()) {
        debugLog("UIImageWriteToSavedPhotosAlbum: no image, library or temporary folder");
        return;
    }
    QTemporaryFile file(folder + QStringLiteral("/saved-XXXXXX.jpg"));
    // The file must outlive this function for the library to read it, so removal is left to the
    // completion block or to the error path below.
    file.setAutoRemove(false);
    // Flushing brings out write errors, such as a full disk, while they can still be handled here.
    if (!file.open() || !image.save(&file, "JPEG", savedJpegQuality) || !file.flush()) {
        debugLog("UIImageWriteToSavedPhotosAlbum: the image could not be written");
        if (!file.fileName().isEmpty())
            QFile::remove(file.fileName());
        return;
    }
    const QString path = file.fileName();
    file.close();
    // Both blocks hold their own copy of the path, so they work however late they run.
    library->performChanges(
        [path] { PHAssetChangeRequest::creationRequestForAssetFromImage(path); },
        [path](bool success, const QString& error) {
            if (!success)
                debugLog(QStringLiteral("UIImageWriteToSavedPhotosAlbum: %1").arg(error));
            // The library has its own copy by now, or none.
            QFile::remove(path);
        });
}

}  // namespace vorla
