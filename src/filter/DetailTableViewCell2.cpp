/*
 * Builds and lays out a filter row and passes the user's actions on through callbacks. The row
 * does not change the record or its own checked state: a click or a finished title edit goes to
 * `toggled` or `renamed`. Whoever configures the row sets the public fields first and then calls
 * the update methods, since assigning a field redraws nothing. Reuse clears the records and the
 * index path, which also silences the checkbox until the row is configured again.
 */
#include "filter/DetailTableViewCell2.h"

#include "filter/CheckboxView.h"
#include "filter/MaskedView.h"
#include "model/CollectionInfo.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

#include <algorithm>

namespace vorla {

DetailTableViewCell2::DetailTableViewCell2(const QString& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::defaultStyle, reuseIdentifier),
      thumbnail_(new MaskedView),
      imageView_(new UIImageView),
      titleField_(new UITextField),
      subtitle_(new UILabel),
      button_(new UIButton(UIButtonType::custom)) {
    imageView_->setContentMode(UIViewContentMode::scaleAspectFill);
    imageView_->setClipsToBounds(true);
    titleField_->setBorderStyle(UITextBorderStyle::none);
    titleField_->setFont(UIFont::systemFont(17));
    titleField_->setDelegate(this);
    titleField_->setEnabled(false);
    subtitle_->setFont(UIFont::systemFont(13));
    subtitle_->setTextColor(QColor(128, 128, 128));
    button_->addAction(UIControlEvents::touchUpInside, [this](QObject*) { toggleSelection(); });
    thumbnail_->addSubview(imageView_);
    contentView()->addSubview(thumbnail_);
    contentView()->addSubview(titleField_);
    contentView()->addSubview(subtitle_);
    contentView()->addSubview(button_);
    updateSelectionButton();
}

// Reads `isChecked` at the moment of the call, so call it again after each change.
void DetailTableViewCell2::updateSelectionButton() {
    button_->setImage(checkboxImage(isChecked, tintColor()), UIControlState::normal);
}

// Dimming follows `isEnabled`, while the title field follows the table's editing mode; the two are
// independent.
void DetailTableViewCell2::updateEnabledState() {
    contentView()->setAlpha(isEnabled ? 1.0 : disablingAlpha);
    titleField_->setEnabled(isEditing());
}

void DetailTableViewCell2::resetTitle() {
    if (collectionInfo)
        titleField_->setText(collectionInfo->title().value_or(QString()));
}

// Leaves `isChecked` as it is; the handler has to set it and call updateSelectionButton for the
// mark to change.
void DetailTableViewCell2::toggleSelection() {
    if (!isEnabled || !indexPath || !toggled)
        return;
    toggled(*this);
}

void DetailTableViewCell2::prepareForReuse() {
    UITableViewCell::prepareForReuse();
    // A reused row must not hand the grid the record it showed before.
    collectionInfo.reset();
    smartCollectionInfo.reset();
    yearInfo.reset();
    indexPath.reset();
    // Only the flag is reset; the alpha follows at the next updateEnabledState.
    isEnabled = true;
    imageView_->setImage(QImage());
}

void DetailTableViewCell2::setEditing(bool editing, bool animated) {
    UITableViewCell::setEditing(editing, animated);
    titleField_->setEnabled(editing);
}

void DetailTableViewCell2::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const QRectF bounds = contentView()->bounds();
    const double h = bounds.height();
    const double side = std::max(0.0, h - 8);
    thumbnail_->setFrame(QRectF(8, 4, side, side));
    imageView_->setFrame(thumbnail_->bounds());
    // The rounded corners: a path for this side; its holder keeps the mask
    // on its bounds.
    const std::optional<CAShapeLayer>& mask = thumbnail_->layer()->mask();
    // Layout runs often, so the mask is replaced only when there is none or the side has changed.
    if (!mask || mask->path.boundingRect().size() != QSizeF(side, side)) {
        CAShapeLayer rounded;
        rounded.path.addRoundedRect(QRectF(0, 0, side, side), thumbnailCornerRadius,
                                    thumbnailCornerRadius);
        rounded.frame = thumbnail_->bounds();
        thumbnail_->layer()->setMask(rounded);
    }
    const double buttonSide = 44;
    button_->setFrame(
        QRectF(bounds.width() - buttonSide - 4, (h - buttonSide) / 2, buttonSide, buttonSide));
    // The text takes what lies between thumbnail and button. In a row of 320 by 60 the side is 52,
    // so the text starts at 72; the button starts at 272, which leaves a width of 196. Narrow rows
    // stop at 0 instead of going negative.
    const double textX = 8 + side + 12;
    const double textWidth = std::max(0.0, button_->frame().x() - textX - 4);
    // Rows under 50 high use fixed positions from the top; taller ones place both lines around the
    // middle. At 60 the title starts at 6 and the subtitle at 32.
    const bool small = h < 50;
    titleField_->setFrame(QRectF(textX, small ? 2 : h / 2 - 24, textWidth, small ? 24 : 26));
    subtitle_->setFrame(QRectF(textX, small ? 24 : h / 2 + 2, textWidth, small ? 18 : 20));
}

bool DetailTableViewCell2::textFieldShouldReturn(UITextField& field) {
    // Giving up focus ends the edit, and textFieldDidEndEditing then does the commit.
    field.resignFirstResponder();
    return true;
}

void DetailTableViewCell2::textFieldDidEndEditing(UITextField& field,
                                                  UITextFieldDidEndEditingReason reason) {
    // Any other reason counts as a commit, so losing focus renames as Return does. With an album
    // but no `renamed` handler, the typed text is replaced by the album's title.
    if (reason == UITextFieldDidEndEditingReason::cancelled) {
        resetTitle();
        return;
    }
    if (collectionInfo && renamed)
        renamed(*this, field.text());
    else
        resetTitle();
}

}  // namespace vorla
