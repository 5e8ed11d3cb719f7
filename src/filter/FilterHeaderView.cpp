/*
 * Decides what the filter's header says and lays it out. A pure function turns the collection
 * type, selection state and search flags into a content value; show() copies that value into the
 * labels and buttons and asks for a new layout. One calculation then serves both the preferred
 * height and the actual frames, so the two agree for the same width and content. It reads the
 * hidden flags and texts from the subviews themselves, so show() has to run before the height is
 * asked for.
 */
#include "filter/FilterHeaderView.h"

#include "platform/ui/Localization.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UISegmentedControl.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorla {

namespace {

// Faces leave the switch and share the return below it, so the function also ends with a value for
// that case.
QString noun(CollectionType type, bool singular) {
    switch (type) {
        case CollectionType::years:
            return NSLocalizedString(singular ? QStringLiteral("year") : QStringLiteral("years"));
        case CollectionType::albums:
            return NSLocalizedString(singular ? QStringLiteral("album") : QStringLiteral("albums"));
        case CollectionType::faces:
            break;
    }
    return singular ? NSLocalizedString(QStringLiteral("people-singular"), QStringLiteral("Main"),
                                        QStringLiteral("people"))
                    : NSLocalizedString(QStringLiteral("people"));
}

QString typeTitle(CollectionType type) {
    switch (type) {
        case CollectionType::years:
            return NSLocalizedString(QStringLiteral("Years"));
        case CollectionType::albums:
            return NSLocalizedString(QStringLiteral("Albums"));
        case CollectionType::faces:
            break;
    }
    return NSLocalizedString(QStringLiteral("People"));
}

}  // namespace

FilterHeaderContent filterHeaderContent(const FilterHeaderInput& input) {
    FilterHeaderContent content;
    const SelectionState state = input.state;
    content.title = typeTitle(input.type);
    content.instruction = NSLocalizedString(QStringLiteral("click for list view"));
    content.hasSelectedCollections = state == SelectionState::some || state == SelectionState::all;
    // All three conditions must hold for the button to show. With state some and an active search
    // but showGotoMapButtonOnSearch false, it stays hidden and the instruction takes its place.
    content.gotoMapHidden =
        !(content.hasSelectedCollections && input.searchActive && input.showGotoMapButtonOnSearch);
    content.selectAllEnabled = state == SelectionState::none || state == SelectionState::some;
    content.selectNoneEnabled = state == SelectionState::some || state == SelectionState::all;
    // Adding makes sense only while filtering and while some found item is still off; outside
    // filtering the second flag does not matter.
    content.addHidden = !input.isFiltering || input.searchResultsAllEnabled;
    switch (state) {
        case SelectionState::empty:
            content.message = formatLocalized(
                NSLocalizedString(QStringLiteral("No %@. Please select another collection type.")),
                {noun(input.type, false)});
            break;
        case SelectionState::none:
            // Both formats as they stand: German needs the article's ending.
            if (input.languageCode == QStringLiteral("de"))
                content.message = formatLocalized(
                    QStringLiteral("Bitte mindestens ein%@ %@ auswählen!"),
                    {input.type == CollectionType::faces ? QStringLiteral("e") : QString(),
                     noun(input.type, true)});
            else
                content.message = formatLocalized(QStringLiteral("Please select at least one %@!"),
                                                  {noun(input.type, true)});
            break;
        case SelectionState::some:
        // Both states share one text; they differ only in selectAllEnabled, which is false for
        // all.
        case SelectionState::all:
            content.message =
                formatLocalized(NSLocalizedString(QStringLiteral("select for map view")),
                                {noun(input.type, false)});
            content.messageAlignment = NSTextAlignment::center;
            content.titleHidden = false;
            // Instruction and go-to-map button exclude each other: exactly one of them shows while
            // something is selected.
            content.instructionHidden = !content.gotoMapHidden;
            break;
    }
    return content;
}

FilterHeaderView::FilterHeaderView(const QRectF& frame) : UIView(frame) {
    setUp();
}

// What the interface file of the header holds, built in code.
void FilterHeaderView::setUp() {
    setBackgroundColor(QColor(247, 247, 247));
    typeControl_ = new UISegmentedControl({NSLocalizedString(QStringLiteral("Years")),
                                           NSLocalizedString(QStringLiteral("Albums")),
                                           NSLocalizedString(QStringLiteral("People"))});
    // The callback is looked up when the segment changes, so the screen can set it after
    // construction or clear it later.
    typeControl_->addAction(UIControlEvents::valueChanged, [this](QObject*) {
        if (collectionTypeChanged)
            collectionTypeChanged(typeControl_->selectedSegmentIndex());
    });
    title_ = new UILabel;
    title_->setFont(UIFont::boldSystemFont(22));
    title_->setTextAlignment(NSTextAlignment::center);
    instruction_ = new UILabel;
    instruction_->setFont(UIFont::systemFont(13));
    instruction_->setTextColor(QColor(128, 128, 128));
    instruction_->setTextAlignment(NSTextAlignment::center);
    message_ = new UILabel;
    message_->setFont(UIFont::systemFont(15));
    message_->setNumberOfLines(0);
    // Takes the address of a callback member rather than its value, since the members are still
    // empty while the constructor runs. The pointer stays valid because the buttons' callbacks are
    // members of this same view.
    const auto button = [this](const QString& title, std::function<void()>* action) {
        auto* made = new UIButton(UIButtonType::system);
        made->setTitle(NSLocalizedString(title), UIControlState::normal);
        made->addAction(UIControlEvents::touchUpInside, [action](QObject*) {
            if (*action)
                (*action)();
        });
        addSubview(made);
        return made;
    };
    addSubview(typeControl_);
    addSubview(title_);
    addSubview(instruction_);
    addSubview(message_);
    selectAll_ = button(QStringLiteral("Select All"), &selectAllCollections);
    selectNone_ = button(QStringLiteral("Select None"), &selectNoCollection);
    gotoMap_ = button(QStringLiteral("Go to Map"), &gotoMap);
    add_ = button(QStringLiteral("Add"), &addSearchResult);
}

