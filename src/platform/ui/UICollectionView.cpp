/*
 * Shows a data source's items as cells, with the flow layout deciding where each one goes. A
 * reload or a changed width marks the layout stale; the next layout pass measures again, then
 * `tile` compares the wanted items with `live_`, pools the cells that left the range and asks the
 * data source for the missing ones. `cellForItem` and the visible-item queries run a pending
 * layout first, since `live_` is only as fresh as the last pass.
 */
#include "platform/ui/UICollectionView.h"

#include "platform/system/DebugLog.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/internal/ReusePool.h"

#include <algorithm>
#include <set>

namespace vorla {

UICollectionView::UICollectionView(const QRectF& frame)
    : UIScrollView(frame), cells_(std::make_unique<internal::ReusePool<UICollectionViewCell>>()) {
    layout_.invalidateLayout();
}

// Defined here because the header only forward-declares `ReusePool`, and `unique_ptr` needs the
// full type to delete it.
UICollectionView::~UICollectionView() = default;

void UICollectionView::setDataSource(UICollectionViewDataSource* dataSource) {
    dataSource_ = dataSource;
    reloadData();
}

// The base class is given the same delegate for its scroll callbacks. The layout asks the delegate
// for sizes and spacings, hence the new measuring; live cells are kept for the next pass to move.
void UICollectionView::setDelegate(UICollectionViewDelegate* delegate) {
    delegate_ = delegate;
    UIScrollView::setDelegate(delegate);
    invalidateLayout();
}

void UICollectionView::registerClass(const QString& identifier, CellFactory factory) {
    cells_->registerFactory(identifier, std::move(factory));
}

UICollectionViewCell* UICollectionView::dequeueReusableCell(const QString& identifier,
                                                            const IndexPath&) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    auto [cell, made] = cells_->dequeue(identifier);
    // A pooled cell is already a subview, hidden by `recycle`; it stays hidden until `tile` has
    // given it a frame.
    if (cell != nullptr && !made) {
        cell->inUse_ = true;
        return cell;
    }
    if (cell == nullptr) {
        if (std::find(loggedIdentifiers_.begin(), loggedIdentifiers_.end(), identifier) ==
            loggedIdentifiers_.end()) {
            loggedIdentifiers_.push_back(identifier);
            debugLog(QStringLiteral("UICollectionView: no cell registered as \"%1\"; an empty "
                                    "cell takes its place")
                         .arg(identifier));
        }
        cell = new UICollectionViewCell;
    }
    // Only new cells get here, from the factory or the empty one above. The identifier stored now
    // names the pool that `recycle` returns the cell to.
    ++made_;
    cell->reuseIdentifier_ = identifier;
    cell->inUse_ = true;
    addSubview(cell);
    return cell;
}

qint64 UICollectionView::numberOfSections() {
    if (dataSource_ == nullptr)
        return 0;
    return std::max<qint64>(0, dataSource_->numberOfSections(*this));
}

qint64 UICollectionView::numberOfItemsInSection(qint64 section) {
    if (dataSource_ == nullptr || section < 0)
        return 0;
    return std::max<qint64>(0, dataSource_->numberOfItemsInSection(*this, section));
}

// Leaves `live_` alone, so the callers erase the entry themselves. The cell is hidden rather than
// removed from the view, which spares a later `addSubview`.
void UICollectionView::recycle(UICollectionViewCell* cell) {
    cell->inUse_ = false;
    cell->setHidden(true);
    cells_->putBack(cell, cell->reuseIdentifier_);
}

void UICollectionView::reloadData() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    for (auto& [path, cell] : live_)
        recycle(cell);
    live_.clear();
    layout_.invalidateLayout();
    // The content size follows the new data at once, so that an offset past
    // the new end is pulled back before anything is drawn.
    prepareLayoutIfNeeded();
    setNeedsLayout();
}

void UICollectionView::invalidateLayout() {
    layout_.invalidateLayout();
    setNeedsLayout();
}

void UICollectionView::prepareLayoutIfNeeded() {
    // The content width is the width the layout was prepared for, so a different one means the
    // line breaks are out of date even if nothing invalidated them.
    if (layout_.isValid() && layout_.collectionViewContentSize().width() == bounds().width())
        return;
    layout_.prepare(*this);
    setContentSize(layout_.collectionViewContentSize());
}

void UICollectionView::setBounds(const QRectF& bounds) {
    double width = this->bounds().width();
    UIScrollView::setBounds(bounds);
    // Scrolling moves the bounds without changing their width, and line breaks don't depend on the
    // position, so the costly measuring of every item is left to real width changes.
    if (this->bounds().width() != width)
        layout_.invalidateLayout();
}

