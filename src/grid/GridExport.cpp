#include "grid/GridExport.h"

#include "model/AppDelegate.h"
#include "model/ExportFileNaming.h"
#include "model/UsedExportFileNames.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/media/AVAssetExportSession.h"
#include "platform/media/AVURLAsset.h"
#include "platform/photos/PHAssetResource.h"
#include "platform/system/DebugLog.h"
#include "platform/system/FilePath.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIVisualEffectView.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <mutex>

namespace vorla {

namespace {

constexpr QSizeF overlaySize(220, 120);

// One request's result on its way from its handler to the waiting thread.
// The handler holds it, so a result that comes after its export was stopped
// lands here and nowhere else.
struct Delivery {
    const std::shared_ptr<DispatchSemaphore> semaphore = std::make_shared<DispatchSemaphore>(0);
    std::mutex mutex;  // guards the fields below
    QByteArray data;
    QString dataUTI;
    QVariantMap info;
    std::shared_ptr<AVAsset> asset;
    std::shared_ptr<AVAssetExportSession> session;

    void deliver(const std::function<void(Delivery&)>& fill) {
        {
            std::lock_guard lock(mutex);
            fill(*this);
        }
        semaphore->signal();
    }
};

// The last component's extension as written ("MOV" of "clip.MOV"); a
// leading dot starts none.
QString pathExtension(const QString& name) {
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > slash + 1 ? name.mid(dot + 1) : QString();
}

// Copies `source` as `destination` chunk by chunk, so that a stop ends a long
// copy; a failed or stopped copy leaves no file.
bool copyFile(const FilePath& source, const QString& destination, const std::atomic<bool>& stop) {
    QFile in;
    if (!source.open(in, QIODevice::ReadOnly))
        return false;
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    constexpr qint64 chunk = qint64(1) << 20;
    bool ok = true;
    while (ok && !in.atEnd()) {
        const QByteArray bytes = in.read(chunk);
        ok = !stop.load() && !bytes.isEmpty() && out.write(bytes) == bytes.size();
    }
    ok = ok && in.error() == QFileDevice::NoError && out.flush();
    out.close();
    if (!ok)
        QFile::remove(destination);
    return ok;
}

}  // namespace

// --- Library -----------------------------------------------------------------

PHImageRequestID GridExportLibrary::requestImageData(
    const PHAsset& asset, const PHImageRequestOptions& options,
    PHImageManager::ImageDataResultHandler handler) {
    return PHImageManager::defaultManager().requestImageDataAndOrientation(asset, options,
                                                                           std::move(handler));
}

PHImageRequestID GridExportLibrary::requestAVAsset(const PHAsset& asset,
                                                   const PHVideoRequestOptions& options,
                                                   PHImageManager::AVAssetResultHandler handler) {
    return PHImageManager::defaultManager().requestAVAsset(asset, options, std::move(handler));
}

PHImageRequestID GridExportLibrary::requestExportSession(
    const PHAsset& asset, const PHVideoRequestOptions& options, const QString& preset,
    PHImageManager::ExportSessionResultHandler handler) {
    return PHImageManager::defaultManager().requestExportSession(asset, options, preset,
                                                                 std::move(handler));
}

void GridExportLibrary::cancelImageRequest(PHImageRequestID requestId) {
    PHImageManager::defaultManager().cancelImageRequest(requestId);
}

std::optional<QString> GridExportLibrary::firstResourceName(const PHAsset& asset) {
    const QVector<PHAssetResource> resources = PHAssetResource::assetResources(asset);
    if (resources.isEmpty())
        return std::nullopt;
    return resources.front().originalFilename();
}

// --- Names -------------------------------------------------------------------

QString extensionForDataType(const QString& dataUTI) {
    return pathExtension(dataUTI.isEmpty() ? QStringLiteral("image.jpg") : dataUTI);
}

QString exportImageName(const std::optional<QString>& firstResourceName, bool livePhoto,
                        const QString& dataUTI, int imageCounter) {
    const QString ext = extensionForDataType(dataUTI);
    if (!firstResourceName)
        return QStringLiteral("image%1.%2").arg(imageCounter).arg(ext);
    if (!livePhoto)
        return *firstResourceName;
    // A live photo's still may come in another format than its file's.
    const QString& name = *firstResourceName;
    const QString old = pathExtension(name);
    const QString base = old.isEmpty() ? name : name.left(name.size() - old.size() - 1);
    return base + QLatin1Char('.') + ext;
}

// --- Shared state ------------------------------------------------------------

struct GridExport::Run {
    std::atomic<bool> abort{false};
    std::atomic<bool> collecting{true};
};

struct GridExport::Shared {
    mutable std::mutex mutex;  // guards the fields up to `collecting`
    std::shared_ptr<Run> run;  // the current or last export
    PHImageRequestID imageRequestID = 0;
    std::shared_ptr<AVAssetExportSession> videoExportSession;
    std::shared_ptr<DispatchSemaphore> exportSemaphore;

