#pragma once
// A cell of a collection view: a view with a content view that fills it (the
// place for the cell's own subviews), selected and highlighted states, and the
// reuse identifier it was made for. A cell goes back to its collection view's
// pool when it scrolls out of the kept range or the data reloads, and
// `prepareForReuse` runs when it is handed out again: subclasses reset there
// what the data source sets, so that a reused cell shows nothing of its last
// item.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIView.h"

#include <QString>

namespace vorla {

class UICollectionView;

class UICollectionViewCell : public UIView {
  public:
    explicit UICollectionViewCell(const QRectF& frame = QRectF());

    UIView* contentView() const { return contentView_; }
    QString reuseIdentifier() const { return reuseIdentifier_; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    // Resets the states; subclasses reset their content and call this.
    virtual void prepareForReuse();

    void setFrame(const QRectF& frame) override;

  private:
    friend class UICollectionView;

    UIView* contentView_;
    QString reuseIdentifier_;
    bool selected_ = false;
    bool highlighted_ = false;
    bool inUse_ = false;
};

}  // namespace vorla
