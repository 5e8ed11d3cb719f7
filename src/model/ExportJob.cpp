/*
 * Turns asynchronous library requests into blocking steps and their results into named files. A
 * request's handler fills a shared delivery and signals its semaphore, while the exporting thread
 * notes the request, waits and then takes the result. The write and copy steps then build a name,
 * reserve it and produce the file, giving the name back on failure. Stopping rests on one order:
 * the flag is set before the lock is taken, and whoever notes a request or session looks at the
 * flag no earlier than under that lock. To end a wait for a request, abort must therefore come
 * before cancelRequestInFlight.
 */
#include "model/ExportJob.h"

#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/imagemanager/PHCachingImageManager.h"
#include "platform/media/CIContext.h"
#include "platform/photos/PHAssetResource.h"
#include "platform/system/DebugLog.h"

#include <QDir>

#include <unistd.h>

namespace vorla {

// --- The library -------------------------------------------------------------

PHImageRequestID ExportLibrary::requestImageData(const PHAsset& asset,
                                                 const PHImageRequestOptions& options,
                                                 PHImageManager::ImageDataResultHandler handler) {
    return PHImageManager::defaultManager().requestImageDataAndOrientation(asset, options,
                                                                           std::move(handler));
}

PHImageRequestID ExportLibrary::requestAVAsset(const PHAsset& asset,
                                               const PHVideoRequestOptions& options,
                                               PHImageManager::AVAssetResultHandler handler) {
    // A request outlives the manager that made it.
    return PHCachingImageManager().requestAVAsset(asset, options, std::move(handler));
}

PHImageRequestID ExportLibrary::requestExportSession(
    const PHAsset& asset, const PHVideoRequestOptions& options, const QString& preset,
    PHImageManager::ExportSessionResultHandler handler) {
    return PHImageManager().requestExportSession(asset, options, preset, std::move(handler));
}

void ExportLibrary::cancelImageRequest(PHImageRequestID requestId) {
    PHImageManager::defaultManager().cancelImageRequest(requestId);
}

// No resource and an empty name are different answers. For a third image without a live photo, a
// numbered job makes "image3.jpg" of the first when the data type is empty too, but keeps the
// second as it is, which ends as the file name "_".
std::optional<QString> ExportLibrary::firstResourceName(const PHAsset& asset) {
    const QVector<PHAssetResource> resources = PHAssetResource::assetResources(asset);
    if (resources.isEmpty())
        return std::nullopt;
    return resources.front().originalFilename();
}

// --- The job -----------------------------------------------------------------

// One request's result on its way from its handler to the waiting thread.
// The handler holds it, so a result that comes after its job was stopped
// lands here and nowhere else.
struct ExportJob::Delivery {
    // Shared on its own because the job hands it to a stopping thread, which signals it after
    // letting go of the job's lock and may by then be the last to hold it.
    const std::shared_ptr<DispatchSemaphore> semaphore = std::make_shared<DispatchSemaphore>(0);
    std::mutex mutex;  // guards the fields below
    QByteArray data;
    QString dataUTI;
    std::shared_ptr<AVAsset> video;
    std::shared_ptr<AVAssetExportSession> session;
    bool failed = false;

