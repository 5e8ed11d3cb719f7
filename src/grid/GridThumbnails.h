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
// - imageManager: the manager the cells ask: the caching one, else the
//   look-ahead's (once the grid has scrolled), else the default manager.
// - requestThumbnail: the cells' synchronous request; the handler has run
//   when it returns. A photo whose request delivers nothing (an unreadable or
//   vanished file) gets the grey picture the filter shows for a collection
//   without an image, so that it does not pass for a white photo; nothing
//   before the grid has a fetch size.
// - followScroll: the shown part of the grid after a scroll (`shown` in
//   content points, rows `rowHeight` apart, `columns` to a row). Where
//   nothing is pre-cached, a GridLookAhead renders the rows the scroll is
//   heading for, and the cells' requests go to its manager.

#include "grid/GridLookAhead.h"
#include "platform/imagemanager/PHCachingImageManager.h"
#include "platform/imagemanager/PHImageManager.h"
#include "platform/photos/PHAsset.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QVector>

#include <memory>
#include <optional>

namespace vorla {

class GridThumbnails {
  public:
    static constexpr qsizetype maxCachingImages = 10000;

    GridThumbnails();
    ~GridThumbnails();

    void setFetchSize(QSize size);
    QSize fetchSize() const { return fetchSize_; }
    const PHImageRequestOptions& fetchOptions() const { return fetchOptions_; }

    void setPhotos(const QVector<PHAsset>& photos, bool startNow, bool reversed);
    void startCaching(bool reversed);
    bool isCaching() const { return caching_ != nullptr; }
    PHCachingImageManager* cachingManager() const { return caching_.get(); }
    PHImageManager& imageManager() const;

    QImage requestThumbnail(const PHAsset& asset) const;
    void followScroll(const QRectF& shown, double rowHeight, qsizetype columns);
    PHCachingImageManager* lookAheadManager() const { return lookAhead_.manager(); }

  private:
    void resetLookAhead();

    std::unique_ptr<PHCachingImageManager> caching_;
    QVector<PHAsset> photos_;
    QSize fetchSize_;
    PHImageRequestOptions fetchOptions_;
    GridLookAhead lookAhead_;
    std::optional<double> lastTop_;
    mutable QImage unavailable_;  // at fetchSize_, made on the first failure
};

}  // namespace vorla
