#pragma once
// One export of photos and videos from the library into the export folder:
// what the viewer's export of the shown item and the grid's export of its
// selection share. Both screens drive it the same way, from a thread of
// their own off the main one: they ask for an item and wait for it, write
// or copy it, and hand the files to the folder chooser. What is asked of the
// library, how a file is named, converted, written or copied, and whether
// the export was stopped, is the job's.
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
//   the job was stopped: that is the one answer to "was it stopped". A
//   result that comes after its job was stopped lands in that job's own
//   delivery and nowhere else.
// - Names (ExportFileNaming.h) by the job's `ExportNaming`. A job owns the
//   names it reserved and nothing else does: a numbered job counts its
//   images (each whose data came) and its videos, and reserves every name,
//   a video's too, so that no file of the export replaces another; a single
//   job writes its one file under the plain name ("video.<ext>" for a
//   video), replacing an earlier export's.
// - The files: `writeImage` converts a HEIC or HEIF (the extension in any
//   case) to a JPEG at quality 0.8 named ".JPG" (bytes that do not decode
//   go out as they are, under their own name), names the image after the
//   conversion and writes it through an ActivityImageProvider; `copyVideo`
//   copies a video's file (copyIntoExportFolder, stopped by `abort` between
//   two pieces); `prepareSession` names what an export session writes,
//   removes a file in its way (a session never replaces one) and sets the
//   session's output. A failure, and `releaseFile` for a file given up, frees
//   a numbered name. Nothing is written or copied once the job is stopped.
// - `abort` sets the stop flag (it never goes back) and cancels the export
//   session in flight; `cancelRequestInFlight` cancels the request in flight
//   of a stopped job too, and ends a wait for it.
//
// Threads: `abort`, `isAborted`, `cancelRequestInFlight` and the getters
// are safe from any thread; one lock guards the request in flight (its
// identifier, semaphore and session). The waits and the file steps block
// their thread (never the main one, where the image results come) and run
// on one thread at a time: the counters and the names are that thread's.

#include "model/ActivityImageProvider.h"
#include "model/ExportFileNaming.h"
#include "model/ExportFolderWrites.h"
#include "platform/imagemanager/PHImageManager.h"
#include "platform/media/AVAssetExportSession.h"
#include "platform/photos/PHAsset.h"
#include "platform/system/FilePath.h"

#include <QSet>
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

// What a video's copy gave: the copy's path, or what failed and why (for
// the log).
struct ExportCopy {
    std::optional<QString> path;
    ExportFailure failure = ExportFailure::none;
    QString error;
};

class ExportJob {
  public:
    using Progress = std::function<void(double progress, const std::optional<QString>& error)>;

    ExportJob(std::shared_ptr<ExportLibrary> library, ExportNaming naming, QString folder);
    ExportJob(const ExportJob&) = delete;
    ExportJob& operator=(const ExportJob&) = delete;

    const QString& folder() const { return folder_; }

    static constexpr double jpegQuality = 0.8;

    void abort();
    bool isAborted() const { return stop_->load(); }
    void cancelRequestInFlight();
    PHImageRequestID requestInFlight() const;
    std::shared_ptr<AVAssetExportSession> sessionInFlight() const;

    PHImageRequestOptions imageOptions(Progress progress = {}) const;
    PHVideoRequestOptions videoOptions(Progress progress = {}) const;

    // `progress` hears the request's download (see the options above).
    std::optional<ExportImageData> awaitImageData(const PHAsset& asset, Progress progress = {});
    std::optional<ExportVideo> awaitVideo(const PHAsset& asset, Progress progress = {});
    // The session request stays the request in flight until `runSession`
    // ends, so that a stop finds it; a request that gave no session does not.
    std::optional<std::shared_ptr<AVAssetExportSession>> awaitExportSession(const PHAsset& asset,
                                                                            Progress progress = {});
    // Runs the session (its output set by `prepareSession`) to its end;
    // true when it completed.
    bool runSession(const std::shared_ptr<AVAssetExportSession>& session);

    // The provider, its `url` set when the file was written (when it is
    // unset, the folder could not be written); none when the job was
    // stopped.
    std::shared_ptr<ActivityImageProvider> writeImage(const PHAsset& asset, const QByteArray& data,
                                                      const QString& dataUTI);
    ExportCopy copyVideo(const FilePath& source);
    // The path the session will write.
    QString prepareSession(AVAssetExportSession& session);
    void releaseFile(const QString& path);

    // Heard on the copying thread after each piece of a video's copy, right
    // before the stop is asked: tests hold a copy there. Set it before the
    // copy starts.
    void setCopyPieceHook(std::function<void()> hook) { copyPieceHook_ = std::move(hook); }

  private:
    struct Delivery;
    bool await(const std::shared_ptr<Delivery>& delivery,
               const std::function<PHImageRequestID()>& request, bool keepTracked = false);
    bool track(PHImageRequestID id, const std::shared_ptr<DispatchSemaphore>& semaphore);
    void untrack(PHImageRequestID id);
    PHAssetImageProgressHandler progressHandler(Progress progress) const;
    QString reserve(const ProposedExportName& proposed);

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
    QSet<QString> names_;  // a numbered job's reserved file names
    std::function<void()> copyPieceHook_;
};

}  // namespace vorla
