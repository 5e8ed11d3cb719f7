#pragma once
// The thumbnails just ahead of a scroll, rendered before the cells ask for
// them. A cell asks for its thumbnail synchronously on the main thread, and
// a warm disk thumbnail still costs about a millisecond to read and decode,
// so a frame that brings in a new row of a wide window would pay for twenty
// of them. Where the grid pre-caches nothing (collections too large for it),
// the look-ahead renders the rows that come next in the direction of the
// scroll, on the caching image manager's background lanes at their low
// priority, into a memory cache of its own; the cells' requests go to that
// manager, which answers from memory what it holds and renders the rest as
// the default manager would, with the same files, size, content mode and
// resize mode, so the cells show the same pictures.
//
// - lookAheadItems: the items worth rendering for the visible items
//   `visible`: the visible ones and one screen of rows past the edge the
//   scroll moves towards (both edges when it stands still), clipped to
//   `count`. keptItems: those and one screen of rows on either side of the
//   visible ones, which the look-ahead keeps so that a scroll back finds
//   them. visibleItems: the items of the rows that meet `top` .. `top +
//   height` in a grid of rows `rowHeight` apart. Pure.
// - GridLookAhead::reset: new photos, size or options; what it rendered goes.
// - follow: the visible items after a scroll; starts the items that come
//   into the look-ahead (nearest first) and drops, from the pending work and
//   from memory, those that leave the kept items. The memory's budget holds
//   the kept items of photos up to 2:1; a memory that holds more images than
//   were started (requests for other items render into it too) is emptied
//   first.
// - manager: the manager the cells ask; none before the first follow.
//
// Main thread only (the manager's rendering runs on its own lanes).

#include "platform/imagemanager/PHCachingImageManager.h"
#include "platform/imagemanager/PHImageRequestOptions.h"
#include "platform/photos/PHAsset.h"

#include <QSize>
#include <QVector>

#include <memory>

namespace vorla {

// Items begin .. end - 1.
struct ItemRange {
    qsizetype begin = 0;
    qsizetype end = 0;
    bool isEmpty() const { return end <= begin; }
    qsizetype size() const { return isEmpty() ? 0 : end - begin; }
    bool operator==(const ItemRange&) const = default;
};

enum class ScrollDirection { none, up, down };

ItemRange visibleItems(double top, double height, double rowHeight, qsizetype columns,
                       qsizetype count);
ItemRange lookAheadItems(ItemRange visible, qsizetype columns, ScrollDirection direction,
                         qsizetype count);
ItemRange keptItems(ItemRange visible, qsizetype columns, qsizetype count);

class GridLookAhead {
  public:
    GridLookAhead();
    ~GridLookAhead();

    void reset(const QVector<PHAsset>& photos, QSize fetchSize, PHImageContentMode contentMode,
               const PHImageRequestOptions& options);
    void follow(ItemRange visible, qsizetype columns, ScrollDirection direction);

    PHCachingImageManager* manager() const { return manager_.get(); }
    // The items whose rendering was started and not dropped.
    ItemRange started() const { return started_; }

  private:
    void start(ItemRange items, ScrollDirection direction);
    void drop(ItemRange items);

    std::unique_ptr<PHCachingImageManager> manager_;
    qint64 budgetBytes_ = 0;
    QVector<PHAsset> photos_;
    QSize fetchSize_;
    PHImageContentMode contentMode_ = PHImageContentMode::aspectFill;
    PHImageRequestOptions options_;
    ItemRange started_;
};

}  // namespace vorla
