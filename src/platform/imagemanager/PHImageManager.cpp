/*
 * Answers requests for stills, original image bytes, live photos and video objects. A request gets
 * a handle from the process-wide registry, wraps its handler in a Delivery, registers the answer
 * for a cancellation and then schedules its work, in that order, so that an early cancel already
 * has something to send. The work makes the original available through `accessOriginal`, renders
 * or builds the result and sends it with an info map that says how it ended. Work holds the engine
 * by shared pointer and not the manager, so a request in flight outlives its manager. The default
 * configuration and the default provider are process-wide and share one mutex.
 */
#include "platform/imagemanager/PHImageManager.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/imagemanager/internal/ImageManagerEngine.h"
#include "platform/imagemanager/internal/ImageRequestRegistry.h"
#include "platform/media/AVURLAsset.h"
#include "platform/media/ExifOrientation.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/system/DebugLog.h"

#include <QFile>
#include <QUrl>

#include <mutex>

namespace vorla {

namespace {

// Originals are read whole for export; anything larger is not a photo.
constexpr qint64 maxImageDataBytes = qint64(1) << 30;

// Guards both stored defaults below. The accessors return bare references and take no lock, so a
// caller has to hold this mutex for as long as it uses the reference.
std::mutex& configurationMutex() {
    static std::mutex mutex;
    return mutex;
}

// Built on first use, so the standard thumbnail directory is worked out when a default is first
// read or set, not at program start.
PHImageManagerConfiguration& storedDefaultConfiguration() {
    static PHImageManagerConfiguration configuration = PHImageManagerConfiguration::standard();
    return configuration;
}

// Null until a provider is set; `accessOriginal` then treats an original as local unless the
// manager's own configuration names a provider.
std::shared_ptr<RemoteOriginalsProvider>& storedDefaultProvider() {
    static std::shared_ptr<RemoteOriginalsProvider> provider;
    return provider;
}

// The root of the info maps here: results and progress calls alike carry the request's id, so a
// handler can tell its requests apart even before it has stored the returned id.
QVariantMap baseInfo(PHImageRequestID id) {
    return {{PHImageResultRequestIDKey, id}};
}

// Marks a result as not degraded. It says nothing about success: a null image with this map and no
// error key means there is nothing to show.
QVariantMap finalInfo(PHImageRequestID id) {
    QVariantMap info = baseInfo(id);
    info.insert(PHImageResultIsDegradedKey, false);
    return info;
}

// Sets one flag and leaves out the degraded key, so a reader has to take a missing key as "not
// stated" rather than expect each key in each map.
QVariantMap flagInfo(PHImageRequestID id, const QString& key) {
    QVariantMap info = baseInfo(id);
    info.insert(key, true);
    return info;
}

// For an original that had to be fetched: the cloud flag goes with the error text. Failures of
// files on this machine use `localErrorInfo`, so the flag tells the two apart.
QVariantMap errorInfo(PHImageRequestID id, const QString& error) {
    QVariantMap info = flagInfo(id, PHImageResultIsInCloudKey);
    info.insert(PHImageErrorKey, error);
    return info;
}

// An original on this machine that cannot be read: an error, not a cloud
// result.
QVariantMap localErrorInfo(PHImageRequestID id, const QString& error) {
    // Starts from the final map, so the degraded key is present and false and the cloud flag is
    // absent.
    QVariantMap info = finalInfo(id);
    info.insert(PHImageErrorKey, error);
    return info;
}

// Sends one request's results to its handler: inline for a synchronous
// request, otherwise queued on `queue`, and never after the final one.
template <class... Args>
class Delivery {
  public:
    using Handler = std::function<void(Args...)>;

    // The queue is held as a plain pointer and is not owned, so it has to outlive the deliveries
    // still queued on it; the callers pass the main queue or a global one.
    Delivery(std::shared_ptr<ImageRequestHandle> handle, Handler handler, DispatchQueue& queue)
        : handle_(std::move(handle)), handler_(std::move(handler)), queue_(&queue) {}

