#pragma once
// The image manager: images, image data, live photos and videos of the
// library's assets, each request answered through its result handler and
// identified by a request identifier that any manager can cancel.
//
// Delivery contract:
// - A synchronous image or data request calls its handler on the calling
//   thread before it returns.
// - A synchronous image request in the fast format is a quick look: it
//   gives what is at hand (a thumbnail that covers the result, or the
//   original when the result is its own size) and, failing that, the largest
//   smaller thumbnail with PHImageResultIsDegradedKey true, or none. It never
//   fetches an original or decodes one at reduced scale; an asynchronous
//   request gets the sharp image.
// - An asynchronous request gets exactly one final result: an image (or
//   data, live photo, asset), none, none with PHImageErrorKey (the original
//   could not be fetched), or none with PHImageCancelledKey. An opportunistic
//   image or live-photo request may get degraded results
//   (PHImageResultIsDegradedKey true) before it; nothing comes after it.
// - Asynchronous image, data and live-photo results run on the main queue, in
//   the order they were made; video results (asset, player item, export
//   session) on a global queue. Neither is the library's notification thread.
// - Progress handlers run on a worker thread, only while an original that is
//   not on this machine is fetched, never after the final result.
// - Images are upright (EXIF orientation, HEIF rotation and video display
//   rotation applied), 32-bit, with device pixel ratio 1.
// - A file that cannot be decoded gives no image and no error key: the error
//   key means that fetching the original failed.
// - Requests outlive the manager instance that started them.
//
// All methods may be called from any thread.

#include "platform/imagemanager/ImageRequestSource.h"
#include "platform/imagemanager/PHImageRequestOptions.h"
#include "platform/imagemanager/PHLivePhoto.h"
#include "platform/imagemanager/RemoteOriginalsProvider.h"
#include "platform/media/AVAssetExportSession.h"
#include "platform/media/AVAudioMix.h"
#include "platform/media/AVPlayerItem.h"
#include "platform/media/ImageDecoder.h"

#include <QByteArray>
#include <QImage>

#include <functional>
#include <memory>

namespace vorla {

class ImageMemoryCache;
class PHAsset;
struct ImageManagerEngine;

struct PHImageManagerConfiguration {
    // Root of the freedesktop thumbnail cache; empty: no disk cache.
    QString thumbnailDirectory;
    // No image buffer above this many pixels is made.
    qint64 maxPixelCount = ImageDecodeOptions::defaultMaxPixelCount;
    // Where originals that are not on this machine come from; none: the
    // process-wide provider (setDefaultRemoteOriginalsProvider), and without
    // that every original is local.
    std::shared_ptr<RemoteOriginalsProvider> remoteOriginals;

    // The user's thumbnail cache, the standard limit, no remote originals.
    static PHImageManagerConfiguration standard();
};

class PHImageManager {
  public:
    using ImageResultHandler = std::function<void(const QImage& result, const QVariantMap& info)>;
    // `orientation` is the EXIF orientation (1..8) of the bytes, which are the
    // original file's, unchanged.
    using ImageDataResultHandler =
        std::function<void(const QByteArray& imageData, const QString& dataUTI, int orientation,
                           const QVariantMap& info)>;
    using LivePhotoResultHandler = std::function<void(
        const std::shared_ptr<const PHLivePhoto>& livePhoto, const QVariantMap& info)>;
    using AVAssetResultHandler =
        std::function<void(const std::shared_ptr<AVAsset>& asset,
                           const std::shared_ptr<AVAudioMix>& audioMix, const QVariantMap& info)>;
    using PlayerItemResultHandler = std::function<void(
        const std::shared_ptr<AVPlayerItem>& playerItem, const QVariantMap& info)>;
    using ExportSessionResultHandler = std::function<void(
        const std::shared_ptr<AVAssetExportSession>& exportSession, const QVariantMap& info)>;

    // A manager with the default configuration (see setDefaultConfiguration).
    PHImageManager();
    explicit PHImageManager(PHImageManagerConfiguration configuration);
    virtual ~PHImageManager();
    PHImageManager(const PHImageManager&) = delete;
    PHImageManager& operator=(const PHImageManager&) = delete;