void UICollectionView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    // Must come before `tile`, which reads frames from the layout and would otherwise place cells
    // by old line records.
    prepareLayoutIfNeeded();
    tile();
}

void UICollectionView::tile() {
    QRectF visible = bounds();
    std::vector<std::pair<IndexPath, QRectF>> wanted;
    layout_.forEachItem(
        visible.top(), visible.bottom(), 1,
        [&](const IndexPath& path, const QRectF& frame) { wanted.emplace_back(path, frame); });
    // Cells that left the kept lines go back first, so that the new items
    // reuse them.
    std::set<IndexPath> keep;
    for (const auto& entry : wanted)
        keep.insert(entry.first);
    for (auto it = live_.begin(); it != live_.end();) {
        if (keep.count(it->first) == 0) {
            recycle(it->second);
            it = live_.erase(it);
        } else {
            ++it;
        }
    }
    if (dataSource_ == nullptr)
        return;
    for (const auto& [path, frame] : wanted) {
        auto found = live_.find(path);
        if (found != live_.end()) {
            found->second->setFrame(frame);
            continue;
        }
        UICollectionViewCell* cell = dataSource_->cellForItemAt(*this, path);
        if (cell == nullptr) {
            if (!loggedNoCell_) {
                loggedNoCell_ = true;
                debugLog("UICollectionView: the data source gave no cell; the place stays empty");
            }
            continue;
        }
        // A dequeued cell already has this view as its parent; one the data source built itself is
        // added and counted here.
        if (cell->superview() != this) {
            ++made_;
            addSubview(cell);
        }
        cell->inUse_ = true;
        cell->setFrame(frame);
        cell->setHidden(false);
        live_[path] = cell;
    }
}

void UICollectionView::scrollToItem(const IndexPath& indexPath,
                                    UICollectionViewScrollPosition position, bool animated) {
    prepareLayoutIfNeeded();
    std::optional<QRectF> frame = layout_.frameForItem(indexPath);
    if (!frame)
        return;
    QMarginsF inset = adjustedContentInset();
    double height = bounds().height();
    QPointF target = contentOffset();
    // With an item from 600 to 650, a height of 400 and a top inset of 20 only, top gives 580,
    // centeredVertically 625 - 420 / 2 = 415 and bottom 250.
    switch (position) {
        case UICollectionViewScrollPosition::top:
            target.setY(frame->top() - inset.top());
            break;
        case UICollectionViewScrollPosition::centeredVertically:
            target.setY(frame->center().y() - (height + inset.top() - inset.bottom()) / 2);
            break;
        case UICollectionViewScrollPosition::bottom:
            target.setY(frame->bottom() - height + inset.bottom());
            break;
        case UICollectionViewScrollPosition::none:
            scrollRectToVisible(*frame, animated);
            return;
    }
    setContentOffset(clampedContentOffset(target), animated);
}

UICollectionViewCell* UICollectionView::cellForItem(const IndexPath& indexPath) {
    layoutIfNeeded();
    auto found = live_.find(indexPath);
    return found != live_.end() ? found->second : nullptr;
}

std::optional<IndexPath> UICollectionView::indexPathForCell(const UICollectionViewCell* cell) {
    for (const auto& [path, live] : live_)
        if (live == cell)
            return path;
    return std::nullopt;
}

std::optional<IndexPath> UICollectionView::indexPathForItemAt(const QPointF& point) {
    prepareLayoutIfNeeded();
    return layout_.indexPathForItem(point);
}

std::vector<UICollectionViewCell*> UICollectionView::visibleCells() {
    layoutIfNeeded();
    std::vector<UICollectionViewCell*> cells;
    // `live_` also holds the extra line above and below, so the frames are tested against the
    // bounds; the map's order gives index order.
    for (const auto& [path, cell] : live_)
        if (cell->frame().intersects(bounds()))
            cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> UICollectionView::indexPathsForVisibleItems() {
    layoutIfNeeded();
    std::vector<IndexPath> paths;
    for (const auto& [path, cell] : live_)
        if (cell->frame().intersects(bounds()))
            paths.push_back(path);
    return paths;
}

void UICollectionView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (touches.empty() || delegate_ == nullptr || pressStoppedScrolling()) {
        UIScrollView::touchesEnded(touches, event);
        return;
    }
    // The point is in this view's own coordinates, which include the scroll offset, as the item
    // frames do. A point in a gap finds no item and selects nothing.
    QPointF point = touches.front()->locationInView(this);
    if (auto path = indexPathForItemAt(point))
        delegate_->didSelectItemAt(*this, *path);
}

}  // namespace vorla
