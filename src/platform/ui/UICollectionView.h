#pragma once
// A scroll view of cells placed by a flow layout (UICollectionViewFlowLayout),
// filled by a data source.
//
// - Cells are made by the data source (`cellForItemAt`), which takes them from
//   `dequeueReusableCell`: a cell of the pool of that identifier (after its
//   `prepareForReuse`), else a new one from the factory registered under it;
//   for an unknown identifier an empty cell (logged once). Only the items of
//   the visible lines and of one line more above and below have cells; the
//   others' cells go back to the pool as the view scrolls.
// - `reloadData` asks the data source anew: every cell goes back to the pool,
//   the content size follows at once (an offset past the new end is pulled
//   back), the cells come at the next layout. `invalidateLayout` measures
//   again, keeping the data.
// - `scrollToItem`: the item's top at the top inset (top 1), its centre in the
//   middle (centeredVertically 2) or its bottom at the bottom inset (bottom
//   4), clamped; an index path outside the data does nothing.
// - A click on a cell (a press not taken by a drag, nor one that stopped the
//   scrolling) selects its item: the delegate's `didSelectItemAt`.
// - Counts below 0 count as 0; a data source that returns no cell leaves the
//   place empty (logged once).
//
// Main thread only (asserted in test builds).

#include "platform/ui/IndexPath.h"
#include "platform/ui/UICollectionViewCell.h"
#include "platform/ui/UICollectionViewFlowLayout.h"
#include "platform/ui/UIScrollView.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vorla {

class UICollectionView;

namespace internal {
template <class View>
class ReusePool;
}  // namespace internal

class UICollectionViewDataSource {
  public:
    virtual ~UICollectionViewDataSource() = default;
    virtual qint64 numberOfSections(UICollectionView&) { return 1; }
    virtual qint64 numberOfItemsInSection(UICollectionView& collectionView, qint64 section) = 0;
    virtual UICollectionViewCell* cellForItemAt(UICollectionView& collectionView,
                                                const IndexPath& indexPath) = 0;
};

class UICollectionViewDelegate : public UIScrollViewDelegate {
  public:
    virtual void didSelectItemAt(UICollectionView&, const IndexPath&) {}
};

// What the flow layout asks the delegate; the defaults are the layout's own.
class UICollectionViewDelegateFlowLayout : public UICollectionViewDelegate {
  public:
    virtual QSizeF sizeForItemAt(UICollectionView&, UICollectionViewFlowLayout& layout,
                                 const IndexPath&) {
        return layout.itemSize();
    }
    virtual double minimumLineSpacingForSectionAt(UICollectionView&,
                                                  UICollectionViewFlowLayout& layout, qint64) {
        return layout.minimumLineSpacing();
    }
    virtual double minimumInteritemSpacingForSectionAt(UICollectionView&,
                                                       UICollectionViewFlowLayout& layout, qint64) {
        return layout.minimumInteritemSpacing();
    }
    virtual QMarginsF insetForSectionAt(UICollectionView&, UICollectionViewFlowLayout& layout,
                                        qint64) {
        return layout.sectionInset();
    }
};

enum class UICollectionViewScrollPosition {
    none = 0,
    top = 1,
    centeredVertically = 2,
    bottom = 4,
};

class UICollectionView : public UIScrollView {
  public:
    using CellFactory = std::function<UICollectionViewCell*()>;

    explicit UICollectionView(const QRectF& frame = QRectF());
    ~UICollectionView() override;

    UICollectionViewFlowLayout& collectionViewLayout() { return layout_; }
    // Not owned.
    UICollectionViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(UICollectionViewDataSource* dataSource);
    UICollectionViewDelegate* delegate() const { return delegate_; }
    void setDelegate(UICollectionViewDelegate* delegate);

    void registerClass(const QString& identifier, CellFactory factory);
    template <class Cell>
    void registerClass(const QString& identifier) {
        registerClass(identifier, [] { return new Cell; });
    }
    UICollectionViewCell* dequeueReusableCell(const QString& identifier,
                                              const IndexPath& indexPath);

    void reloadData();
    void invalidateLayout();
    qint64 numberOfSections();
    qint64 numberOfItemsInSection(qint64 section);

    void scrollToItem(const IndexPath& indexPath, UICollectionViewScrollPosition position,
                      bool animated);
    // The cell of a kept item (visible or one line beside), else none.
    UICollectionViewCell* cellForItem(const IndexPath& indexPath);
    std::optional<IndexPath> indexPathForCell(const UICollectionViewCell* cell);
    std::optional<IndexPath> indexPathForItemAt(const QPointF& point);
    // The cells that meet the visible area, in index order, and their items.
    std::vector<UICollectionViewCell*> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleItems();
    // Every cell that shows an item now (the visible ones and the extra
    // lines).
    std::size_t numberOfLiveCells() const { return live_.size(); }
    // Cells made so far, live or pooled.
    std::size_t numberOfCellsMade() const { return made_; }

    void layoutSubviews() override;
    void setBounds(const QRectF& bounds) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

  private:
    void prepareLayoutIfNeeded();
    void tile();
    void recycle(UICollectionViewCell* cell);

    UICollectionViewFlowLayout layout_;
    UICollectionViewDataSource* dataSource_ = nullptr;
    UICollectionViewDelegate* delegate_ = nullptr;
    std::unique_ptr<internal::ReusePool<UICollectionViewCell>> cells_;
    std::map<IndexPath, UICollectionViewCell*> live_;
    std::size_t made_ = 0;
    bool loggedNoCell_ = false;
    std::vector<QString> loggedIdentifiers_;
};

}  // namespace vorla
