/*
 * Builds a table row from three sibling subviews (content view, delete control, delete button) and
 * paints the background, separator and accessory itself. The state setters store a flag or offset,
 * then lay out or mark the cell for layout or redraw. All horizontal positions come from
 * layoutSubviews, which reads editing, confirmation, swipe offset and accessory together. A press
 * on the delete control toggles the confirmation inside the cell, while a press on the delete
 * button is handed to the table that is the cell's superview.
 */
#include "platform/ui/UITableViewCell.h"

#include "platform/ui/Localization.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vorla {

namespace {

constexpr double accessoryWidth = 30;
constexpr double sideInset = 16;
const QColor deleteRed(255, 59, 48);

bool isDark(const UIView& view) {
    return view.traitCollection().userInterfaceStyle == UIUserInterfaceStyle::dark;
}

// The red circle with a bar that opens a row's "Delete" button in editing
// mode.
class DeleteControl : public UIControl {
  public:
    // An invalid colour counts as no background, so only the disc and its bar are painted.
    DeleteControl() { setBackgroundColor(QColor()); }
    void draw(QPainter& painter, const QRectF&) override {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isHighlighted() ? deleteRed.darker(130) : deleteRed);
        // In the 22 point square that layoutSubviews assigns, the disc is 20 points across and the
        // bar 12 by 2, running from x 5 to 17.
        QRectF disc = bounds().adjusted(1, 1, -1, -1);
        painter.drawEllipse(disc);
        painter.setBrush(Qt::white);
        QPointF centre = disc.center();
        painter.drawRect(
            QRectF(centre.x() - disc.width() * 0.3, centre.y() - 1, disc.width() * 0.6, 2));
    }
};

}  // namespace

UITableViewCell::UITableViewCell(UITableViewCellStyle style, const QString& reuseIdentifier)
    : UIView(QRectF(0, 0, 320, 44)),
      style_(style),
      reuseIdentifier_(reuseIdentifier),
      contentView_(new UIView(QRectF(0, 0, 320, 44))),
      deleteControl_(new DeleteControl),
      deleteButton_(new UIButton(UIButtonType::custom)) {
    addSubview(contentView_);
    deleteControl_->setHidden(true);
    addSubview(deleteControl_);
    deleteButton_->setHidden(true);
    deleteButton_->setBackgroundColor(deleteRed);
    deleteButton_->setTitle(NSLocalizedString(QStringLiteral("Delete")), UIControlState::normal);
    deleteButton_->setTitleColor(Qt::white, UIControlState::normal);
    addSubview(deleteButton_);
    // A second press closes the button again, because the handler inverts the current state.
    deleteControl_->addAction(UIControlEvents::touchUpInside,
                              [this](QObject*) { setShowsDeleteConfirmation(!confirming_, true); });
    deleteButton_->addAction(UIControlEvents::touchUpInside, [this](QObject*) {
        // The table must be the direct superview; in any other parent, or in none, the cast gives
        // null and the press does nothing.
        if (auto* table = dynamic_cast<UITableView*>(superview()))
            table->deleteConfirmed(*this);
    });
}