    // Held by a collecting thread for its whole export, so that a stopped
    // export has let go of the folder before the next one empties it.
    std::mutex collecting;

    // Main thread only: the export, until it is destroyed.
    GridExport* owner = nullptr;

    // Notes the request in flight, unless its export was stopped: a stop
    // takes the lock after setting the flag, so it either finds the request
    // here or the collecting thread finds the flag.
    bool track(const Run& export_, PHImageRequestID id,
               const std::shared_ptr<DispatchSemaphore>& semaphore) {
        std::lock_guard lock(mutex);
        if (export_.abort.load())
            return false;
        imageRequestID = id;
        exportSemaphore = semaphore;
        return true;
    }
    void untrack(PHImageRequestID id) {
        std::lock_guard lock(mutex);
        if (imageRequestID == id)
            imageRequestID = 0;
    }
    bool setSession(const Run& export_, std::shared_ptr<AVAssetExportSession> session) {
        std::lock_guard lock(mutex);
        videoExportSession = std::move(session);
        return !export_.abort.load();
    }
};

struct GridExport::Collected {
    QVector<Item> items;
    bool success = true;
};

namespace {

// Makes the request, notes it and waits for its result; false when the
// export was stopped meanwhile.
template <class Shared, class Run, class Library, class Request>
bool await(Shared& shared, const Run& run, Library& library, const Delivery& delivery,
           const Request& request, bool keepTracked = false) {
    const PHImageRequestID id = request();
    if (!shared.track(run, id, delivery.semaphore)) {
        library.cancelImageRequest(id);
        return false;
    }
    delivery.semaphore->wait();
    if (!keepTracked)
        shared.untrack(id);
    return !run.abort.load();
}

}  // namespace

// --- Collecting (the collecting thread) --------------------------------------

GridExport::Collected GridExport::collect(const std::shared_ptr<Shared>& shared,
                                          GridExportLibrary& library,
                                          const std::shared_ptr<Run>& run,
                                          const QVector<PHAsset>& order, AppDelegate* delegate,
                                          const QString& exportFolder) {
    std::lock_guard collecting(shared->collecting);
    Collected result;
    const auto stopWhenAborted = [run](double, const std::optional<QString>&, bool* stop,
                                       const QVariantMap&) {
        if (run->abort.load())
            *stop = true;
    };
    PHImageRequestOptions imageOptions;
    imageOptions.version = PHImageRequestOptionsVersion::current;
    imageOptions.networkAccessAllowed = true;
    imageOptions.synchronous = false;
    imageOptions.progressHandler = stopWhenAborted;
    PHVideoRequestOptions videoOptions;
    videoOptions.deliveryMode = PHVideoRequestOptionsDeliveryMode::automatic;
    videoOptions.networkAccessAllowed = true;
    videoOptions.progressHandler = stopWhenAborted;

    if (run->abort.load() || delegate == nullptr || exportFolder.isEmpty())
        return result;
    delegate->emptyExportDirectory();
    QDir().mkpath(exportFolder);
    UsedExportFileNames::clear();

    int imageCounter = 1;
    int videoCounter = 1;
    for (const PHAsset& asset : order) {
        if (run->abort.load())
            break;
        const QString identifier = asset.localIdentifier();
        if (asset.mediaType() == PHAssetMediaType::image) {
            debugLog(QStringLiteral("requesting image ") + identifier);
            auto delivery = std::make_shared<Delivery>();
            const bool delivered = await(*shared, *run, library, *delivery, [&] {
                return library.requestImageData(
                    asset, imageOptions,
                    [delivery](const QByteArray& data, const QString& uti, int,
                               const QVariantMap& info) {
                        // The main thread only hands the bytes over: naming,
                        // converting and writing happen on the waiting one.
                        delivery->deliver([&](Delivery& d) {
                            d.data = data;
                            d.dataUTI = uti;
                            d.info = info;
                        });
                    });
            });
            if (!delivered)
                break;
            std::lock_guard lock(delivery->mutex);
            if (delivery->info.contains(PHImageErrorKey))
                result.success = false;
            if (delivery->data.isEmpty()) {
                result.success = false;
            } else {
                debugLog(QStringLiteral("fetched image data %1 (%2 bytes)")
                             .arg(identifier)
                             .arg(delivery->data.size()));
                auto provider = std::make_shared<ActivityImageProvider>(QVariant(delivery->data));
                delivery->data.clear();
                const bool live = (asset.mediaSubtypes() & PHAssetMediaSubtype::photoLive) != 0;
                provider->writeExportFile(exportImageName(library.firstResourceName(asset), live,
                                                          delivery->dataUTI, imageCounter),
                                          exportFolder);
                ++imageCounter;
                // A full or read-only folder: what could not be written is
                // not exported, and the user is told.
                if (!provider->url())
                    result.success = false;
                result.items.push_back(provider);
            }
        } else {
            debugLog(QStringLiteral("requesting video as AVURLAsset ") + identifier);
            auto delivery = std::make_shared<Delivery>();
            const bool delivered = await(*shared, *run, library, *delivery, [&] {
                return library.requestAVAsset(
                    asset, videoOptions,
                    [delivery](const std::shared_ptr<AVAsset>& video,
                               const std::shared_ptr<AVAudioMix>&, const QVariantMap& info) {
                        delivery->deliver([&](Delivery& d) {
                            d.asset = video;
                            d.info = info;
                        });
                    });
            });
            if (!delivered)
                break;
            std::shared_ptr<AVAsset> video;
            {
                std::lock_guard lock(delivery->mutex);
                video = delivery->asset;
                if (delivery->info.contains(PHImageErrorKey))
                    result.success = false;
            }
            if (auto file = std::dynamic_pointer_cast<AVURLAsset>(video)) {
                const FilePath source = FilePath::fromFileUrl(file->url());
                const QString fileName = UsedExportFileNames::reserve(proposeExportName(
                    QStringLiteral("video%1.%2")
                        .arg(videoCounter)
                        .arg(pathExtension(QString::fromUtf8(source.fileNameBytes()))),
                    std::nullopt));
                ++videoCounter;
                // The name is this export's own, so whatever lies there is a
                // leftover, never a file of this export.
                const QString destination = QDir(exportFolder).filePath(fileName);
                QFile::remove(destination);
                debugLog(QStringLiteral("export video ") + fileName);
                if (copyFile(source, destination, run->abort)) {
                    result.items.push_back(QUrl::fromLocalFile(destination));
                } else {
                    UsedExportFileNames::release(fileName);
                    result.success = false;
                }
            } else if (result.success) {
                // Not a file: a passthrough export session re-wraps it.
                auto sessionDelivery = std::make_shared<Delivery>();
                PHImageRequestID sessionRequest = 0;
                const bool got = await(
                    *shared, *run, library, *sessionDelivery,
                    [&] {
                        sessionRequest = library.requestExportSession(
                            asset, videoOptions, AVAssetExportPresetPassthrough,
                            [sessionDelivery](const std::shared_ptr<AVAssetExportSession>& session,
                                              const QVariantMap& info) {
                                sessionDelivery->deliver([&](Delivery& d) {
                                    d.session = session;
                                    d.info = info;
                                });
                            });
                        return sessionRequest;
                    },
                    true);
                if (!got) {
                    shared->untrack(sessionRequest);
                    break;
                }
                std::shared_ptr<AVAssetExportSession> session;
                {
                    std::lock_guard lock(sessionDelivery->mutex);
                    session = sessionDelivery->session;
                }
                if (!session) {
                    shared->untrack(sessionRequest);
                    result.success = false;
                } else {
                    const QString fileName = UsedExportFileNames::reserve(proposeExportName(
                        QStringLiteral("video%1.mp4").arg(videoCounter), std::nullopt));
                    ++videoCounter;
                    const QString destination = QDir(exportFolder).filePath(fileName);
                    QFile::remove(destination);
                    session->setOutputURL(QUrl::fromLocalFile(destination));
                    session->setOutputFileType(AVFileTypeMPEG4);
                    debugLog(QStringLiteral("export video ") + fileName);
                    // A fresh semaphore for the session's completion; the
                    // session request's id stays noted, so a stop finds it.
                    auto completion = std::make_shared<Delivery>();
                    {
                        std::lock_guard lock(shared->mutex);
                        shared->exportSemaphore = completion->semaphore;
                    }
                    if (!shared->setSession(*run, session)) {
                        shared->setSession(*run, nullptr);
                        shared->untrack(sessionRequest);
                        UsedExportFileNames::release(fileName);
                        break;
                    }
                    session->exportAsynchronously(
                        [completion] { completion->deliver([](Delivery&) {}); });
                    completion->semaphore->wait();
                    shared->setSession(*run, nullptr);
                    shared->untrack(sessionRequest);
                    if (session->status() == AVAssetExportSessionStatus::completed) {
                        result.items.push_back(QUrl::fromLocalFile(destination));
                    } else {
                        UsedExportFileNames::release(fileName);
                        result.success = false;
                    }
                }
            }
        }
        if (!result.success || run->abort.load())
            break;
    }
    if (run->abort.load()) {
        debugLog("abort export");
        result.items.clear();
    }
    debugLog(QStringLiteral("collectExportItems: collected %1 of %2 items, success %3")
                 .arg(result.items.size())
                 .arg(order.size())
                 .arg(result.success ? QLatin1String("yes") : QLatin1String("no")));
    return result;
}

// --- The export (main thread) ------------------------------------------------

GridExport::GridExport(std::shared_ptr<GridExportLibrary> library)
    : library_(std::move(library)), shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
}