    // The fields are complete before the signal, so a waiter woken by it reads a whole result. The
    // mere presence of the error key counts as failure, and data may have come along with it.
    void deliver(const std::function<void(Delivery&)>& fill, const QVariantMap& info) {
        {
            std::lock_guard lock(mutex);
            fill(*this);
            failed = info.contains(PHImageErrorKey);
        }
        semaphore->signal();
    }
};

ExportJob::ExportJob(std::shared_ptr<ExportLibrary> library, ExportNaming naming, QString folder)
    : library_(std::move(library)),
      naming_(naming),
      folder_(std::move(folder)),
      stop_(std::make_shared<std::atomic<bool>>(false)) {}

// Does not wake a thread that waits for a request: that wait lasts until the result comes or
// cancelRequestInFlight is called, and then reports the stop.
void ExportJob::abort() {
    stop_->store(true);
    // A session's copy may take seconds: it stops now, not when it ends.
    if (const std::shared_ptr<AVAssetExportSession> session = sessionInFlight())
        session->cancelExport();
}

void ExportJob::cancelRequestInFlight() {
    if (!isAborted())
        return;
    PHImageRequestID id = 0;
    std::shared_ptr<AVAssetExportSession> session;
    std::shared_ptr<DispatchSemaphore> semaphore;
    {
        // Copies are taken so that the calls below run without the lock, which is not recursive: a
        // handler that asked the job for its request from inside such a call would otherwise block
        // itself.
        std::lock_guard lock(mutex_);
        id = requestInFlight_;
        session = sessionInFlight_;
        semaphore = semaphoreInFlight_;
    }
    // The identifier alone tells whether something is in flight. The semaphore noted beside it is
    // not cleared when a request ends and may belong to a finished one.
    if (id == 0)
        return;
    debugLog(QStringLiteral("cancel image data request %1").arg(id));
    library_->cancelImageRequest(id);
    if (session)
        session->cancelExport();
    // The waiting thread goes on and sees the flag.
    if (semaphore)
        semaphore->signal();
}

PHImageRequestID ExportJob::requestInFlight() const {
    std::lock_guard lock(mutex_);
    return requestInFlight_;
}

std::shared_ptr<AVAssetExportSession> ExportJob::sessionInFlight() const {
    std::lock_guard lock(mutex_);
    return sessionInFlight_;
}

PHAssetImageProgressHandler ExportJob::progressHandler(Progress progress) const {
    return [stop = stop_, progress = std::move(progress)](double value,
                                                          const std::optional<QString>& error,
                                                          bool* stopRequest, const QVariantMap&) {
        // Once the job is stopped, the screen's callback hears no more reports. The handler
        // captures no pointer to the job, only the shared flag and the callback.
        if (stop->load()) {
            if (stopRequest)
                *stopRequest = true;
            return;
        }
        if (progress)
            progress(value, error);
    };
}

PHImageRequestOptions ExportJob::imageOptions(Progress progress) const {
    PHImageRequestOptions options;
    options.version = PHImageRequestOptionsVersion::current;
    options.networkAccessAllowed = true;
    // A synchronous request would return its identifier only after its result, leaving a stop
    // nothing to cancel during the download.
    options.synchronous = false;
    options.progressHandler = progressHandler(std::move(progress));
    return options;
}

PHVideoRequestOptions ExportJob::videoOptions(Progress progress) const {
    PHVideoRequestOptions options;
    options.deliveryMode = PHVideoRequestOptionsDeliveryMode::automatic;
    options.networkAccessAllowed = true;
    options.progressHandler = progressHandler(std::move(progress));
    return options;
}

// --- Waiting -----------------------------------------------------------------

// Notes the request in flight, unless the job was stopped: a stop takes the
// lock after setting the flag, so it either finds the request here or the
// waiting thread finds the flag.
bool ExportJob::track(PHImageRequestID id, const std::shared_ptr<DispatchSemaphore>& semaphore) {
    std::lock_guard lock(mutex_);
    if (isAborted())
        return false;
    requestInFlight_ = id;
    semaphoreInFlight_ = semaphore;
    return true;
}

void ExportJob::untrack(PHImageRequestID id) {
    std::lock_guard lock(mutex_);
    // Clears the note only if it is still this request's, so that a late call cannot hide a newer
    // one from a stop.
    if (requestInFlight_ == id)
        requestInFlight_ = 0;
}

// Makes the request, notes it and waits for its result; false when the job
// was stopped meanwhile.
bool ExportJob::await(const std::shared_ptr<Delivery>& delivery,
                      const std::function<PHImageRequestID()>& request, bool keepTracked) {
    // The result may arrive before the request is noted. The semaphore then already stands at 1
    // and the wait below returns at once.
    const PHImageRequestID id = request();
    // The stop came while the request was being made and may have found no identifier to cancel,
    // so the cancelling falls to this thread.
    if (!track(id, delivery->semaphore)) {
        library_->cancelImageRequest(id);
        return false;
    }
    delivery->semaphore->wait();
    // A stopped job drops the note even when asked to keep it, since runSession will have nothing
    // to run.
    if (!keepTracked || isAborted())
        untrack(id);
    // The wait also ends when a stop signals the semaphore, with the delivery perhaps still empty.
    // The flag, not the wakening, says whether there is a result to read.
    return !isAborted();
}

std::optional<ExportImageData> ExportJob::awaitImageData(const PHAsset& asset, Progress progress) {
    debugLog(QStringLiteral("requesting image ") + asset.localIdentifier());
    auto delivery = std::make_shared<Delivery>();
    const bool delivered = await(delivery, [&] {
        return library_->requestImageData(
            asset, imageOptions(std::move(progress)),
            [delivery](const QByteArray& data, const QString& uti, int, const QVariantMap& info) {
                // The main thread only hands the bytes over: naming,
                // converting and writing happen on the waiting one.
                delivery->deliver(
                    [&](Delivery& d) {
                        d.data = data;
                        d.dataUTI = uti;
                    },
                    info);
            });
    });
    if (!delivered)
        return std::nullopt;
    std::lock_guard lock(delivery->mutex);
    // A value here means only that the job was not stopped: the bytes may be empty and failed may
    // be set. They can be moved out because this thread is the delivery's one reader.
    return ExportImageData{std::move(delivery->data), delivery->dataUTI, delivery->failed};
}

std::optional<ExportVideo> ExportJob::awaitVideo(const PHAsset& asset, Progress progress) {
    debugLog(QStringLiteral("requesting video as AVURLAsset ") + asset.localIdentifier());
    auto delivery = std::make_shared<Delivery>();
    const bool delivered = await(delivery, [&] {
        return library_->requestAVAsset(
            asset, videoOptions(std::move(progress)),
            [delivery](const std::shared_ptr<AVAsset>& video, const std::shared_ptr<AVAudioMix>&,
                       const QVariantMap& info) {
                delivery->deliver([&](Delivery& d) { d.video = video; }, info);
            });
    });
    if (!delivered)
        return std::nullopt;
    std::lock_guard lock(delivery->mutex);
    return ExportVideo{delivery->video, delivery->failed};
}

// Two kinds of nothing: an empty optional says the job was stopped, a null pointer inside it that
// the library gave no session.
std::optional<std::shared_ptr<AVAssetExportSession>> ExportJob::awaitExportSession(
    const PHAsset& asset, Progress progress) {
    auto delivery = std::make_shared<Delivery>();
    // Kept outside the request because await does not return the identifier, which is needed below
    // to drop the note.
    PHImageRequestID id = 0;
    const bool delivered = await(
        delivery,
        [&] {
            id = library_->requestExportSession(
                asset, videoOptions(std::move(progress)), AVAssetExportPresetPassthrough,
                [delivery](const std::shared_ptr<AVAssetExportSession>& session,
                           const QVariantMap& info) {
                    delivery->deliver([&](Delivery& d) { d.session = session; }, info);
                });
            return id;
        },
        true);
    if (!delivered)
        return std::nullopt;
    std::shared_ptr<AVAssetExportSession> session;
    {
        std::lock_guard lock(delivery->mutex);
        session = delivery->session;
    }
    // Without a session the caller has nothing to pass to runSession, which would otherwise clear
    // the note.
    if (!session)
        untrack(id);
    return session;
}

bool ExportJob::runSession(const std::shared_ptr<AVAssetExportSession>& session) {
    PHImageRequestID id = 0;
    // A fresh semaphore for the session's completion; the session request
    // stays noted, so a stop finds it and cancels the session too.
    auto completion = std::make_shared<DispatchSemaphore>(0);
    {
        std::lock_guard lock(mutex_);
        id = requestInFlight_;
        semaphoreInFlight_ = completion;
        // The session is noted before the flag is read below. A stop sets the flag before it looks
        // for a session, so either it finds this one or the check finds the flag.
        sessionInFlight_ = session;
    }
    const auto done = [&] {
        std::lock_guard lock(mutex_);
        sessionInFlight_.reset();
        if (requestInFlight_ == id)
            requestInFlight_ = 0;
    };
    if (isAborted()) {
        done();
        return false;
    }
    session->exportAsynchronously([completion] { completion->signal(); });
    // Ends at the session's completion or at the signal of cancelRequestInFlight, whichever is
    // first. The completion handler holds the semaphore itself, so it can still signal after this
    // function has returned.
    completion->wait();
    done();
    // The wakening does not tell success from failure or cancelling, so the session's own status
    // decides.
    return session->status() == AVAssetExportSessionStatus::completed;
}

// --- The files ---------------------------------------------------------------

namespace {

bool isHeif(const QString& ext) {
    const QString lower = ext.toLower();
    return lower == QLatin1String("heic") || lower == QLatin1String("heif");
}

// A HEIC or HEIF becomes a JPEG named ".JPG"; bytes that do not decode stay
// as they are, under their own extension.
void convertHeif(const QString& name, ProposedExportName& proposed, QByteArray& bytes) {
    // The extension decides, not the bytes: "IMG_6.HEIC" is tried and becomes "IMG_6.JPG", while
    // HEIF data under a ".jpg" name passes through unchanged.
    if (!isHeif(proposed.ext))
        return;
    const qsizetype before = bytes.size();
    if (std::optional<QByteArray> jpeg =
            CIContext().jpegRepresentation(bytes, ExportJob::jpegQuality)) {
        bytes = std::move(*jpeg);
        proposed.ext = QStringLiteral("JPG");
        debugLog(QStringLiteral("export: %1 converted, %2 -> %3 bytes")
                     .arg(name)
                     .arg(before)
                     .arg(bytes.size()));
    } else {
        debugLog(QStringLiteral("export: %1 not converted, written as it is").arg(name));
    }
}

}  // namespace

// For a numbered job the set of names decides what is taken, not the folder's contents. With
// "IMG_6.JPG" reserved, a second one becomes "IMG_6 2.JPG". A single job records nothing and gets
// the same name for the same proposal.
QString ExportJob::reserve(const ProposedExportName& proposed) {
    if (naming_ == ExportNaming::single)
        return exportFileNameCandidate(proposed, 1);
    QString fileName = freeExportFileName(proposed, names_);
    names_.insert(fileName);
    return fileName;
}

void ExportJob::releaseFile(const QString& path) {
    // Takes a full path or a bare file name, as the last component is what was reserved. Release a
    // name only when its file is given up: the next item may get it and replace the file. For a
    // single job the set is empty and nothing happens.
    names_.remove(QFileInfo(path).fileName());
}

// Null means stopped. A failed write still returns the provider, which holds the bytes, and only
// the name is given back.
std::shared_ptr<ActivityImageProvider> ExportJob::writeImage(const PHAsset& asset,
                                                             const QByteArray& data,
                                                             const QString& dataUTI) {
    if (isAborted())
        return nullptr;
    const bool live = (asset.mediaSubtypes() & PHAssetMediaSubtype::photoLive) != 0;
    // A live photo "IMG_6.HEIC" whose data is "public.jpeg" is proposed as "IMG_6.jpeg" and so
    // skips the conversion below; without the live flag the library's name stays and is converted.
    const QString name = proposedImageExportName(
        naming_, library_->firstResourceName(asset), live,
        dataUTI.isEmpty() ? std::nullopt : std::optional<QString>(dataUTI), imageCounter_);
    // Counts each image that gets this far, whether or not its name uses the number: after two
    // images with names of their own, one without a resource is "image3". A failed write does not
    // turn it back.
    ++imageCounter_;
    ProposedExportName proposed = proposeExportName(name, std::nullopt);
    QByteArray bytes = data;
    // The name counted is the one after the conversion.
    convertHeif(name, proposed, bytes);
    const QString fileName = reserve(proposed);
    auto provider = std::make_shared<ActivityImageProvider>(QVariant(bytes));
    if (provider->writeExportFile(fileName, folder_) != ExportFailure::none)
        releaseFile(fileName);
    return provider;
}

ExportCopy ExportJob::copyVideo(const FilePath& source) {
    ExportCopy copy;
    // Checked before the name is reserved, so a stopped job uses up neither a name nor a number.
    if (isAborted()) {
        copy.failure = ExportFailure::stopped;
        copy.error = QStringLiteral("stopped");
        return copy;
    }
    // The copy keeps the source's extension as written: the first video of a numbered job, from
    // "clip.MOV", becomes "video1.MOV".
    const QString fileName = reserve(proposeExportName(
        proposedVideoExportName(naming_, pathExtension(source.fileName()), videoCounter_),
        std::nullopt));
    ++videoCounter_;
    debugLog(QStringLiteral("export video ") + fileName);
    // QDir reads an empty path as the current directory, so without this check the copy would land
    // there.
    if (folder_.isEmpty()) {
        copy.failure = ExportFailure::unwritable;
        copy.error = QStringLiteral("no export folder");
    } else {
        copy.failure = copyIntoExportFolder(
            source, folder_, fileName,
            [this] {
                if (copyPieceHook_)
                    copyPieceHook_();
                return !isAborted();
            },
            &copy.error);
    }
    if (copy.failure == ExportFailure::none)
        copy.path = QDir(folder_).filePath(fileName);
    else
        releaseFile(fileName);
    return copy;
}

// Reserves the name before the session has written anything, so a caller whose session fails has
// to pass the returned path to releaseFile. The counter is shared with copyVideo: after a copied
// "video1.MOV" the session writes "video2.mp4".
QString ExportJob::prepareSession(AVAssetExportSession& session) {
    const QString fileName = reserve(proposeExportName(
        proposedVideoExportName(naming_, QStringLiteral("mp4"), videoCounter_), std::nullopt));
    ++videoCounter_;
    const QString target = QDir(folder_).filePath(fileName);
    // The name is this export's own, so whatever lies there is a leftover;
    // the session would not replace it.
    if (!isAborted())
        ::unlink(FilePath(target).c_str());
    session.setOutputURL(FilePath(target).toFileUrl());
    session.setOutputFileType(AVFileTypeMPEG4);
    debugLog(QStringLiteral("export video ") + fileName);
    return target;
}

}  // namespace vorla