UILabel* UITableViewCell::textLabel() {
    // Made on the first call, so even reading the label creates it. layoutSubviews takes a null
    // pointer to mean the row has no label, and the layout request gives the new one its frame.
    if (textLabel_ == nullptr) {
        textLabel_ = new UILabel;
        textLabel_->setFont(UIFont::systemFont(UIFont::labelFontSize));
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

UILabel* UITableViewCell::detailTextLabel() {
    // Callers must expect null here, whereas textLabel and imageView create their view in every
    // style.
    if (style_ == UITableViewCellStyle::defaultStyle)
        return nullptr;
    if (detailTextLabel_ == nullptr) {
        detailTextLabel_ = new UILabel;
        bool subtitle = style_ == UITableViewCellStyle::subtitle;
        detailTextLabel_->setFont(UIFont::systemFont(subtitle ? 12 : UIFont::labelFontSize));
        detailTextLabel_->setTextColor(QColor(138, 138, 142));
        if (style_ == UITableViewCellStyle::value1)
            detailTextLabel_->setTextAlignment(NSTextAlignment::right);
        contentView_->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

UIImageView* UITableViewCell::imageView() {
    if (imageView_ == nullptr) {
        imageView_ = new UIImageView;
        imageView_->setContentMode(UIViewContentMode::scaleAspectFit);
        contentView_->addSubview(imageView_);
        setNeedsLayout();
    }
    return imageView_;
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type) {
    accessory_ = type;
    setNeedsLayout();
    setNeedsDisplay();
}

void UITableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    setNeedsDisplay();
}

void UITableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void UITableViewCell::setEditing(bool editing, bool animated) {
    if (editing == editing_)
        return;
    editing_ = editing;
    // Leaving editing mode also ends the confirmation, so the next layout stops shifting the row
    // by the full button width.
    if (!editing)
        confirming_ = false;
    // The layout runs inside the block so that the frame changes are animated; a deferred layout
    // would set them after the block had ended.
    if (animated)
        UIView::animate(0.25, [this] { layoutSubviews(); });
    else
        setNeedsLayout();
}

void UITableViewCell::setShowsDeleteConfirmation(bool shows, bool animated) {
    confirming_ = shows;
    // The swipe offset is cleared in both directions: an open row takes its shift from
    // confirming_, and a closed one must come back to 0 instead of to where the drag stopped.
    swipeOffset_ = 0;
    if (animated)
        UIView::animate(0.25, [this] { layoutSubviews(); });
    else
        layoutSubviews();
}

void UITableViewCell::setSwipeOffset(double offset) {
    // The limit is 160 points, twice the button width: a drag of 200 counts as 160, and a drag to
    // the right as 0. While the confirmation shows, layoutSubviews ignores this value.
    swipeOffset_ = std::clamp(offset, 0.0, 2 * deleteButtonWidth);
    layoutSubviews();
}

void UITableViewCell::setTableStyle(bool grouped) {
    if (grouped == grouped_)
        return;
    grouped_ = grouped;
    setNeedsDisplay();
}

// Text, image, accessory and the editing flag stay as they were, so whoever fills the cell next
// has to set them. Alpha returns to 1 so that a faded cell does not come back transparent. An
// override should call this version too.
void UITableViewCell::prepareForReuse() {
    selected_ = false;
    highlighted_ = false;
    confirming_ = false;
    swipeOffset_ = 0;
    setAlpha(1);
    setNeedsLayout();
    setNeedsDisplay();
}

void UITableViewCell::layoutSubviews() {
    QRectF area = bounds();
    // In a 320 point row that is editing, confirming and has an accessory, shift is 80, indent 38
    // and accessory 30. The content view then starts at -42 with width 252, the delete control at
    // -72, and the button covers 240 to 320. The shift moves the content without narrowing it, so
    // labels keep their widths during a swipe.
    double shift = confirming_ ? deleteButtonWidth : swipeOffset_;
    double indent = editing_ ? editingIndent : 0;
    double accessory = accessory_ == UITableViewCellAccessoryType::none ? 0 : accessoryWidth;
    contentView_->setFrame(
        QRectF(indent - shift, 0, area.width() - indent - accessory, area.height()));
    deleteControl_->setHidden(!editing_);
    deleteControl_->setFrame(QRectF(8 - shift, (area.height() - 22) / 2, 22, 22));
    // The button has its full 80 points from the first bit of a swipe and widens past that: a
    // shift of 120 makes it 120 wide, starting at 200 in a 320 point row.
    double button = std::max(deleteButtonWidth, shift);
    deleteButton_->setHidden(shift <= 0);
    deleteButton_->setFrame(QRectF(area.width() - button, 0, button, area.height()));

    // Read after the content view has its new frame, since the label widths below depend on it.
    QRectF content = contentView_->bounds();
    double x = sideInset;
    // An image view without an image takes no room. With one in a 44 point row the side is 32, so
    // text starts at 60 instead of 16.
    if (imageView_ != nullptr && !imageView_->image().isNull()) {
        double side = std::max(0.0, content.height() - 12);
        imageView_->setFrame(QRectF(x, 6, side, side));
        x += side + 12;
    }
    double width = std::max(0.0, content.width() - x - sideInset);
    // The two lines meet at mid-height: in 44 points the text takes 0 to 22 and the detail 22 to
    // 40. Until the detail label has been asked for, the last branch gives the text the whole
    // height.
    if (style_ == UITableViewCellStyle::subtitle && detailTextLabel_ != nullptr) {
        double half = content.height() / 2;
        if (textLabel_ != nullptr)
            textLabel_->setFrame(QRectF(x, half - 22, width, 22));
        detailTextLabel_->setFrame(QRectF(x, half, width, 18));
    } else if (detailTextLabel_ != nullptr) {
        // With 288 points to share, value2 gives the text 86.4 and value1 158.4; the detail gets
        // the rest.
        double split = width * (style_ == UITableViewCellStyle::value2 ? 0.3 : 0.55);
        if (textLabel_ != nullptr)
            textLabel_->setFrame(QRectF(x, 0, split, content.height()));
        detailTextLabel_->setFrame(QRectF(x + split, 0, width - split, content.height()));
    } else if (textLabel_ != nullptr) {
        textLabel_->setFrame(QRectF(x, 0, width, content.height()));
    }
}

void UITableViewCell::draw(QPainter& painter, const QRectF&) {
    bool dark = isDark(*this);
    QRectF area = bounds();
    if (!backgroundColor().isValid()) {
        QColor fill = dark ? (grouped_ ? QColor(28, 28, 30) : QColor(0, 0, 0)) : QColor(Qt::white);
        painter.fillRect(area, fill);
    }
    // Style none suppresses the mark for both states; the other styles all share one colour. It is
    // painted over the cell's own background colour as well.
    bool marked =
        (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyle::none;
    if (marked)
        painter.fillRect(area, dark ? QColor(58, 58, 60) : QColor(209, 209, 214));
    double left = separatorInset + (editing_ ? editingIndent : 0);
    // One device pixel, whatever the scale.
    double hairline = 1 / std::max(1.0, painter.device()->devicePixelRatioF());
    // At a pixel ratio of 2 the line is 0.5 high, at y 43.5 in a 44 point row. It starts at 16, or
    // 54 while editing, and does not follow a swipe.
    painter.fillRect(QRectF(left, area.height() - hairline, area.width() - left, hairline),
                     dark ? QColor(56, 56, 58) : QColor(198, 198, 200));
    if (accessory_ == UITableViewCellAccessoryType::none)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    // In a 320 by 44 row the centre is (301, 22), inside the strip that layoutSubviews keeps free
    // of content.
    QPointF mid(area.width() - accessoryWidth / 2 - 4, area.height() / 2);
    if (accessory_ == UITableViewCellAccessoryType::checkmark) {
        painter.setPen(QPen(tintColor(), 2));
        QPainterPath tick;
        tick.moveTo(mid + QPointF(-6, 0));
        tick.lineTo(mid + QPointF(-2, 4));
        tick.lineTo(mid + QPointF(6, -5));
        painter.drawPath(tick);
    } else {
        // disclosureIndicator and detailDisclosureButton both get this chevron.
        painter.setPen(QPen(QColor(196, 196, 199), 2));
        QPainterPath chevron;
        chevron.moveTo(mid + QPointF(-3, -6));
        chevron.lineTo(mid + QPointF(3, 0));
        chevron.lineTo(mid + QPointF(-3, 6));
        painter.drawPath(chevron);
    }
}

}  // namespace vorla