GridExport::~GridExport() {
    // The program may be quitting: stop the export and let its thread end
    // by itself, without waiting for it.
    shared_->owner = nullptr;
    stopExport();
    if (picker_)
        picker_->setDelegate(nullptr);
}

void GridExport::setUp(UIViewController& presenter, UIView& parent) {
    presenter_ = &presenter;
    const QRectF bounds = parent.bounds();
    auto* overlay =
        new UIVisualEffectView(UIBlurEffect{UIBlurEffectStyle::regular},
                               QRectF(QPointF(bounds.center().x() - overlaySize.width() / 2,
                                              bounds.center().y() - overlaySize.height() / 2),
                                      overlaySize));
    overlay->setAutoresizingMask(
        UIViewAutoresizing::flexibleLeftMargin | UIViewAutoresizing::flexibleRightMargin |
        UIViewAutoresizing::flexibleTopMargin | UIViewAutoresizing::flexibleBottomMargin);
    overlay->setClipsToBounds(true);
    overlay->layer()->setCornerRadius(12);
    overlay->setHidden(true);

    auto* spinner = new UIActivityIndicatorView(UIActivityIndicatorViewStyle::large);
    spinner->setCenter(QPointF(overlaySize.width() / 2, 42));
    overlay->contentView()->addSubview(spinner);

    auto* cancel = new UIButton(UIButtonType::system);
    cancel->setTitle(NSLocalizedString(QStringLiteral("Cancel")), UIControlState::normal);
    const QSizeF size = cancel->intrinsicContentSize();
    cancel->setFrame(QRectF(QPointF((overlaySize.width() - size.width()) / 2, 78), size));
    cancel->addAction(UIControlEvents::touchUpInside, [this](QObject*) { cancelExport(); });
    overlay->contentView()->addSubview(cancel);

    parent.addSubview(overlay);
    activityView_ = overlay;
    activityIndicatorView_ = spinner;
    cancelExportButton_ = cancel;
}

