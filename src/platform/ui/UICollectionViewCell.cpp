#include "platform/ui/UICollectionViewCell.h"

namespace vorla {

UICollectionViewCell::UICollectionViewCell(const QRectF& frame)
    : UIView(frame), contentView_(new UIView(QRectF(QPointF(0, 0), frame.size()))) {
    contentView_->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                      UIViewAutoresizing::flexibleHeight);
    addSubview(contentView_);
}

void UICollectionViewCell::setFrame(const QRectF& frame) {
    UIView::setFrame(frame);
    // The content view fills the cell whatever the autoresizing made of it
    // from an empty first frame.
    contentView_->setFrame(QRectF(QPointF(0, 0), bounds().size()));
}

void UICollectionViewCell::setSelected(bool selected) {
    selected_ = selected;
}

void UICollectionViewCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
}

void UICollectionViewCell::prepareForReuse() {
    setSelected(false);
    setHighlighted(false);
}

}  // namespace vorla
