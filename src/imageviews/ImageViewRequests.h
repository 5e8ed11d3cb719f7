#pragma once
// The seam between the image views and the image manager: every request an
// image view makes goes through `ImageViewRequests::shared()`, which by default
// forwards to the default image manager. Tests install a recorder that keeps
// each call and forwards it to a real manager.
//
// Threading contract: as PHImageManager (any thread); the image views call it
// on the main thread. `setShared` before any view makes a request.

#include "platform/imagemanager/PHImageManager.h"
#include "platform/photos/PHAsset.h"

#include <memory>

namespace vorla {

class ImageViewRequests {
  public:
    virtual ~ImageViewRequests() = default;

    virtual PHImageRequestID requestImage(const PHAsset& asset, QSize targetSize,
                                          PHImageContentMode contentMode,
                                          const PHImageRequestOptions& options,
                                          PHImageManager::ImageResultHandler handler);
    virtual PHImageRequestID requestLivePhoto(const PHAsset& asset, QSize targetSize,
                                              PHImageContentMode contentMode,
                                              const PHLivePhotoRequestOptions& options,
                                              PHImageManager::LivePhotoResultHandler handler);
    virtual void cancelImageRequest(PHImageRequestID requestId);

    // The manager the calls go to: the default image manager unless given.
    explicit ImageViewRequests(PHImageManager* manager = nullptr) : manager_(manager) {}
    PHImageManager& manager() const;

    static ImageViewRequests& shared();
    // Null restores the default.
    static void setShared(std::shared_ptr<ImageViewRequests> requests);

  private:
    PHImageManager* manager_;
};

}  // namespace vorla