void GridExport::gridAppeared() {
    if (presenter_)
        UIDocumentPickerViewController::prepareFolderDialogWhenIdle(*presenter_);
}

void GridExport::exportImages(const QVector<PHAsset>& order) {
    AppDelegate* delegate = AppDelegate::shared();
    if (delegate == nullptr)
        return;
    // A second click while one runs starts anew: the running export stops,
    // and its results go nowhere.
    if (isCollecting())
        stopExport();
    auto run = std::make_shared<Run>();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->run = run;
        shared_->videoExportSession.reset();
    }
    showActivityView(true);
    // Normally the dialog was built while the grid sat idle; when it was
    // not, it is built now, in an event of its own, while the files are
    // collected.
    DispatchQueue::main().async([presenter = presenter_] {
        if (presenter)
            UIDocumentPickerViewController::prepareFolderDialog(*presenter);
    });
    std::shared_ptr<Shared> shared = shared_;
    std::shared_ptr<GridExportLibrary> library = library_;
    const QString exportFolder = delegate->exportDirURL.get();
    DispatchQueue::global(DispatchQoS::userInitiated)
        .async([shared, library, run, order, delegate, exportFolder] {
            Collected collected = collect(shared, *library, run, order, delegate, exportFolder);
            run->collecting.store(false);
            DispatchQueue::main().async([shared, run, collected = std::move(collected)] {
                if (shared->owner)
                    shared->owner->handOver(run, collected.items, collected.success);
            });
        });
}