    // The handle decides whether a result still goes out. When work and a cancellation both send a
    // final result, the later one is dropped there, so callers need not check first.
    void send(bool final, Args... args) const {
        const Handler& handler = handler_;
        DispatchQueue* queue = queue_;
        const bool synchronous = handle_->synchronous();
        // The lambda refers to locals and parameters of `send`, so it is valid only while
        // `deliver` is running and must not be kept by it.
        handle_->deliver(final, [&] {
            if (!handler)
                return;
            if (synchronous) {
                handler(args...);
            } else {
                // Copies the handler and the arguments, although the arguments may be reference
                // types: the caller's image or byte array can be gone by the time the queue runs
                // this.
                queue->async([handler, args...] { handler(args...); });
            }
        });
    }

    // The cancelled final result, sent by whoever cancels an asynchronous request.
    void onCancel(std::function<void(const Delivery&)> sendCancelled) const {
        // The callback is handed to the handle itself, so a strong pointer in it would make the
        // handle own itself and never be freed. If the handle is already gone there is no request
        // left to answer.
        std::weak_ptr<ImageRequestHandle> weak = handle_;
        Handler handler = handler_;
        DispatchQueue* queue = queue_;
        handle_->setCancellationDelivery([weak, handler, queue, sendCancelled] {
            if (auto handle = weak.lock())
                sendCancelled(Delivery(handle, handler, *queue));
        });
    }

    const std::shared_ptr<ImageRequestHandle>& handle() const { return handle_; }
    PHImageRequestID id() const { return handle_->id(); }

