#pragma once
// A cell of the grid ("ImageCell"): the square thumbnail, the veil and the
// check mark of a selected cell, the favourite heart and the distance label
// of a nearby result. The grid fills it (configureCell) and hears its clicks
// (imageSelected, through ImageCellGrid). Main thread only.

#include "platform/photos/PHAsset.h"
#include "platform/ui/UICollectionViewCell.h"

#include <QPointer>
#include <QString>

#include <optional>

namespace vorla {

class CheckMarkView;
class FavoriteView;
class ImageViewCell;
class UIImageView;
class UILabel;
class UIViewController;

// What a cell asks of the grid that filled it.
class ImageCellGrid {
  public:
    virtual ~ImageCellGrid() = default;
    virtual void imageSelected(ImageViewCell& cell) = 0;
};

class ImageViewCell : public UICollectionViewCell {
  public:
    static inline const QString reuseIdentifier = QStringLiteral("ImageCell");

    explicit ImageViewCell(const QRectF& frame = QRectF());

    UIImageView* imageView() const { return imageView_; }
    CheckMarkView* checkMarkView() const { return checkMarkView_; }
    UIView* overlay() const { return overlay_; }
    FavoriteView* favoriteView() const { return favoriteView_; }
    UIView* distanceOverlay() const { return distanceOverlay_; }
    UILabel* distanceLabel() const { return distanceLabel_; }

    // The grid that filled the cell (an ImageCellGrid).
    QPointer<UIViewController> collectionController;
    std::optional<PHAsset> asset;
    QString collectionIdentifier;
    bool showSelected = false;

    // The click on the cell: the grid selects or opens its asset.
    void imageSelected();
    // The veil and the check mark follow showSelected.
    void updateSelectionMark();

    void prepareForReuse() override;
    void layoutSubviews() override;

  private:
    UIImageView* imageView_;
    UIView* overlay_;
    CheckMarkView* checkMarkView_;
    FavoriteView* favoriteView_;
    UIView* distanceOverlay_;
    UILabel* distanceLabel_;
};

}  // namespace vorla
