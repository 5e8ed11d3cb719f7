#pragma once
// One export of photos and videos from the library into the export folder:
// what the viewer's export of the shown item and the grid's export of its
// selection share. Each screen drives it with its own steps (the grid waits
// for its requests one at a time on its collecting thread, the viewer
// answers its requests' results as they come); what is asked of the library,
// how a file is named, converted, written or copied is the job's.
//
// - `ExportLibrary`: what an export asks of the photo library. By default
//   the image manager (an image's data from the default manager, each video
//   request on a manager of its own) and the asset's first resource; tests
//   replace parts.
// - `imageOptions`, `videoOptions`: the options of every export request
//   (the current version, network access allowed, asynchronous; videos in
//   the automatic delivery mode). Their progress handler stops the request
//   of a stopped job at its next report, and otherwise hands the report to
//   the screen's `progress`, when there is one.
// - The waits (`awaitImageData`, `awaitVideo`, `awaitExportSession`,
//   `runSession`): each request has a fresh semaphore of value 0 that its
//   result handler signals, and is noted as the request in flight, so that
//   `cancelRequestInFlight` cancels it and ends the wait. None (false) when
//   the job was stopped. A result that comes after its job was stopped
//   lands in that job's own delivery and nowhere else.
// - Names (ExportFileNaming.h) by the job's `ExportNaming`. A numbered job
//   counts its images (each whose data came) and its videos, and reserves
//   every name in UsedExportFileNames, a video's too, so that no file of the
//   export replaces another; `start` empties that set. A single job empties
//   it right before its image is written, and its video is "video.<ext>",
//   replacing an earlier export's.
// - The files: `writeImage` writes an image's data through an
//   ActivityImageProvider (HEIC and HEIF become JPEG); `copyVideo` copies a
//   video's file (copyIntoExportFolder, stopped by `abort`); `prepareSession`
//   names what an export session writes, removes a file in its way (a
//   session never replaces one) and sets the session's output. A failure,
//   and `releaseFile` for a file given up, frees a numbered name. Nothing is
//   written or copied once the job is stopped.
// - `abort` sets the stop flag (it never goes back);
//   `cancelRequestInFlight` cancels the request in flight of a stopped job
//   and its export session, and ends a wait for them.
//
// Threads: `abort`, `isAborted`, `cancelRequestInFlight` and the getters
// are safe from any thread; one lock guards the request in flight (its
// identifier, semaphore and session). The waits and the file steps block
// their thread (never the main one, where the image results come) and run
// on one thread at a time: the counters are that thread's.

#include "model/ActivityImageProvider.h"
#include "model/ExportFileNaming.h"
#include "platform/imagemanager/PHImageManager.h"
#include "platform/media/AVAssetExportSession.h"
#include "platform/photos/PHAsset.h"
#include "platform/system/FilePath.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vorla {

class DispatchSemaphore;

class ExportLibrary {
  public:
    virtual ~ExportLibrary() = default;
    virtual PHImageRequestID requestImageData(const PHAsset& asset,
                                              const PHImageRequestOptions& options,
                                              PHImageManager::ImageDataResultHandler handler);
    virtual PHImageRequestID requestAVAsset(const PHAsset& asset,
                                            const PHVideoRequestOptions& options,
                                            PHImageManager::AVAssetResultHandler handler);
    virtual PHImageRequestID requestExportSession(
        const PHAsset& asset, const PHVideoRequestOptions& options, const QString& preset,
        PHImageManager::ExportSessionResultHandler handler);
    virtual void cancelImageRequest(PHImageRequestID requestId);
    // The library's name of the asset's first file; none without files.
    virtual std::optional<QString> firstResourceName(const PHAsset& asset);
};

// What an image request delivered: its bytes (empty for none), their type
// and whether the library reported an error.
struct ExportImageData {
    QByteArray data;
    QString dataUTI;
    bool failed = false;
};

// What a video request delivered: the video (a file-backed AVURLAsset, or
// another asset, or none) and whether the library reported an error.
struct ExportVideo {
    std::shared_ptr<AVAsset> video;
    bool failed = false;
};

class ExportJob {
  public:
    using Progress = std::function<void(double progress, const std::optional<QString>& error)>;

    ExportJob(std::shared_ptr<ExportLibrary> library, ExportNaming naming, QString folder);
    ExportJob(const ExportJob&) = delete;
    ExportJob& operator=(const ExportJob&) = delete;

    ExportLibrary& library() const { return *library_; }
    const QString& folder() const { return folder_; }

    // A numbered export starts: its names start afresh.
    void start();

    void abort() { stop_->store(true); }
    bool isAborted() const { return stop_->load(); }
    void cancelRequestInFlight();
    PHImageRequestID requestInFlight() const;
    std::shared_ptr<AVAssetExportSession> sessionInFlight() const;

    PHImageRequestOptions imageOptions(Progress progress = {}) const;
    PHVideoRequestOptions videoOptions(Progress progress = {}) const;

    std::optional<ExportImageData> awaitImageData(const PHAsset& asset);
    std::optional<ExportVideo> awaitVideo(const PHAsset& asset);
    // The session request stays the request in flight until `runSession`
    // ends, so that a stop finds it; a request that gave no session does not.
    std::optional<std::shared_ptr<AVAssetExportSession>> awaitExportSession(const PHAsset& asset);
    // Runs the session (its output set by `prepareSession`) to its end;
    // true when it completed.
    bool runSession(const std::shared_ptr<AVAssetExportSession>& session);

    // The provider, its `url` set when the file was written; none when the
    // job was stopped.
    std::shared_ptr<ActivityImageProvider> writeImage(const PHAsset& asset, const QByteArray& data,
                                                      const QString& dataUTI);
    // The copy's path; none when it failed (the reason in `error`) or the
    // job was stopped.
    std::optional<QString> copyVideo(const FilePath& source, QString* error = nullptr);
    // The path the session will write.
    QString prepareSession(AVAssetExportSession& session);
    void releaseFile(const QString& path);

  private:
    struct Delivery;
    bool await(const std::shared_ptr<Delivery>& delivery,
               const std::function<PHImageRequestID()>& request, bool keepTracked = false);
    bool track(PHImageRequestID id, const std::shared_ptr<DispatchSemaphore>& semaphore);
    void untrack(PHImageRequestID id);
    PHAssetImageProgressHandler progressHandler(Progress progress) const;
    QString reserve(const QString& proposedName);

    const std::shared_ptr<ExportLibrary> library_;
    const ExportNaming naming_;
    const QString folder_;
    // The stop flag, shared with the progress handlers, which may outlive
    // the job.
    const std::shared_ptr<std::atomic<bool>> stop_;

    mutable std::mutex mutex_;  // guards the three fields below
    PHImageRequestID requestInFlight_ = 0;
    std::shared_ptr<DispatchSemaphore> semaphoreInFlight_;
    std::shared_ptr<AVAssetExportSession> sessionInFlight_;

    // The thread that runs the steps.
    int imageCounter_ = 1;
    int videoCounter_ = 1;
};

}  // namespace vorla
