/*
 * Shows a section title as a label inside a content view, with a band behind it only while a
 * plain-style view is pinned. The constructor nests the views, setTableStyle records how the table
 * shows this one, and layoutSubviews and draw read those flags for the label's place and the fill.
 */
#include "platform/ui/UITableViewHeaderFooterView.h"

#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"

#include <QPainter>

namespace vorla {

UITableViewHeaderFooterView::UITableViewHeaderFooterView(const QString& reuseIdentifier)
    : UIView(QRectF(0, 0, 320, 28)),
      reuseIdentifier_(reuseIdentifier),
      contentView_(new UIView(QRectF(0, 0, 320, 28))),
      textLabel_(new UILabel) {
    addSubview(contentView_);
    textLabel_->setFont(UIFont::systemFont(13, QFont::DemiBold));
    textLabel_->setTextColor(QColor(133, 133, 139));
    contentView_->addSubview(textLabel_);
}

void UITableViewHeaderFooterView::prepareForReuse() {
    textLabel_->setText(QString());
}

void UITableViewHeaderFooterView::setTableStyle(bool grouped, bool pinned) {
    grouped_ = grouped;
    pinned_ = pinned;
    setNeedsDisplay();
}

void UITableViewHeaderFooterView::layoutSubviews() {
    contentView_->setFrame(bounds());
    QRectF area = bounds();
    // Grouped titles sit just above their rows; plain ones in the middle of
    // their band.
    double height = 18;
    // At the initial height of 28 a grouped title starts at 28 - 18 - 6 = 4, a plain one at (28 -
    // 18) / 2 = 5.
    double top = grouped_ ? area.height() - height - 6 : (area.height() - height) / 2;
    textLabel_->setFrame(QRectF(16, top, area.width() - 32, height));
}

void UITableViewHeaderFooterView::draw(QPainter& painter, const QRectF&) {
    // A valid background colour replaces the band, whose alpha of 240 out of 255 lets what lies
    // beneath show faintly.
    if (backgroundColor().isValid() || grouped_ || !pinned_)
        return;
    bool dark = traitCollection().userInterfaceStyle == UIUserInterfaceStyle::dark;
    painter.fillRect(bounds(), dark ? QColor(28, 28, 30, 240) : QColor(242, 242, 247, 240));
}

}  // namespace vorla
