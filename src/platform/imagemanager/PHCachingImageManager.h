#pragma once
// An image manager that renders images ahead of time: `startCachingImages`
// renders each asset's image at the given size, content mode and options in
// the background, into a memory cache bounded by a byte budget (and into the
// disk thumbnail cache). An image request whose file, size, content mode and
// resize mode match a cached image gets it at once, as its only (final) result.
// Pre-caching never evicts: once the budget is full, later assets are only
// written to the disk cache. Images that requests render are kept too,
// evicting the least recently used.
//
// Threading contract: every method may be called from any thread. Rendering
// runs on global dispatch queues of utility quality, a few assets at a time.
// Destroying the manager stops the caching that has not started; images
// being rendered at that moment are finished and dropped.

#include "platform/imagemanager/PHImageManager.h"
#include "platform/photos/PHAsset.h"

#include <QVector>

#include <memory>

namespace vorla {

struct CachingQueue;

class PHCachingImageManager : public PHImageManager {
  public:
    static constexpr qint64 defaultMemoryBudgetBytes = qint64(256) << 20;

    PHCachingImageManager();
    explicit PHCachingImageManager(PHImageManagerConfiguration configuration,
                                   qint64 memoryBudgetBytes = defaultMemoryBudgetBytes);
    ~PHCachingImageManager() override;

    void startCachingImages(const QVector<PHAsset>& assets, QSize targetSize,
                            PHImageContentMode contentMode, const PHImageRequestOptions& options);
    void stopCachingImages(const QVector<PHAsset>& assets, QSize targetSize,
                           PHImageContentMode contentMode, const PHImageRequestOptions& options);

    void startCachingImages(const QVector<ImageRequestSource>& sources, QSize targetSize,
                            PHImageContentMode contentMode, const PHImageRequestOptions& options);
    // Drops the pending work and the cached images of these sources with these parameters.
    void stopCachingImages(const QVector<ImageRequestSource>& sources, QSize targetSize,
                           PHImageContentMode contentMode, const PHImageRequestOptions& options);
    void stopCachingImagesForAllAssets();

    // Pre-caching work not yet finished (pending and running).
    int cachingWorkCount() const;
    int cachedImageCount() const;
    qint64 cachedBytes() const;

  private:
    std::shared_ptr<ImageMemoryCache> memory_;
    std::shared_ptr<CachingQueue> queue_;
};

}  // namespace vorla
