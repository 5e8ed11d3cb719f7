// The header's height follows what it shows, and the view that rounds the
// rows' thumbnails keeps its mask on its bounds.
#include "filter/FilterHeaderView.h"
#include "filter/MaskedView.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIButton.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <vector>

namespace vorla {
namespace {

FilterHeaderContent contentFor(CollectionType type, SelectionState state, bool searching,
                               const QString& language = QStringLiteral("en")) {
    FilterHeaderInput input;
    input.type = type;
    input.state = state;
    input.languageCode = language;
    input.searchActive = searching;
    input.isFiltering = searching;
    input.searchResultsAllEnabled = !searching;
    return filterHeaderContent(input);
}

TEST(FilterHeaderLayout, TheHeightFollowsTheShownLinesAndTheWidth) {
    FilterHeaderView header(QRectF(0, 0, 800, 10));
    const auto heightFor = [&](SelectionState state, bool searching, double width) {
        header.show(contentFor(CollectionType::albums, state, searching), CollectionType::albums);
        return header.preferredHeight(width);
    };
    // Title, instruction and one line of message.
    const double some = heightFor(SelectionState::some, false, 800);
    // Nothing selected: no title, no instruction.
    const double none = heightFor(SelectionState::none, false, 800);
    EXPECT_LT(none, some);
    // Searching: the go-to-map button takes the instruction's place.
    const double searching = heightFor(SelectionState::some, true, 800);
    EXPECT_LT(searching, some);
    EXPECT_GT(searching, none);
    // Too narrow for one row of buttons: the right-hand ones go below, and
    // the message takes more lines.
    const double narrow = heightFor(SelectionState::some, true, 300);
    EXPECT_GT(narrow, searching);
    header.setFrame(QRectF(0, 0, 300, narrow));
    header.layoutIfNeeded();
    EXPECT_GE(header.addButton()->frame().top(), header.selectNoneButton()->frame().bottom());
    EXPECT_LE(header.gotoMapButton()->frame().right(), 300);
    EXPECT_LE(header.addButton()->frame().bottom(), narrow);
    EXPECT_GE(header.addButton()->frame().left(), 0);
    // Every shown part lies inside the height it asked for.
    header.show(contentFor(CollectionType::albums, SelectionState::some, false),
                CollectionType::albums);
    header.setFrame(QRectF(0, 0, 800, header.preferredHeight(800)));
    header.layoutIfNeeded();
    for (const UIView* part :
         std::vector<const UIView*>{header.titleLabel(), header.instructionLabel(),
                                    header.messageLabel(), header.selectAllButton()})
        EXPECT_LE(part->frame().bottom(), header.frame().height());
    EXPECT_GE(header.messageLabel()->frame().top(), header.instructionLabel()->frame().bottom());
}

TEST(FilterHeaderLayout, ALongGermanMessageWrapsInsteadOfBeingCut) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_TRUE(installTranslations("de"));
    FilterHeaderView header;
    header.show(
        contentFor(CollectionType::faces, SelectionState::empty, false, QStringLiteral("de")),
        CollectionType::faces);
    const double wide = header.preferredHeight(1200);
    const double narrow = header.preferredHeight(200);
    EXPECT_GT(narrow, wide);
    header.setFrame(QRectF(0, 0, 200, narrow));
    header.layoutIfNeeded();
    const QSizeF needed = header.messageLabel()->sizeThatFits(QSizeF(168, 1e6));
    EXPECT_GE(header.messageLabel()->frame().height(), needed.height());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    installTranslations("en");
}

TEST(MaskedView, TheMaskFollowsTheBoundsAndNoMaskIsMade) {
    MaskedView view(QRectF(10, 10, 40, 40));
    view.layoutIfNeeded();
    EXPECT_FALSE(view.layer()->mask().has_value());

    CAShapeLayer rounded;
    rounded.path.addRoundedRect(QRectF(0, 0, 40, 40), 4, 4);
    view.layer()->setMask(rounded);
    // A new size: on the next layout.
    view.setFrame(QRectF(10, 10, 60, 30));
    view.layoutIfNeeded();
    ASSERT_TRUE(view.layer()->mask().has_value());
    EXPECT_EQ(view.layer()->mask()->frame, QRectF(0, 0, 60, 30));
    // A moved origin (as scrolled content moves it): at once.
    view.setBounds(QRectF(5, 7, 60, 30));
    EXPECT_EQ(view.layer()->mask()->frame, QRectF(5, 7, 60, 30));
    // The path is the caller's and stays.
    EXPECT_EQ(view.layer()->mask()->path, rounded.path);
}

}  // namespace
}  // namespace vorla