  private:
    std::shared_ptr<ImageRequestHandle> handle_;
    Handler handler_;
    DispatchQueue* queue_;
};

// Runs the request's work inline (synchronous) or on a worker, then retires it.
void schedule(const std::shared_ptr<ImageRequestHandle>& handle, std::function<void()> work) {
    // The request is retired after its work returns, so it can be looked up and cancelled for as
    // long as the work runs. The captured handle keeps it alive until then.
    auto run = [handle, work = std::move(work)] {
        work();
        ImageRequestRegistry::shared().finish(handle->id());
    };
    if (handle->synchronous()) {
        // Runs on the caller's thread, so for a synchronous request the handler has been called
        // and the id retired before the request method returns that id.
        run();
    } else {
        DispatchQueue::global(DispatchQoS::userInitiated).async(std::move(run));
    }
}

// The outcome of making an original available.
struct OriginalAccess {
    // Read in the order stopped, error, path. For a remote original, an empty path with neither of
    // the others set means that the network was needed but not allowed.
    FilePath path;
    bool remote = false;
    bool stopped = false;
    std::optional<QString> error;
};

// Fetches an original that is not on this machine, reporting progress; a
// local original is returned as it is.
OriginalAccess accessOriginal(const ImageManagerEngine& engine, const ImageRequestSource& source,
                              const FilePath& path, bool networkAccessAllowed,
                              const PHAssetImageProgressHandler& progressHandler,
                              const ImageRequestHandle& handle, bool fetchNow) {
    // With `fetchNow` false this only finds out whether the original is remote, and downloads
    // nothing. The path then stays the one passed in, even for a remote original.
    OriginalAccess access;
    access.path = path;
    const std::shared_ptr<RemoteOriginalsProvider> provider =
        engine.configuration.remoteOriginals ? engine.configuration.remoteOriginals
                                             : PHImageManager::defaultRemoteOriginalsProvider();
    // The manager's own provider wins over the default one. The default is looked up for each
    // request, so setting it also affects managers that already exist, unlike the default
    // configuration.
    access.remote = provider && provider->isRemote(source.localIdentifier);
    if (!access.remote || !fetchNow)
        return access;
    if (!networkAccessAllowed) {
        access.path = {};
        return access;
    }
    const PHImageRequestID id = handle.id();
    // Returns false to stop the download, either because the progress handler set `stop` or
    // because the request was cancelled. The handler is not called once the request has finished.
    auto progress = [&](double value, const std::optional<QString>& error) {
        bool stop = false;
        if (progressHandler && !handle.isFinished())
            progressHandler(value, error, &stop, baseInfo(id));
        return !stop && !handle.isCancelled();
    };
    const RemoteOriginalsProvider::Result fetched =
        provider->fetch(source.localIdentifier, path, progress, handle.cancelledFlag());
    access.path = fetched.localPath;
    // A cancel that arrives as the download completes counts as stopped, even if a path came back.
    access.stopped = fetched.stopped || handle.isCancelled();
    access.error = fetched.error;
    // Gives a fetch that came back with nothing an error of its own. Without it, the empty path
    // would be read as "network not allowed", though the network was used.
    if (access.path.isEmpty() && !access.stopped && !access.error) {
        access.error = QStringLiteral("The original could not be fetched.");
    }
    return access;
}

// Of the delivery modes only `fastFormat` shows in the spec. The opportunistic mode is handled in
// `renderStill`, as it changes how many results are sent and not how one is rendered.
ImageRenderSpec renderSpec(QSize targetSize, PHImageContentMode contentMode,
                           PHImageRequestOptionsResizeMode resizeMode,
                           PHImageRequestOptionsDeliveryMode deliveryMode) {
    ImageRenderSpec spec;
    spec.targetSize = targetSize;
    spec.contentMode = contentMode;
    spec.resizeMode = resizeMode;
    spec.fastDelivery = deliveryMode == PHImageRequestOptionsDeliveryMode::fastFormat;
    return spec;
}

// The still of an image or live-photo request: from memory, from the disk
// cache, or decoded; degraded previews first where the delivery mode allows.
// `sendImage(final, image, info)` delivers.
void renderStill(const ImageManagerEngine& engine, const ImageRequestHandle& handle,
                 const ImageRequestSource& source, const ImageRenderSpec& spec, bool opportunistic,
                 bool networkAccessAllowed, const PHAssetImageProgressHandler& progressHandler,
                 const std::function<void(bool, const QImage&, const QVariantMap&)>& sendImage) {
    const PHImageRequestID id = handle.id();
    // The key is built only when there is a memory cache; without one it stays empty and is not
    // used.
    const QString key = engine.memory ? ImageManagerEngine::memoryKey(source, spec) : QString();
    if (engine.memory) {
        const QImage cached = engine.memory->find(key);
        if (!cached.isNull())
            return sendImage(true, cached, finalInfo(id));
    }
    // A synchronous handler is called inline at each send, so allowing a preview would call it
    // twice. Synchronous requests therefore get one result even in opportunistic mode.
    const bool degradedAllowed = opportunistic && !handle.synchronous();
    // Asks only whether the original is remote. The download waits until both caches have been
    // tried and a preview has been sent.
    OriginalAccess access = accessOriginal(engine, source, source.path, networkAccessAllowed,
                                           progressHandler, handle, false);
    // A file the library knows not to decode (it failed before and has not
    // changed) is not decoded again at every draw of the map.
    if (!access.remote && !source.localIdentifier.isEmpty() &&
        PHPhotoLibrary::isUndecodableFile(source.localIdentifier, access.path))
        return sendImage(true, QImage(), finalInfo(id));
    if (spec.fastDelivery && handle.synchronous()) {
        // The caller waits: what is at hand, and never a large original read
        // through, which would hold the caller's thread (often the main one)
        // for as long as the decode takes.
        const ImageRequestRenderer::QuickLook look =
            engine.renderer.quickLook(source.path, source.pixelSize, spec, !access.remote);
        // Nothing at hand ends the request: the cloud flag tells the caller that an asynchronous
        // request with network access could still get the image, while plain final info says there
        // is none.
        if (look.result.image.isNull()) {
            return sendImage(
                true, QImage(),
                access.remote ? flagInfo(id, PHImageResultIsInCloudKey) : finalInfo(id));
        }
        // Here a final result may carry the degraded flag. No better image follows, so a caller
        // that wants one has to make another request.
        return sendImage(true, look.result.image,
                         look.degraded ? flagInfo(id, PHImageResultIsDegradedKey) : finalInfo(id));
    }
    if (access.remote) {
        // What the disk cache holds needs no download.
        ImageRenderSpec local = spec;
        // Set on a copy, because the full render further down uses `spec` and has to be free to
        // read the original.
        local.cacheOnly = true;
        const ImageRenderResult cached =
            engine.renderer.render(source.path, source.pixelSize, local);
        if (cached.status == DecodeStatus::ok)
            return sendImage(true, cached.image, finalInfo(id));
        // Ends before the preview step, so a remote original without network access yields a
        // single empty result with the cloud flag.
        if (!networkAccessAllowed) {
            return sendImage(true, QImage(), flagInfo(id, PHImageResultIsInCloudKey));
        }
    }
    // Sent before the download, so there is something to show while it runs. For a remote photo
    // with network access, an opportunistic request can get a preview with degraded true, then
    // progress calls, then the image with degraded false.
    if (degradedAllowed) {
        const QImage preview = engine.renderer.preview(source.path, source.pixelSize, spec);
        if (!preview.isNull()) {
            sendImage(false, preview, flagInfo(id, PHImageResultIsDegradedKey));
        }
    }
    // Network access is allowed by now, since the refusal returned above. Once the stopped and
    // error checks have passed, `accessOriginal` guarantees a path that is not empty.
    if (access.remote) {
        access = accessOriginal(engine, source, source.path, networkAccessAllowed, progressHandler,
                                handle, true);
        if (access.stopped)
            return sendImage(true, QImage(), flagInfo(id, PHImageCancelledKey));
        if (access.error)
            return sendImage(true, QImage(), errorInfo(id, *access.error));
    }
    // Uses the path from `access`, which for a remote original is the downloaded copy and not
    // `source.path`.
    const ImageRenderResult rendered = engine.renderer.render(access.path, source.pixelSize, spec);
    // Checked before the outcome is used, so a cancelled request is neither logged as a failure,
    // nor remembered as undecodable, nor kept in memory.
    if (handle.isCancelled())
        return sendImage(true, QImage(), flagInfo(id, PHImageCancelledKey));
    // A refusal repeated from an earlier one was said then.
    if (rendered.status != DecodeStatus::ok && !rendered.refusedBefore) {
        debugLog(QStringLiteral("image request %1: no image from %2 (%3)")
                     .arg(id)
                     .arg(access.path.displayString())
                     .arg(rendered.status == DecodeStatus::tooLarge ? "too large" : "unreadable"));
    }
    // A library file on this machine that does not decode, or is too large
    // at every size, whatever size was asked, will not decode next time
    // either; the library remembers it until the file changes, also across
    // starts, so that the map does not ask at every draw.
    const bool holdsForFile =
        rendered.status == DecodeStatus::unreadable || rendered.tooLargeAtEverySize;
    // Only a local library file is remembered. A downloaded copy says nothing lasting about the
    // original, and without an identifier there is nothing to file the record under.
    if (holdsForFile && !access.remote && !source.localIdentifier.isEmpty())
        PHPhotoLibrary::reportUndecodableFile(source.localIdentifier, access.path);
    // A null image is not stored, because the lookup at the top takes null to mean "not cached".
    if (engine.memory && !rendered.image.isNull())
        engine.memory->insert(key, rendered.image);
    // A failed decode also ends here: the handler gets a null image with degraded false and no
    // error key.
    sendImage(true, rendered.image, finalInfo(id));
}

bool isVideo(const ImageRequestSource& source) {
    return source.kind == ImageRequestSource::Kind::video;
}

// Shared by the three video requests: makes the video's file available (with
// progress) and hands its path to `make`, or sends the none / error /
// cancelled final through `sendNone`.
void runVideoRequest(const std::shared_ptr<ImageManagerEngine>& engine,
                     const std::shared_ptr<ImageRequestHandle>& handle,
                     const ImageRequestSource& source, const PHVideoRequestOptions& options,
                     std::function<void(const FilePath& path)> make,
                     std::function<void(const QVariantMap& info)> sendNone) {
    // Captures by value, because the request method has returned by the time this runs; the copies
    // of the engine, source and options keep what the work needs alive.
    schedule(handle, [=] {
        const PHImageRequestID id = handle->id();
        // Sends nothing: these requests are asynchronous, so whoever cancelled has already sent
        // the cancelled result.
        if (handle->isCancelled())
            return;
        // Asking for a video of something else is not an error; the handler gets no object and
        // plain final info.
        if (!isVideo(source))
            return sendNone(finalInfo(id));
        const OriginalAccess access =
            accessOriginal(*engine, source, source.path, options.networkAccessAllowed,
                           options.progressHandler, *handle, true);
        // Also reached when the progress handler asked to stop. In that case nobody cancelled the
        // request, so the result has to be sent from here.
        if (access.stopped)
            return sendNone(flagInfo(id, PHImageCancelledKey));
        if (access.error)
            return sendNone(errorInfo(id, *access.error));
        if (access.path.isEmpty())
            return sendNone(flagInfo(id, PHImageResultIsInCloudKey));
        make(access.path);
    });
}

// A video request whose result is one object (player item, export session)
// made from the video's file.
template <class T>
PHImageRequestID requestVideoObject(
    const std::shared_ptr<ImageManagerEngine>& engine, const ImageRequestSource& source,
    const PHVideoRequestOptions& options,
    std::function<void(const std::shared_ptr<T>&, const QVariantMap&)> handler,
    std::function<std::shared_ptr<T>(const FilePath& path)> make) {
    // Video requests have no synchronous form, so the handle is started as asynchronous whatever
    // the options say.
    auto handle = ImageRequestRegistry::shared().start(false);
    // Results arrive on a global queue and not on the main one. The handler may even run before
    // the caller has the returned id, and it must switch threads itself before touching anything
    // bound to the main thread.
    Delivery<const std::shared_ptr<T>&, const QVariantMap&> delivery(
        handle, std::move(handler), DispatchQueue::global(DispatchQoS::userInitiated));
    delivery.onCancel(
        [](const auto& d) { d.send(true, nullptr, flagInfo(d.id(), PHImageCancelledKey)); });
    // `make` runs on the worker once the file is available, so building the object does not hold
    // up the caller.
    runVideoRequest(
        engine, handle, source, options,
        [=](const FilePath& path) { delivery.send(true, make(path), finalInfo(handle->id())); },
        [=](const QVariantMap& info) { delivery.send(true, nullptr, info); });
    return handle->id();
}

}  // namespace

// Sets the thumbnail directory and leaves the other fields at their defaults. The directory is
// what turns on the disk cache, as an empty one disables it.
PHImageManagerConfiguration PHImageManagerConfiguration::standard() {
    PHImageManagerConfiguration configuration;
    configuration.thumbnailDirectory = ThumbnailCache::defaultRootDirectory();
    return configuration;
}

// Members are initialised in the order the class declares them, not in the order written here.
// `thumbnails` reads `configuration` and `renderer` reads `thumbnails`, so the class has to keep
// that order.
ImageManagerEngine::ImageManagerEngine(PHImageManagerConfiguration configuration_)
    : configuration(std::move(configuration_)),
      thumbnails(configuration.thumbnailDirectory.isEmpty()
                     ? nullptr
                     : std::make_shared<const ThumbnailCache>(configuration.thumbnailDirectory)),
      renderer(thumbnails, configuration.maxPixelCount) {}

// The delivery mode is not part of the key, so requests that differ only in it share one cached
// image. A 200 by 300 request with content mode 0 and resize mode 1 gives a key whose last line is
// `200x300/0/1`.
QString ImageManagerEngine::memoryKey(const ImageRequestSource& source,
                                      const ImageRenderSpec& spec) {
    // Joined in one pass: a grid makes a key for each of its photos at once,
    // and the identifier and path are taken as they are, whatever "%" they
    // hold.
    return source.localIdentifier + u'\n' + source.path.displayString() + u'\n' +
           QString::number(spec.targetSize.width()) + u'x' +
           QString::number(spec.targetSize.height()) + u'/' +
           QString::number(int(spec.contentMode)) + u'/' + QString::number(int(spec.resizeMode));
}

// Takes a copy of the default configuration as it is now; setting another default later does not
// change this manager.
PHImageManager::PHImageManager() : PHImageManager(defaultConfiguration()) {}

PHImageManager::PHImageManager(PHImageManagerConfiguration configuration)
    : engine_(std::make_shared<ImageManagerEngine>(std::move(configuration))) {}

// Does not cancel anything: requests in flight hold the engine, run to their end and still call
// their handlers.
PHImageManager::~PHImageManager() = default;

// Created at the first call with the default configuration of that moment, so a different default
// has to be set before then to take effect here.
PHImageManager& PHImageManager::defaultManager() {
    static PHImageManager manager;
    return manager;
}

void PHImageManager::setDefaultConfiguration(PHImageManagerConfiguration configuration) {
    std::lock_guard lock(configurationMutex());
    storedDefaultConfiguration() = std::move(configuration);
}

// Returns a copy made while the lock is held, so the caller can read it freely while another
// thread sets a new default.
PHImageManagerConfiguration PHImageManager::defaultConfiguration() {
    std::lock_guard lock(configurationMutex());
    return storedDefaultConfiguration();
}

void PHImageManager::setDefaultRemoteOriginalsProvider(
    std::shared_ptr<RemoteOriginalsProvider> provider) {
    std::lock_guard lock(configurationMutex());
    storedDefaultProvider() = std::move(provider);
}

std::shared_ptr<RemoteOriginalsProvider> PHImageManager::defaultRemoteOriginalsProvider() {
    std::lock_guard lock(configurationMutex());
    return storedDefaultProvider();
}

const PHImageManagerConfiguration& PHImageManager::configuration() const {
    return engine_->configuration;
}

// Part of setting up a manager, before its first request: the engine is shared with the workers,
// which read this pointer without a lock.
void PHImageManager::setMemoryCache(std::shared_ptr<ImageMemoryCache> cache) {
    engine_->memory = std::move(cache);
}

// The overloads that take an asset turn it into an `ImageRequestSource` on the caller's thread and
// forward, so the work itself deals with sources only.
PHImageRequestID PHImageManager::requestImage(const PHAsset& asset, QSize targetSize,
                                              PHImageContentMode contentMode,
                                              const PHImageRequestOptions& options,
                                              ImageResultHandler handler) {
    return requestImage(ImageRequestSource::forAsset(asset), targetSize, contentMode, options,
                        std::move(handler));
}

PHImageRequestID PHImageManager::requestImageDataAndOrientation(
    const PHAsset& asset, const PHImageRequestOptions& options, ImageDataResultHandler handler) {
    return requestImageDataAndOrientation(ImageRequestSource::forAsset(asset), options,
                                          std::move(handler));
}

PHImageRequestID PHImageManager::requestLivePhoto(const PHAsset& asset, QSize targetSize,
                                                  PHImageContentMode contentMode,
                                                  const PHLivePhotoRequestOptions& options,
                                                  LivePhotoResultHandler handler) {
    return requestLivePhoto(ImageRequestSource::forAsset(asset), targetSize, contentMode, options,
                            std::move(handler));
}

PHImageRequestID PHImageManager::requestAVAsset(const PHAsset& asset,
                                                const PHVideoRequestOptions& options,
                                                AVAssetResultHandler handler) {
    return requestAVAsset(ImageRequestSource::forAsset(asset), options, std::move(handler));
}

PHImageRequestID PHImageManager::requestPlayerItem(const PHAsset& asset,
                                                   const PHVideoRequestOptions& options,
                                                   PlayerItemResultHandler handler) {
    return requestPlayerItem(ImageRequestSource::forAsset(asset), options, std::move(handler));
}

PHImageRequestID PHImageManager::requestExportSession(const PHAsset& asset,
                                                      const PHVideoRequestOptions& options,
                                                      const QString& exportPreset,
                                                      ExportSessionResultHandler handler) {
    return requestExportSession(ImageRequestSource::forAsset(asset), options, exportPreset,
                                std::move(handler));
}

// The registry is shared by the whole process, so the id alone is enough, whichever manager issued
// it.
void PHImageManager::cancelImageRequest(PHImageRequestID requestId) {
    ImageRequestRegistry::shared().cancel(requestId);
}

PHImageRequestID PHImageManager::requestImage(const ImageRequestSource& source, QSize targetSize,
                                              PHImageContentMode contentMode,
                                              const PHImageRequestOptions& options,
                                              ImageResultHandler handler) {
    auto handle = ImageRequestRegistry::shared().start(options.synchronous);
    Delivery<const QImage&, const QVariantMap&> delivery(handle, std::move(handler),
                                                         DispatchQueue::main());
    delivery.onCancel(
        [](const auto& d) { d.send(true, QImage(), flagInfo(d.id(), PHImageCancelledKey)); });
    const ImageRenderSpec spec =
        renderSpec(targetSize, contentMode, options.resizeMode, options.deliveryMode);
    const bool opportunistic =
        options.deliveryMode == PHImageRequestOptionsDeliveryMode::opportunistic;
    auto engine = engine_;
    schedule(handle, [=] {
        // Sends the cancelled result even if the canceller already has; the handle lets only one
        // final result through.
        if (handle->isCancelled()) {
            return delivery.send(true, QImage(), flagInfo(handle->id(), PHImageCancelledKey));
        }
        renderStill(*engine, *handle, source, spec, opportunistic, options.networkAccessAllowed,
                    options.progressHandler,
                    [&](bool final, const QImage& image, const QVariantMap& info) {
                        delivery.send(final, image, info);
                    });
    });
    return handle->id();
}

PHImageRequestID PHImageManager::requestImageDataAndOrientation(
    const ImageRequestSource& source, const PHImageRequestOptions& options,
    ImageDataResultHandler handler) {
    auto handle = ImageRequestRegistry::shared().start(options.synchronous);
    Delivery<const QByteArray&, const QString&, int, const QVariantMap&> delivery(
        handle, std::move(handler), DispatchQueue::main());
    delivery.onCancel([](const auto& d) {
        d.send(true, QByteArray(), QString(), 1, flagInfo(d.id(), PHImageCancelledKey));
    });
    auto engine = engine_;
    schedule(handle, [=] {
        const PHImageRequestID id = handle->id();
        // The 1 stands in for an orientation where there is no image; in EXIF it means upright, so
        // it asks for no rotation.
        auto none = [&](const QVariantMap& info) { delivery.send(true, {}, {}, 1, info); };
        if (handle->isCancelled())
            return none(flagInfo(id, PHImageCancelledKey));
        if (isVideo(source))
            return none(finalInfo(id));
        const OriginalAccess access =
            accessOriginal(*engine, source, source.path, options.networkAccessAllowed,
                           options.progressHandler, *handle, true);
        if (access.stopped)
            return none(flagInfo(id, PHImageCancelledKey));
        if (access.error)
            return none(errorInfo(id, *access.error));
        if (access.path.isEmpty())
            return none(flagInfo(id, PHImageResultIsInCloudKey));
        // An original here that cannot be had is an error, so that every
        // caller can tell the user, not a quiet empty answer.
        QFile file;
        if (!access.path.open(file, QIODevice::ReadOnly))
            return none(localErrorInfo(
                id, QStringLiteral("the original cannot be opened: ") + file.errorString()));
        // Checked before the read, so an oversized file is refused without being loaded. The
        // comparison is strict: exactly 1073741824 bytes still pass.
        if (file.size() > maxImageDataBytes)
            return none(localErrorInfo(id, QStringLiteral("the original is too large")));
        // An empty array covers both an empty file and a failed read, and is reported as an error
        // below together with a file that does not probe as an image.
        const QByteArray bytes = file.readAll();
        const MediaProbe probe = ImageDecoder::probe(access.path);
        if (bytes.isEmpty() || !probe.ok || probe.isVideo)
            return none(localErrorInfo(id, QStringLiteral("the original is not a readable image")));
        // Reading and probing a large original can take a while, so the request is checked again
        // before the bytes are handed over.
        if (handle->isCancelled())
            return none(flagInfo(id, PHImageCancelledKey));
        // The bytes are passed on as stored, without turning the picture, so the orientation goes
        // with them for the handler to apply.
        delivery.send(true, bytes, probe.typeIdentifier, ExifOrientation::read(access.path),
                      finalInfo(id));
    });
    return handle->id();
}

PHImageRequestID PHImageManager::requestLivePhoto(const ImageRequestSource& source,
                                                  QSize targetSize, PHImageContentMode contentMode,
                                                  const PHLivePhotoRequestOptions& options,
                                                  LivePhotoResultHandler handler) {
    using LivePhotoPtr = std::shared_ptr<const PHLivePhoto>;
    auto handle = ImageRequestRegistry::shared().start(false);
    Delivery<const LivePhotoPtr&, const QVariantMap&> delivery(handle, std::move(handler),
                                                               DispatchQueue::main());
    delivery.onCancel(
        [](const auto& d) { d.send(true, nullptr, flagInfo(d.id(), PHImageCancelledKey)); });
    // The resize mode is fixed to `fast`. An image request with that mode and the same source,
    // size and content mode has the same memory key, so the two can use each other's cached still.
    const ImageRenderSpec spec = renderSpec(
        targetSize, contentMode, PHImageRequestOptionsResizeMode::fast, options.deliveryMode);
    const bool opportunistic =
        options.deliveryMode == PHImageRequestOptionsDeliveryMode::opportunistic;
    auto engine = engine_;
    schedule(handle, [=] {
        if (handle->isCancelled())
            return;
        if (source.kind != ImageRequestSource::Kind::livePhoto) {
            return delivery.send(true, nullptr, finalInfo(handle->id()));
        }
        renderStill(
            *engine, *handle, source, spec, opportunistic, options.networkAccessAllowed,
            options.progressHandler, [&](bool final, const QImage& image, const QVariantMap& info) {
                // Stays null when there is no still, so previews and final results alike hand over
                // either a live photo with an image or nothing, and the info map tells why.
                LivePhotoPtr live;
                if (!image.isNull()) {
                    live =
                        std::make_shared<const PHLivePhoto>(image, source.path, source.videoPath);
                }
                delivery.send(final, live, info);
            });
    });
    return handle->id();
}

PHImageRequestID PHImageManager::requestAVAsset(const ImageRequestSource& source,
                                                const PHVideoRequestOptions& options,
                                                AVAssetResultHandler handler) {
    using AssetPtr = std::shared_ptr<AVAsset>;
    using MixPtr = std::shared_ptr<AVAudioMix>;
    auto handle = ImageRequestRegistry::shared().start(false);
    Delivery<const AssetPtr&, const MixPtr&, const QVariantMap&> delivery(
        handle, std::move(handler), DispatchQueue::global(DispatchQoS::userInitiated));
    delivery.onCancel([](const auto& d) {
        d.send(true, nullptr, nullptr, flagInfo(d.id(), PHImageCancelledKey));
    });
    runVideoRequest(
        engine_, handle, source, options,
        [=](const FilePath& path) {
            // On success the handler gets a newly made audio mix, not null; both objects are null
            // when the request ends without a video.
            delivery.send(true, AVURLAsset::make(path.toFileUrl()), std::make_shared<AVAudioMix>(),
                          finalInfo(handle->id()));
        },
        [=](const QVariantMap& info) { delivery.send(true, nullptr, nullptr, info); });
    return handle->id();
}

PHImageRequestID PHImageManager::requestPlayerItem(const ImageRequestSource& source,
                                                   const PHVideoRequestOptions& options,
                                                   PlayerItemResultHandler handler) {
    // Each request makes a new player item over a new asset, so two requests for the same video do
    // not share playback state.
    return requestVideoObject<AVPlayerItem>(
        engine_, source, options, std::move(handler), [](const FilePath& path) {
            return std::make_shared<AVPlayerItem>(AVURLAsset::make(path.toFileUrl()));
        });
}

PHImageRequestID PHImageManager::requestExportSession(const ImageRequestSource& source,
                                                      const PHVideoRequestOptions& options,
                                                      const QString& exportPreset,
                                                      ExportSessionResultHandler handler) {
    // The preset is captured by value, because the session is made on a worker after this method
    // has returned and the caller's string may be gone.
    return requestVideoObject<AVAssetExportSession>(
        engine_, source, options, std::move(handler), [exportPreset](const FilePath& path) {
            return AVAssetExportSession::make(AVURLAsset::make(path.toFileUrl()), exportPreset);
        });
}

}  // namespace vorla
