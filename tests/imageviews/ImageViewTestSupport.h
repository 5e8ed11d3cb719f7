#pragma once
// Helpers of the image views' tests: assets of generated files, a recorder
// of the views' image-manager calls (forwarding to a real manager, or holding
// them for the test to answer), and a display that records what a view
// shows. Main thread only, except where a comment says otherwise.

#include "imageviews/ImageViewEnvironment.h"
#include "imageviews/ImageViewRequests.h"
#include "imageviews/ImgViewCore.h"

#include <QImage>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace vorla::test {

PHAsset makeAsset(const QString& id, const QString& path, QSize pixelSize,
                  const QString& pairedVideo = {});

// Sets the main screen, the idiom and the "Empty" image for one test, and
// restores the defaults afterwards.
class ImageViewEnvironmentScope {
  public:
    explicit ImageViewEnvironmentScope(ImageViewEnvironment::MainScreen screen = {2, {1440, 900}},
                                       bool pad = true);
    ~ImageViewEnvironmentScope();
    void setEmptyImage(QImage image) { *empty_ = std::move(image); }

  private:
    std::shared_ptr<QImage> empty_;
};

struct RecordedRequest {
    enum class Kind { image, livePhoto } kind = Kind::image;
    QString assetId;
    QSize targetSize;
    PHImageContentMode contentMode = PHImageContentMode::aspectFit;
    bool synchronous = false;
    bool networkAccessAllowed = false;
    PHImageRequestOptionsResizeMode resizeMode = PHImageRequestOptionsResizeMode::none;
    PHImageRequestOptionsDeliveryMode deliveryMode =
        PHImageRequestOptionsDeliveryMode::opportunistic;
    PHImageRequestID id = PHInvalidImageRequestID;
    // Held requests only.
    PHImageManager::ImageResultHandler imageHandler;
    PHImageManager::LivePhotoResultHandler liveHandler;
    PHAssetImageProgressHandler progressHandler;
};

// Installed as ImageViewRequests::shared() while it lives. Forwards to
// `manager`, or, while holding, keeps asynchronous requests for the test to
// answer and answers synchronous ones with `localAnswer` (none by default).
class RecordingRequests : public ImageViewRequests {
  public:
    explicit RecordingRequests(PHImageManager* manager = nullptr);
    ~RecordingRequests() override;

    void setHolding(bool holding) { holding_ = holding; }
    std::function<QImage(const RecordedRequest&)> localAnswer;

    PHImageRequestID requestImage(const PHAsset& asset, QSize targetSize,
                                  PHImageContentMode contentMode,
                                  const PHImageRequestOptions& options,
                                  PHImageManager::ImageResultHandler handler) override;
    PHImageRequestID requestLivePhoto(const PHAsset& asset, QSize targetSize,
                                      PHImageContentMode contentMode,
                                      const PHLivePhotoRequestOptions& options,
                                      PHImageManager::LivePhotoResultHandler handler) override;
    void cancelImageRequest(PHImageRequestID requestId) override;

    std::vector<RecordedRequest> requests() const;
    std::vector<PHImageRequestID> cancelled() const;
    void clear();
    // The widths of the recorded requests, in order.
    std::vector<int> widths() const;
    // Final results the forwarded requests have delivered (cancelled ones included).
    int finals() const;

  private:
    mutable std::mutex mutex_;
    bool holding_ = false;
    PHImageRequestID nextHeldId_ = 100000;
    std::shared_ptr<std::atomic<int>> finals_ = std::make_shared<std::atomic<int>>(0);
    std::vector<RecordedRequest> requests_;
    std::vector<PHImageRequestID> cancelled_;
    std::shared_ptr<ImageViewRequests> installed_;
};

// What a view showed, in order.
class RecordingDisplay : public ImgViewDisplay {
  public:
    void showImage(const QImage& image) override {
        image_ = image;
        shownImages.push_back(image);
        ++calls;
    }
    void showLivePhoto(const std::shared_ptr<const PHLivePhoto>& livePhoto) override {
        livePhoto_ = livePhoto;
        shownLivePhotos.push_back(livePhoto);
        ++calls;
    }
    QSizeF displayedImageSize() const override {
        if (livePhoto_)
            return livePhoto_->size();
        return image_.isNull() ? QSizeF(0, 0) : QSizeF(image_.size());
    }
    void setProgressHidden(bool hidden) override {
        progressHidden = hidden;
        ++calls;
    }
    void setProgressAlpha(double alpha) override {
        progressAlpha = alpha;
        ++calls;
    }
    void setProgressSuspended(bool suspended) override {
        progressSuspended = suspended;
        ++calls;
    }
    void setProgressCurrent(double current) override {
        progressCurrent = current;
        ++calls;
    }
    void placeProgressView() override {
        ++progressPlacements;
        ++calls;
    }
    void setContentModeAspectFit() override { ++calls; }
    void placeBesideCenterView(bool fitFrame) override {
        besidePlacements.push_back(fitFrame);
        ++calls;
    }

    // The indicator is visible to the user.
    bool progressVisible() const { return !progressHidden && progressAlpha > 0; }
    const QImage& image() const { return image_; }
    const std::shared_ptr<const PHLivePhoto>& livePhoto() const { return livePhoto_; }

    bool progressHidden = true;
    double progressAlpha = 1;
    bool progressSuspended = false;
    double progressCurrent = 0;
    int progressPlacements = 0;
    int calls = 0;
    std::vector<bool> besidePlacements;
    std::vector<QImage> shownImages;
    std::vector<std::shared_ptr<const PHLivePhoto>> shownLivePhotos;

  private:
    QImage image_;
    std::shared_ptr<const PHLivePhoto> livePhoto_;
};

}  // namespace vorla::test