void GridExport::handOver(const std::shared_ptr<Run>& run, const QVector<Item>& items,
                          bool success) {
    // A stop that came after the collecting ended still keeps the picker away.
    if (run->abort.load()) {
        applyActivityView(false);
        return;
    }
    const QVector<QUrl> urls = fileURLs(items);
    if (success) {
        if (urls.isEmpty())
            applyActivityView(false);
        else
            presentPicker(urls);
        return;
    }
    if (urls.isEmpty())
        applyActivityView(false);
    if (!presenter_)
        return;
    auto* alert = new UIAlertController(
        NSLocalizedString(QStringLiteral("Failed to Access Data of Selected Items")),
        NSLocalizedString(QStringLiteral("The file of a selected item could not be read: it is "
                                         "missing, unreadable or damaged.")),
        UIAlertControllerStyle::alert);
    std::weak_ptr<Shared> weak = shared_;
    alert->addAction({NSLocalizedString(QStringLiteral("OK")), UIAlertActionStyle::cancel,
                      [weak, run, urls](const UIAlertAction&) {
                          // The picker follows the alert, for what was
                          // written before the failure.
                          const std::shared_ptr<Shared> shared = weak.lock();
                          if (!shared || !shared->owner)
                              return;
                          shared->owner->alert_ = nullptr;
                          if (urls.isEmpty() || run->abort.load())
                              shared->owner->applyActivityView(false);
                          else
                              shared->owner->presentPicker(urls);
                      },
                      true});
    alert_ = alert;
    presenter_->present(alert, true);
}

void GridExport::presentPicker(const QVector<QUrl>& urls) {
    if (!presenter_) {
        applyActivityView(false);
        return;
    }
    auto* picker = new UIDocumentPickerViewController(urls, UIDocumentPickerMode::exportToService);
    picker->setDelegate(this);
    picker_ = picker;
    std::weak_ptr<Shared> weak = shared_;
    presenter_->present(picker, true, [weak] {
        if (const std::shared_ptr<Shared> shared = weak.lock(); shared && shared->owner)
            shared->owner->applyActivityView(false);
    });
}

