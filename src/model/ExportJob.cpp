#include "model/ExportJob.h"

#include "model/ExportFolderWrites.h"
#include "model/UsedExportFileNames.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/imagemanager/PHCachingImageManager.h"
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
    const std::shared_ptr<DispatchSemaphore> semaphore = std::make_shared<DispatchSemaphore>(0);
    std::mutex mutex;  // guards the fields below
    QByteArray data;
    QString dataUTI;
    std::shared_ptr<AVAsset> video;
    std::shared_ptr<AVAssetExportSession> session;
    bool failed = false;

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

void ExportJob::start() {
    UsedExportFileNames::clear();
    imageCounter_ = 1;
    videoCounter_ = 1;
}

void ExportJob::cancelRequestInFlight() {
    if (!isAborted())
        return;
    PHImageRequestID id = 0;
    std::shared_ptr<AVAssetExportSession> session;
    std::shared_ptr<DispatchSemaphore> semaphore;
    {
        std::lock_guard lock(mutex_);
        id = requestInFlight_;
        session = sessionInFlight_;
        semaphore = semaphoreInFlight_;
    }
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
    if (requestInFlight_ == id)
        requestInFlight_ = 0;
}

// Makes the request, notes it and waits for its result; false when the job
// was stopped meanwhile.
bool ExportJob::await(const std::shared_ptr<Delivery>& delivery,
                      const std::function<PHImageRequestID()>& request, bool keepTracked) {
    const PHImageRequestID id = request();
    if (!track(id, delivery->semaphore)) {
        library_->cancelImageRequest(id);
        return false;
    }
    delivery->semaphore->wait();
    if (!keepTracked || isAborted())
        untrack(id);
    return !isAborted();
}

std::optional<ExportImageData> ExportJob::awaitImageData(const PHAsset& asset) {
    debugLog(QStringLiteral("requesting image ") + asset.localIdentifier());
    auto delivery = std::make_shared<Delivery>();
    const bool delivered = await(delivery, [&] {
        return library_->requestImageData(
            asset, imageOptions(),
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
    return ExportImageData{std::move(delivery->data), delivery->dataUTI, delivery->failed};
}

std::optional<ExportVideo> ExportJob::awaitVideo(const PHAsset& asset) {
    debugLog(QStringLiteral("requesting video as AVURLAsset ") + asset.localIdentifier());
    auto delivery = std::make_shared<Delivery>();
    const bool delivered = await(delivery, [&] {
        return library_->requestAVAsset(
            asset, videoOptions(),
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

std::optional<std::shared_ptr<AVAssetExportSession>> ExportJob::awaitExportSession(
    const PHAsset& asset) {
    auto delivery = std::make_shared<Delivery>();
    PHImageRequestID id = 0;
    const bool delivered = await(
        delivery,
        [&] {
            id = library_->requestExportSession(
                asset, videoOptions(), AVAssetExportPresetPassthrough,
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
    completion->wait();
    done();
    return session->status() == AVAssetExportSessionStatus::completed;
}

// --- The files ---------------------------------------------------------------

QString ExportJob::reserve(const QString& proposedName) {
    const ProposedExportName proposed = proposeExportName(proposedName, std::nullopt);
    return naming_ == ExportNaming::numbered ? UsedExportFileNames::reserve(proposed)
                                             : exportFileNameCandidate(proposed, 1);
}

void ExportJob::releaseFile(const QString& path) {
    if (naming_ == ExportNaming::numbered)
        UsedExportFileNames::release(QFileInfo(path).fileName());
}

std::shared_ptr<ActivityImageProvider> ExportJob::writeImage(const PHAsset& asset,
                                                             const QByteArray& data,
                                                             const QString& dataUTI) {
    if (isAborted())
        return nullptr;
    const bool live = (asset.mediaSubtypes() & PHAssetMediaSubtype::photoLive) != 0;
    const QString name = proposedImageExportName(
        naming_, library_->firstResourceName(asset), live,
        dataUTI.isEmpty() ? std::nullopt : std::optional<QString>(dataUTI), imageCounter_);
    ++imageCounter_;
    // One image a time: what the export wrote before it does not count.
    if (naming_ == ExportNaming::single)
        UsedExportFileNames::clear();
    auto provider = std::make_shared<ActivityImageProvider>(QVariant(data));
    if (folder_.isEmpty())
        debugLog("export: no export folder");
    else
        provider->writeExportFile(name, folder_);
    return provider;
}

std::optional<QString> ExportJob::copyVideo(const FilePath& source, QString* error) {
    QString ignored;
    QString& why = error ? *error : ignored;
    if (isAborted()) {
        why = QStringLiteral("stopped");
        return std::nullopt;
    }
    const QString fileName =
        reserve(proposedVideoExportName(naming_, pathExtension(source.fileName()), videoCounter_));
    ++videoCounter_;
    debugLog(QStringLiteral("export video ") + fileName);
    if (folder_.isEmpty()) {
        why = QStringLiteral("no export folder");
    } else if (copyIntoExportFolder(
                   source, folder_, fileName, [this] { return !isAborted(); }, &why)) {
        return QDir(folder_).filePath(fileName);
    }
    releaseFile(fileName);
    return std::nullopt;
}

QString ExportJob::prepareSession(AVAssetExportSession& session) {
    const QString fileName =
        reserve(proposedVideoExportName(naming_, QStringLiteral("mp4"), videoCounter_));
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
