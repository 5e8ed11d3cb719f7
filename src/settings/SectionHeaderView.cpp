/*
 * Lays out two kinds of table section header, one with an icon beside its title and one with the
 * title alone, and picks the icon for a section number. Both build their label through the same
 * helper and place it in the same row near the bottom edge, so titles stand at one height in
 * headers of equal height.
 */
#include "settings/SectionHeaderView.h"

#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace vorla {

namespace {

// Also the height of the title's row in both headers.
constexpr double iconSide = 22;
constexpr double sideInset = 16;

UILabel* makeTitleLabel(UIView* contentView) {
    auto* label = new UILabel;
    label->setFont(UIFont::systemFont(13, QFont::DemiBold));
    label->setTextColor(QColor(110, 110, 115));
    contentView->addSubview(label);
    return label;
}

}  // namespace

SectionHeaderView::SectionHeaderView()
    : UITableViewHeaderFooterView(reuseIdentifier),
      iconImageView_(new UIImageView),
      titleLabel_(makeTitleLabel(contentView())) {
    // Aspect fill and centre can draw past the square frame, so the overflow is cut off.
    iconImageView_->setClipsToBounds(true);
    contentView()->addSubview(iconImageView_);
}

void SectionHeaderView::layoutSubviews() {
    UITableViewHeaderFooterView::layoutSubviews();
    // The platform's own label stays empty: the title is ours, beside the icon.
    const QRectF area = bounds();
    // Measured from the bottom: in a header 40 high the row runs from 12 to 34.
    const double bottom = area.height() - 6;
    iconImageView_->setFrame(QRectF(sideInset, bottom - iconSide, iconSide, iconSide));
    // 16 + 22 + 8 = 46, which leaves a title 258 wide in a header of 320.
    const double x = sideInset + iconSide + 8;
    titleLabel_->setFrame(QRectF(x, bottom - iconSide, area.width() - x - sideInset, iconSide));
}

SectionPlainHeaderView::SectionPlainHeaderView()
    : UITableViewHeaderFooterView(reuseIdentifier), titleLabel_(makeTitleLabel(contentView())) {}

void SectionPlainHeaderView::layoutSubviews() {
    UITableViewHeaderFooterView::layoutSubviews();
    const QRectF area = bounds();
    titleLabel_->setFrame(
        QRectF(sideInset, area.height() - 6 - iconSide, area.width() - 2 * sideInset, iconSide));
}

// Sections 4 to 6 repeat the icons of 0 to 2; any other number, 3 and 7 among them, takes the
// default.
SectionHeaderIcon sectionHeaderIcon(long long section) {
    switch (section) {
        case 0:
        case 4:
            return {QStringLiteral("Map2"), UIViewContentMode::scaleAspectFill};
        case 1:
        case 5:
            return {QStringLiteral("Albums"), UIViewContentMode::center};
        case 2:
        case 6:
            return {QStringLiteral("SelectionSmall"), UIViewContentMode::scaleAspectFill};
        default:
            return {QStringLiteral("Faces44"), UIViewContentMode::center};
    }
}

}  // namespace vorla