QVector<QUrl> GridExport::fileURLs(const QVector<Item>& items) {
    QVector<QUrl> urls;
    for (const Item& item : items) {
        if (const QUrl* url = std::get_if<QUrl>(&item)) {
            urls.push_back(*url);
        } else if (const auto* provider =
                       std::get_if<std::shared_ptr<ActivityImageProvider>>(&item);
                   provider && *provider) {
            const QVariant value = (*provider)->item();
            if (value.typeId() == QMetaType::QUrl && value.toUrl().isLocalFile())
                urls.push_back(value.toUrl());
        }
    }
    return urls;
}

void GridExport::cancelExport() {
    setAbortExport(true);
    cancelImageDataRequest();
}

void GridExport::stopExport() {
    setAbortExport(true);
    cancelImageDataRequest();
}

bool GridExport::abortExport() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->run && shared_->run->abort.load();
}

void GridExport::setAbortExport(bool abort) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->run)
        shared_->run->abort.store(abort);
}

void GridExport::cancelImageDataRequest() {
    if (!abortExport())
        return;
    showActivityView(false);
    PHImageRequestID id = 0;
    std::shared_ptr<AVAssetExportSession> session;
    std::shared_ptr<DispatchSemaphore> semaphore;
    {
        std::lock_guard lock(shared_->mutex);
        id = shared_->imageRequestID;
        session = shared_->videoExportSession;
        semaphore = shared_->exportSemaphore;
    }
    if (id == 0)
        return;
    debugLog(QStringLiteral("cancel image data request %1").arg(id));
    library_->cancelImageRequest(id);
    if (session)
        session->cancelExport();
    // The waiting thread goes on, sees the flag and ends with nothing.
    if (semaphore)
        semaphore->signal();
}

bool GridExport::isCollecting() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->run && shared_->run->collecting.load();
}

PHImageRequestID GridExport::imageRequestID() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->imageRequestID;
}

std::shared_ptr<AVAssetExportSession> GridExport::videoExportSession() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->videoExportSession;
}

void GridExport::showActivityView(bool show) {
    std::weak_ptr<Shared> weak = shared_;
    DispatchQueue::main().async([weak, show] {
        if (const std::shared_ptr<Shared> shared = weak.lock(); shared && shared->owner)
            shared->owner->applyActivityView(show);
    });
}

void GridExport::applyActivityView(bool show) {
    if (!activityView_ || show == activityShown_)
        return;
    activityShown_ = show;
    QPointer<UIVisualEffectView> overlay = activityView_;
    QPointer<UIActivityIndicatorView> spinner = activityIndicatorView_;
    if (show) {
        overlay->setAlpha(0);
        overlay->setHidden(false);
        if (cancelExportButton_)
            cancelExportButton_->setEnabled(true);
        if (spinner)
            spinner->startAnimating();
        UIView::animate(0.3, [overlay] {
            if (overlay)
                overlay->setAlpha(1);
        });
        return;
    }
    std::weak_ptr<Shared> weak = shared_;
    UIView::animate(
        0.3,
        [overlay] {
            if (overlay)
                overlay->setAlpha(0);
        },
        [overlay, spinner, weak](bool) {
            // An export started meanwhile shows it again.
            const std::shared_ptr<Shared> shared = weak.lock();
            if (!overlay || !shared || !shared->owner || shared->owner->activityShown_)
                return;
            overlay->setHidden(true);
            if (spinner)
                spinner->stopAnimating();
        });
}

void GridExport::documentPickerDidPickDocumentsAt(UIDocumentPickerViewController&,
                                                  const QVector<QUrl>&) {
    picker_ = nullptr;
    if (AppDelegate* delegate = AppDelegate::shared())
        delegate->emptyExportDirectory();
}

void GridExport::documentPickerWasCancelled(UIDocumentPickerViewController&) {
    picker_ = nullptr;
    if (AppDelegate* delegate = AppDelegate::shared())
        delegate->emptyExportDirectory();
}

}  // namespace vorla
