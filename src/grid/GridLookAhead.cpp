#include "grid/GridLookAhead.h"

#include <algorithm>
#include <cmath>

namespace vorla {

namespace {

ItemRange clipped(qsizetype begin, qsizetype end, qsizetype count) {
    return {std::clamp<qsizetype>(begin, 0, count), std::clamp<qsizetype>(end, 0, count)};
}

// A screen's worth of items: the visible rows, whole.
qsizetype screenItems(ItemRange visible, qsizetype columns) {
    const qsizetype rows = (visible.size() + columns - 1) / columns;
    return std::max<qsizetype>(1, rows) * columns;
}

ItemRange intersection(ItemRange a, ItemRange b) {
    return {std::max(a.begin, b.begin), std::min(a.end, b.end)};
}

}  // namespace

ItemRange visibleItems(double top, double height, double rowHeight, qsizetype columns,
                       qsizetype count) {
    if (columns < 1 || count <= 0 || !(rowHeight > 0) || !std::isfinite(rowHeight) ||
        !std::isfinite(top) || !std::isfinite(height) || !(height > 0) || top + height <= 0)
        return {};
    const qsizetype rows = (count + columns - 1) / columns;
    const double first = std::floor(std::max(0.0, top) / rowHeight);
    if (first >= double(rows))
        return {};
    const double last = std::min(double(rows - 1), std::floor((top + height) / rowHeight));
    return clipped(qsizetype(first) * columns, (qsizetype(last) + 1) * columns, count);
}

ItemRange lookAheadItems(ItemRange visible, qsizetype columns, ScrollDirection direction,
                         qsizetype count) {
    if (visible.isEmpty() || columns < 1)
        return {};
    const qsizetype screen = screenItems(visible, columns);
    switch (direction) {
        case ScrollDirection::down:
            return clipped(visible.begin, visible.end + screen, count);
        case ScrollDirection::up:
            return clipped(visible.begin - screen, visible.end, count);
        case ScrollDirection::none:
            break;
    }
    return clipped(visible.begin - screen, visible.end + screen, count);
}

ItemRange keptItems(ItemRange visible, qsizetype columns, qsizetype count) {
    return lookAheadItems(visible, columns, ScrollDirection::none, count);
}

GridLookAhead::GridLookAhead() = default;

GridLookAhead::~GridLookAhead() = default;

void GridLookAhead::reset(const QVector<PHAsset>& photos, QSize fetchSize,
                          PHImageContentMode contentMode, const PHImageRequestOptions& options) {
    manager_.reset();
    budgetBytes_ = 0;
    started_ = {};
    photos_ = photos;
    fetchSize_ = fetchSize;
    contentMode_ = contentMode;
    options_ = options;
}

void GridLookAhead::follow(ItemRange visible, qsizetype columns, ScrollDirection direction) {
    const qsizetype count = photos_.size();
    if (count == 0 || fetchSize_.isEmpty() || columns < 1)
        return;
    visible = intersection(visible, {0, count});
    if (visible.isEmpty())
        return;
    const ItemRange kept = keptItems(visible, columns, count);
    // Room for a screen behind, the screen and a screen ahead, and a row to
    // spare, wherever the screen is, and half as much again, since the number
    // of rows that meet the window changes by one as it scrolls. An aspect
    // fill image is longer than the fetch size along the photo's long side:
    // twice the fetch size covers photos up to 2:1.
    const qint64 imageBytes = 2 * qint64(fetchSize_.width()) * fetchSize_.height() * 4;
    const qint64 needed = (3 * screenItems(visible, columns) + columns) * imageBytes;
    if (!manager_ || needed > budgetBytes_) {
        manager_.reset();
        budgetBytes_ = needed + needed / 2;
        manager_ = std::make_unique<PHCachingImageManager>(PHImageManager::defaultConfiguration(),
                                                           budgetBytes_);
        started_ = {};
    } else if (manager_->cachedImageCount() > started_.size()) {
        // The memory holds only started items, unless requests for other
        // items rendered into it (it keeps what requests render): those go,
        // so that the rows ahead find room. Counted in images, which an
        // aspect fill makes of any size.
        manager_->stopCachingImagesForAllAssets();
        started_ = {};
    }
    const ItemRange wanted = lookAheadItems(visible, columns, direction, count);
    const ItemRange still = intersection(started_, kept);
    if (still.isEmpty() || still.end < wanted.begin || wanted.end < still.begin) {
        drop(started_);
        start(wanted, direction);
        started_ = wanted;
        return;
    }
    drop({started_.begin, std::min(started_.end, kept.begin)});
    drop({std::max(started_.begin, kept.end), started_.end});
    start({wanted.begin, std::min(wanted.end, still.begin)}, direction);
    start({std::max(wanted.begin, still.end), wanted.end}, direction);
    started_ = {std::min(still.begin, wanted.begin), std::max(still.end, wanted.end)};
}

void GridLookAhead::start(ItemRange items, ScrollDirection direction) {
    if (items.isEmpty())
        return;
    QVector<PHAsset> assets = photos_.mid(items.begin, items.size());
    // Nearest first: going up, the nearest rows are the last of the range.
    if (direction == ScrollDirection::up)
        std::reverse(assets.begin(), assets.end());
    manager_->startCachingImages(assets, fetchSize_, contentMode_, options_);
}

void GridLookAhead::drop(ItemRange items) {
    if (items.isEmpty() || !manager_)
        return;
    manager_->stopCachingImages(photos_.mid(items.begin, items.size()), fetchSize_, contentMode_,
                                options_);
}

}  // namespace vorla