void FilterHeaderView::show(const FilterHeaderContent& content, CollectionType type) {
    // The enum value is used as the segment index, so the order of CollectionType has to match the
    // titles given to the control in setUp.
    typeControl_->setSelectedSegmentIndex(int(type));
    title_->setText(content.title);
    title_->setHidden(content.titleHidden);
    instruction_->setText(content.instruction);
    instruction_->setHidden(content.instructionHidden);
    message_->setText(content.message);
    message_->setTextAlignment(content.messageAlignment);
    gotoMap_->setHidden(content.gotoMapHidden);
    add_->setHidden(content.addHidden);
    selectAll_->setEnabled(content.selectAllEnabled);
    selectNone_->setEnabled(content.selectNoneEnabled);
    // Texts and hidden flags feed into frames(), so the old positions no longer fit after this.
    setNeedsLayout();
}

namespace {

constexpr double margin = 16;
constexpr double gap = 6;
constexpr double buttonHeight = 30;

// Rounds the content width up and adds 8, but never goes below 100: a content width of 95.2 gives
// 96 + 8 = 104, one of 60 gives 100.
double buttonWidth(const UIButton& button) {
    return std::max(100.0, std::ceil(button.intrinsicContentSize().width()) + 8);
}

}  // namespace

// One stack from the top: what is hidden takes no room.
FilterHeaderView::Frames FilterHeaderView::frames(double width) const {
    // Frames of hidden items keep their default empty rectangle, and layoutSubviews assigns them
    // as they are.
    Frames f;
    const double inner = std::max(0.0, width - 2 * margin);
    const QSizeF control = typeControl_->intrinsicContentSize();
    f.control = QRectF((width - control.width()) / 2, 8, control.width(), control.height());
    double y = f.control.bottom() + gap;
    if (!title_->isHidden()) {
        f.title = QRectF(margin, y, inner, 28);
        y = f.title.bottom();
    }
    if (!instruction_->isHidden()) {
        f.instruction = QRectF(margin, y, inner, 18);
        y = f.instruction.bottom();
    }
    if (!message_->text().isEmpty()) {
        // This is a height, not a count of lines. The limit of 1e6 leaves the text free to wrap
        // downwards, and rounding up keeps a fractional height from cutting the last line.
        const double lines = std::ceil(message_->sizeThatFits(QSizeF(inner, 1e6)).height());
        f.message = QRectF(margin, y + 2, inner, lines);
        y = f.message.bottom() + 2;
    }
    y += gap;
    const double all = buttonWidth(*selectAll_);
    const double none = buttonWidth(*selectNone_);
    f.selectAll = QRectF(margin, y, all, buttonHeight);
    f.selectNone = QRectF(f.selectAll.right() + gap, y, none, buttonHeight);
    // The right-hand buttons that show, from the right edge inwards.
    std::vector<QRectF*> right;
    // The go-to-map button comes first and so ends up rightmost, with the add button to its left.
    if (!gotoMap_->isHidden())
        right.push_back(&f.gotoMap);
    if (!add_->isHidden())
        right.push_back(&f.add);
    double rightWidth = 0;
    for (QRectF* frame : right) {
        // Only the size is settled here; the position has to wait until it is known whether the
        // buttons need a second row.
        const double w = buttonWidth(frame == &f.gotoMap ? *gotoMap_ : *add_);
        *frame = QRectF(0, 0, w, buttonHeight);
        rightWidth += w + gap;
    }
    double rowTop = y;
    // rightWidth carries one gap more than lies between the buttons, which the added gap on the
    // right side cancels. With all buttons 100 wide, select none ends at 222; one right-hand
    // button needs 222 + 6 + 106 = 334. At width 344 the limit is also 334 and it fits, at 320 the
    // limit is 310 and it moves down by 36.
    if (!right.empty() && f.selectNone.right() + gap + rightWidth > width - margin + gap)
        rowTop = y + buttonHeight + gap;
    double x = width - margin;
    for (QRectF* frame : right) {
        x -= frame->width();
        frame->moveTo(x, rowTop);
        x -= gap;
    }
    // With a control 32 high, the title and an 18-high message, the buttons start at 102: control
    // to 40, title 46 to 74, message 76 to 94. One row gives a height of 136, two rows 172.
    f.height = rowTop + buttonHeight + 4;
    return f;
}

double FilterHeaderView::preferredHeight(double width) const {
    return frames(width).height;
}

void FilterHeaderView::layoutSubviews() {
    UIView::layoutSubviews();
    const Frames f = frames(bounds().width());
    typeControl_->setFrame(f.control);
    title_->setFrame(f.title);
    instruction_->setFrame(f.instruction);
    message_->setFrame(f.message);
    selectAll_->setFrame(f.selectAll);
    selectNone_->setFrame(f.selectNone);
    add_->setFrame(f.add);
    gotoMap_->setFrame(f.gotoMap);
}

}  // namespace vorla
