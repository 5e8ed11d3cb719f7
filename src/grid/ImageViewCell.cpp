/*
 * Builds the cell's whole view tree once in the constructor; afterwards reuse, selection and
 * layout only change images, text, hidden flags and frames. The asset and selection state are
 * public fields written from outside, and a write to showSelected becomes visible only after
 * updateSelectionMark runs. A click travels the other way, from the cell to its controller.
 */
#include "grid/ImageViewCell.h"

#include "grid/CheckMarkView.h"
#include "grid/FavoriteView.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIViewController.h"

namespace vorla {

namespace {

constexpr double badgeSize = 28;
constexpr double distanceHeight = 18;

}  // namespace

ImageViewCell::ImageViewCell(const QRectF& frame)
    : UICollectionViewCell(frame),
      imageView_(new UIImageView),
      overlay_(new UIView),
      checkMarkView_(new CheckMarkView(QRectF(0, 0, badgeSize, badgeSize))),
      favoriteView_(new FavoriteView(QRectF(0, 0, badgeSize, badgeSize))),
      distanceOverlay_(new UIView),
      distanceLabel_(new UILabel) {
    imageView_->setContentMode(UIViewContentMode::scaleAspectFill);
    imageView_->setClipsToBounds(true);
    overlay_->setBackgroundColor(QColor(255, 255, 255, 90));
    distanceLabel_->setFont(UIFont::systemFont(11));
    distanceLabel_->setTextAlignment(NSTextAlignment::center);
    distanceOverlay_->setAlpha(0.7);
    distanceOverlay_->addSubview(distanceLabel_);
    // Later subviews lie above earlier ones, so the veil covers the image, the distance strip and
    // the heart, while the check mark stays on top of it.
    contentView()->addSubview(imageView_);
    contentView()->addSubview(distanceOverlay_);
    contentView()->addSubview(favoriteView_);
    contentView()->addSubview(overlay_);
    contentView()->addSubview(checkMarkView_);
    favoriteView_->setHidden(true);
    distanceOverlay_->setHidden(true);
    updateSelectionMark();
}

void ImageViewCell::imageSelected() {
    // The cast yields null for a controller that is gone or is no ImageCellGrid, and the click
    // then does nothing.
    if (auto* grid = dynamic_cast<ImageCellGrid*>(collectionController.data()))
        grid->imageSelected(*this);
}

void ImageViewCell::updateSelectionMark() {
    checkMarkView_->setHidden(!showSelected);
    overlay_->setHidden(!showSelected);
}

void ImageViewCell::prepareForReuse() {
    UICollectionViewCell::prepareForReuse();
    imageView_->setImage(QImage());
    asset.reset();
    showSelected = false;
    // Must follow the reset of showSelected, or a recycled cell would keep the previous veil and
    // check mark.
    updateSelectionMark();
    favoriteView_->setHidden(true);
    distanceOverlay_->setHidden(true);
    distanceLabel_->setText(QString());
}

void ImageViewCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    const QRectF b = bounds();
    contentView()->setFrame(b);
    imageView_->setFrame(b);
    overlay_->setFrame(b);
    checkMarkView_->setFrame(
        QRectF(b.right() - badgeSize, b.bottom() - badgeSize, badgeSize, badgeSize));
    favoriteView_->setFrame(QRectF(b.left(), b.bottom() - badgeSize, badgeSize, badgeSize));
    distanceOverlay_->setFrame(
        QRectF(b.left(), b.bottom() - distanceHeight, b.width(), distanceHeight));
    // Placed in the coordinates of distanceOverlay_, its parent, hence the origin 0, 0 rather than
    // the cell's bottom edge.
    distanceLabel_->setFrame(QRectF(0, 0, b.width(), distanceHeight));
}

}  // namespace vorla
