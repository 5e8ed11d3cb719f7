#pragma once
// The grid's thumbnail source: the library's default image manager, or a
// caching image manager that pre-caches the shown photos with exactly the
// size, content mode and options of the cells' requests (so that it answers
// them from its cache). Collections above maxCachingImages are not cached.
// Main thread only.
//
// - setPhotos: stops caching the previous photos, picks the manager for the
//   new ones and, when `startNow`, starts caching them (in reverse order when
//   asked: the camera roll opens at its newest photos).
// - startCaching: the deferred start after the first appearance.
// - requestThumbnail: the cells' synchronous request; the handler has run
//   when it returns.

#include "platform/imagemanager/PHCachingImageManager.h"
#include "platform/imagemanager/PHImageManager.h"
#include "platform/photos/PHAsset.h"

#include <QImage>
#include <QSize>
#include <QVector>

#include <memory>

namespace vorla {

class GridThumbnails {
  public:
    static constexpr qsizetype maxCachingImages = 10000;

    GridThumbnails();
    ~GridThumbnails();

    void setFetchSize(QSize size) { fetchSize_ = size; }
    QSize fetchSize() const { return fetchSize_; }
    const PHImageRequestOptions& fetchOptions() const { return fetchOptions_; }

    void setPhotos(const QVector<PHAsset>& photos, bool startNow, bool reversed);
    void startCaching(bool reversed);
    bool isCaching() const { return caching_ != nullptr; }
    PHCachingImageManager* cachingManager() const { return caching_.get(); }
    PHImageManager& imageManager() const;

    QImage requestThumbnail(const PHAsset& asset) const;

  private:
    void stop();

    std::unique_ptr<PHCachingImageManager> caching_;
    QVector<PHAsset> photos_;
    QSize fetchSize_;
    PHImageRequestOptions fetchOptions_;
};

}  // namespace vorla