    // The shared manager, made on first use with the default configuration.
    static PHImageManager& defaultManager();
    // What managers made afterwards, including the default one when it does
    // not exist yet, start with. Initially PHImageManagerConfiguration::standard().
    static void setDefaultConfiguration(PHImageManagerConfiguration configuration);
    static PHImageManagerConfiguration defaultConfiguration();
    // The provider of every manager whose configuration names none, the
    // default manager included, from the next request on. The program sets
    // none; tests install a fake here.
    static void setDefaultRemoteOriginalsProvider(
        std::shared_ptr<RemoteOriginalsProvider> provider);
    static std::shared_ptr<RemoteOriginalsProvider> defaultRemoteOriginalsProvider();

    const PHImageManagerConfiguration& configuration() const;

    // The requests for a library asset.
    PHImageRequestID requestImage(const PHAsset& asset, QSize targetSize,
                                  PHImageContentMode contentMode,
                                  const PHImageRequestOptions& options, ImageResultHandler handler);
    PHImageRequestID requestImageDataAndOrientation(const PHAsset& asset,
                                                    const PHImageRequestOptions& options,
                                                    ImageDataResultHandler handler);
    PHImageRequestID requestLivePhoto(const PHAsset& asset, QSize targetSize,
                                      PHImageContentMode contentMode,
                                      const PHLivePhotoRequestOptions& options,
                                      LivePhotoResultHandler handler);
    PHImageRequestID requestAVAsset(const PHAsset& asset, const PHVideoRequestOptions& options,
                                    AVAssetResultHandler handler);
    PHImageRequestID requestPlayerItem(const PHAsset& asset, const PHVideoRequestOptions& options,
                                       PlayerItemResultHandler handler);
    PHImageRequestID requestExportSession(const PHAsset& asset,
                                          const PHVideoRequestOptions& options,
                                          const QString& exportPreset,
                                          ExportSessionResultHandler handler);

    // The same requests for any file (ImageRequestSource.h).
    // `targetSize` in pixels, or PHImageManagerMaximumSize for the full image.
    PHImageRequestID requestImage(const ImageRequestSource& source, QSize targetSize,
                                  PHImageContentMode contentMode,
                                  const PHImageRequestOptions& options, ImageResultHandler handler);
    // Photos only (a live photo's still); a video gives none. An original
    // that cannot be opened, is empty or is no image gives none with an
    // error (PHImageErrorKey).
    PHImageRequestID requestImageDataAndOrientation(const ImageRequestSource& source,
                                                    const PHImageRequestOptions& options,
                                                    ImageDataResultHandler handler);
    // Live photos only; other assets give none.
    PHImageRequestID requestLivePhoto(const ImageRequestSource& source, QSize targetSize,
                                      PHImageContentMode contentMode,
                                      const PHLivePhotoRequestOptions& options,
                                      LivePhotoResultHandler handler);
    // Videos only: a file-backed asset (AVURLAsset) of the video file.
    PHImageRequestID requestAVAsset(const ImageRequestSource& source,
                                    const PHVideoRequestOptions& options,
                                    AVAssetResultHandler handler);
    PHImageRequestID requestPlayerItem(const ImageRequestSource& source,
                                       const PHVideoRequestOptions& options,
                                       PlayerItemResultHandler handler);
    // None when the preset is not AVAssetExportPresetPassthrough.
    PHImageRequestID requestExportSession(const ImageRequestSource& source,
                                          const PHVideoRequestOptions& options,
                                          const QString& exportPreset,
                                          ExportSessionResultHandler handler);

    // Cancels a request of any manager; unknown or finished identifiers are ignored.
    void cancelImageRequest(PHImageRequestID requestId);

  protected:
    // The caching manager's memory cache, consulted and filled by image requests.
    void setMemoryCache(std::shared_ptr<ImageMemoryCache> cache);
    const std::shared_ptr<ImageManagerEngine>& engine() const { return engine_; }

  private:
    std::shared_ptr<ImageManagerEngine> engine_;
};

}  // namespace vorla
