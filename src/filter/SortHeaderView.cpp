/*
 * Builds the three-segment sort control once and recentres it at its intrinsic size on each layout
 * pass.
 */
#include "filter/SortHeaderView.h"

#include "platform/ui/Localization.h"
#include "platform/ui/UISegmentedControl.h"

namespace vorla {

SortHeaderView::SortHeaderView() : UITableViewHeaderFooterView(reuseIdentifier) {
    control_ = new UISegmentedControl({NSLocalizedString(QStringLiteral("By Name")),
                                       NSLocalizedString(QStringLiteral("Newest First")),
                                       NSLocalizedString(QStringLiteral("Oldest First"))});
    contentView()->addSubview(control_);
}

void SortHeaderView::layoutSubviews() {
    UITableViewHeaderFooterView::layoutSubviews();
    const QSizeF size = control_->intrinsicContentSize();
    const QRectF bounds = contentView()->bounds();
    // Half of the space left over goes on each side: a 200 by 28 control in a 320 by 44 content
    // view lands at x 60, y 8.
    control_->setFrame(QRectF((bounds.width() - size.width()) / 2,
                              (bounds.height() - size.height()) / 2, size.width(), size.height()));
}

}  // namespace vorla
