#pragma once
// The line layout of a vertical collection view: items from left to right,
// each line starting at the section's left inset and every next item at
// exactly the minimum inter-item spacing after the last (no justification);
// an item that would cross the right inset starts the next line, the minimum
// line spacing below the tallest item of the line (items are centred in their
// line). Sections follow each other, each inside its insets. The content is as
// wide as the collection view.
//
// Sizes and spacings come from the collection view's delegate when it is a
// UICollectionViewDelegateFlowLayout, else from the layout's own values;
// negative or non-finite ones count as 0, negative counts as 0.
//
// Nothing is kept per item: a section whose items all have one size is pure
// arithmetic, any other keeps one record per line (its first item and its top),
// found by binary search; the items of a line are measured again when asked
// for. `prepare` measures every item once (after `invalidateLayout`).
//
// Main thread only (asserted in test builds).

#include "platform/ui/IndexPath.h"

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>
#include <vector>

namespace vorla {

class UICollectionView;

class UICollectionViewFlowLayout {
  public:
    QSizeF itemSize() const { return itemSize_; }
    double minimumLineSpacing() const { return lineSpacing_; }
    double minimumInteritemSpacing() const { return interitemSpacing_; }
    QMarginsF sectionInset() const { return sectionInset_; }
    void setSectionInset(const QMarginsF& inset);

    // The collection view lays out again before its next use of the layout.
    void invalidateLayout();
    bool isValid() const { return valid_; }
    // Measures the collection view's items (its data source, delegate, width).
    void prepare(UICollectionView& collectionView);

    QSizeF collectionViewContentSize() const { return contentSize_; }
    // None for an index path outside the data.
    std::optional<QRectF> frameForItem(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForItem(const QPointF& point) const;
    // Calls `visit` for the items of the lines that meet the rows from `top`
    // to `bottom`, and of `extraLines` lines more on each side, in order.
    void forEachItem(double top, double bottom, int extraLines,
                     const std::function<void(const IndexPath&, const QRectF&)>& visit) const;
    // Lines of a section (for tests and the benchmark).
    qint64 numberOfLines(qint64 section) const;

  private:
    struct Line {
        qint64 firstItem;
        double top;
        double height;
    };
    struct Section {
        qint64 items = 0;
        double top = 0;     // the section's top, its inset above it
        double bottom = 0;  // below its bottom inset
        QMarginsF inset;
        double lineSpacing = 0;
        double interitemSpacing = 0;
        bool uniform = true;
        QSizeF size;         // of every item, when uniform
        qint64 perLine = 1;  // when uniform
        qint64 lines = 0;
        std::size_t firstLine = 0;  // into lines_, when not uniform
    };

    QSizeF sizeOf(const IndexPath& indexPath) const;
    qint64 lineAt(const Section& section, double y) const;
    double lineTop(const Section& section, qint64 line) const;
    double lineHeight(const Section& section, qint64 line) const;
    qint64 lineFirstItem(const Section& section, qint64 line) const;
    qint64 lineEndItem(const Section& section, qint64 line) const;
    void visitLine(qint64 sectionIndex, qint64 line,
                   const std::function<void(const IndexPath&, const QRectF&)>& visit) const;

    QSizeF itemSize_{50, 50};
    double lineSpacing_ = 10;
    double interitemSpacing_ = 10;
    QMarginsF sectionInset_;

    bool valid_ = false;
    UICollectionView* collectionView_ = nullptr;
    double width_ = 0;
    std::vector<Section> sections_;
    std::vector<Line> lines_;
    QSizeF contentSize_;
};

}  // namespace vorla
