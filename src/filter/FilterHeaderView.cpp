#include "filter/FilterHeaderView.h"

#include "platform/ui/Localization.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UISegmentedControl.h"

namespace vorla {

namespace {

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
    content.gotoMapHidden =
        !(content.hasSelectedCollections && input.searchActive && input.showGotoMapButtonOnSearch);
    content.selectAllEnabled = state == SelectionState::none || state == SelectionState::some;
    content.selectNoneEnabled = state == SelectionState::some || state == SelectionState::all;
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
        case SelectionState::all:
            content.message =
                formatLocalized(NSLocalizedString(QStringLiteral("select for map view")),
                                {noun(input.type, false)});
            content.messageAlignment = NSTextAlignment::center;
            content.titleHidden = false;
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
    message_->setNumberOfLines(2);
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
    setNeedsLayout();
}

void FilterHeaderView::layoutSubviews() {
    UIView::layoutSubviews();
    const double w = bounds().width();
    const QSizeF control = typeControl_->intrinsicContentSize();
    typeControl_->setFrame(QRectF((w - control.width()) / 2, 8, control.width(), control.height()));
    const double top = 8 + control.height() + 6;
    title_->setFrame(QRectF(16, top, w - 32, 28));
    instruction_->setFrame(QRectF(16, top + 28, w - 32, 18));
    message_->setFrame(QRectF(16, top + 46, w - 32, 40));
    const double y = bounds().height() - 34;
    selectAll_->setFrame(QRectF(16, y, 110, 30));
    selectNone_->setFrame(QRectF(132, y, 110, 30));
    add_->setFrame(QRectF(w - 16 - 100 - 6 - 100, y, 100, 30));
    gotoMap_->setFrame(QRectF(w - 16 - 100, y, 100, 30));
}

}  // namespace vorla
