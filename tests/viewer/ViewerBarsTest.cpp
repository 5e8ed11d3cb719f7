// The viewer's bars on their own, on a page of no screen: what each of their
// steps shows in their views.

#include "ViewerTestAccess.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIWidgetView.h"
#include "viewer/ViewerBars.h"

#include <QObject>

#include <gtest/gtest.h>

#include <functional>

namespace vorla::test {
namespace {

// Each test gets a fresh set of bars. It calls their methods directly, then compares the views
// they built, reached through ViewerTestAccess, with what the bars report about themselves. No
// window is shown and no event loop is run, so each expectation reads what the call left behind on
// return.
class ViewerBarsSteps : public ::testing::Test {
  protected:
    // The order of these members matters: bars is constructed from page, item and owner, and views
    // from bars. C++ initializes members in declaration order and destroys them in reverse, so the
    // three outlive the bars that were given their addresses or references.
    UIView page{QRectF(0, 0, 800, 600)};
    UINavigationItem item;
    QObject owner;
    ViewerBars bars{&page, item, &owner};
    const ViewerBars::Views& views = ViewerTestAccess::views(bars);
};

TEST_F(ViewerBarsSteps, TheTitleAndTheDateShowTheCollectionAndThePhoto) {
    // A day above 12 and a single-digit month and minute make a swapped day and month, or a
    // missing leading zero, show up in the expected text "14.07.2019 18:03:51".
    const QDateTime taken(QDate(2019, 7, 14), QTime(18, 3, 51));
    struct Step {
        const char* name;
        std::function<void()> act;
        QString title;  // the label's and the navigation item's
        QString date;
        double alpha;
    };
    // The steps run in order on the same bars, so each row states the whole result after all the
    // steps before it. "Lake" from the first row is still expected three rows later, and the
    // undated photo can only keep a date because the row before it set one. Moving a row changes
    // what the others must expect.
    const Step steps[] = {
        {"a collection's title without its leading date",
         [&] { bars.showTitle(QStringLiteral("2019-07-14 Lake")); }, QStringLiteral("Lake"),
         QString(), 1},
        {"the photo's date", [&] { bars.showDate(taken); }, QStringLiteral("Lake"),
         QStringLiteral("14.07.2019 18:03:51"), 1},
        {"an undated photo keeps the date shown", [&] { bars.showDate(std::nullopt); },
         QStringLiteral("Lake"), QStringLiteral("14.07.2019 18:03:51"), 1},
        {"the collection emptied", [&] { bars.showEmptyCollection(); }, QStringLiteral("Lake"),
         QStringLiteral("Empty Collection"), 1},
        {"no collection", [&] { bars.clearTitleAndDate(); }, QString(), QString(), 1},
        {"hidden until the collections are known",
         [&] {
             // A new title goes in first because the step before left both texts empty; otherwise
             // the empty title expected here would prove nothing about hiding.
             bars.showTitle(QStringLiteral("Beach"));
             bars.hideTitleAndDate();
         },
         QString(), QString(), 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // These are EXPECTs, so the loop goes on after a mismatch; as the state carries over, one
        // wrong step can make later ones fail too, and the first name traced is the one to look
        // at.
        EXPECT_EQ(views.titleLabel->text(), step.title);
        EXPECT_EQ(item.title(), step.title);
        EXPECT_EQ(bars.title(), step.title);
        EXPECT_EQ(views.dateLabel->text(), step.date);
        EXPECT_EQ(bars.date(), step.date);
        EXPECT_EQ(views.titleLabel->alpha(), step.alpha);
        EXPECT_EQ(views.dateLabel->alpha(), step.alpha);
    }
}

TEST_F(ViewerBarsSteps, TheButtonsAreEnabledAsTheirStepsSay) {
    const auto enabled = [](UIBarButtonItem* button) { return button->isEnabled(); };
    DisplayButtons photo;
    // The chain sets all twelve flags named here. Show-in-map is not among them: it has its own
    // setter, which the first step calls separately.
    photo.photoShown = photo.previous = photo.next = photo.play = photo.info = photo.location =
        photo.searchNearby = photo.deleteImage = photo.searchSimilar = photo.favorites =
            photo.addToAlbum = photo.exportImage = true;
    // The history steps change this one object when they run, through their reference captures,
    // and not when the table is built.
    History<QString> three;
    three.items = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    struct Step {
        const char* name;
        std::function<void()> act;
        // Only the buttons a row lists are checked after its step; a change to another button
        // passes unnoticed.
        std::vector<std::pair<UIBarButtonItem*, bool>> buttons;
    };
    // These rows also build on each other: after the previous button is pressed, the next button
    // is still off from the step before, and applying the photo again turns it back on. The button
    // pointers are read once, while the table is built, so the bars must keep the same button
    // objects throughout.
    const Step steps[] = {
        {"a photo that allows everything",
         [&] {
             bars.apply(photo);
             bars.setShowInMapEnabled(true);
         },
         {{views.previousButton, true},
          {views.nextButton, true},
          {views.playButton, true},
          {views.infoButton, true},
          {views.locationButton, true},
          {views.searchNearbyButton, true},
          {views.deleteImageButton, true},
          {views.searchSimilarButton, true},
          {views.favoritesButton, true},
          {views.addToAlbumButton, true},
          {views.exportButton, true},
          {views.showInMapButton, true}}},
        {"the next button pressed",
         [&] { bars.disableBrowseButton(+1); },
         {{views.previousButton, true}, {views.nextButton, false}}},
        {"the previous button pressed",
         [&] { bars.disableBrowseButton(-1); },
         {{views.previousButton, false}, {views.nextButton, false}}},
        {"another photo keeps the map's choice of show-in-map",
         [&] { bars.apply(photo); },
         {{views.nextButton, true}, {views.showInMapButton, true}}},
        {"nothing shown: every button off, show-in-map too",
         [&] { bars.apply(DisplayButtons{}); },
         {{views.previousButton, false},
          {views.nextButton, false},
          {views.playButton, false},
          {views.infoButton, false},
          {views.locationButton, false},
          {views.searchNearbyButton, false},
          {views.deleteImageButton, false},
          {views.searchSimilarButton, false},
          {views.favoritesButton, false},
          {views.addToAlbumButton, false},
          {views.exportButton, false},
          {views.showInMapButton, false}}},
        {"a history at its end",
         [&] {
             // nextIndex is one past the current entry. With 3 of three items the current one is
             // "c": "b" lies behind it and nothing ahead, so only back is enabled.
             three.nextIndex = 3;
             bars.applyHistory(three);
         },
         {{views.historyBackButton, true}, {views.historyFwdButton, false}}},
        {"a history at its start",
         [&] {
             // With 1 the current entry is "a": nothing lies behind it, and index 1, "b", is
             // ahead, so only forward is enabled.
             three.nextIndex = 1;
             bars.applyHistory(three);
         },
         {{views.historyBackButton, false}, {views.historyFwdButton, true}}},
        {"an empty history",
         [&] { bars.applyHistory(History<QString>{}); },
         {{views.historyBackButton, false}, {views.historyFwdButton, false}}},
        {"the map, while it can show a collection",
         [&] { bars.setGotoMap(true, true); },
         {{views.gotoMapButton, true}}},
        {"the map, while it cannot",
         [&] { bars.setGotoMap(true, false); },
         {{views.gotoMapButton, false}}},
        {"the settings, always",
         [&] { bars.setGotoMap(false, false); },
         {{views.gotoMapButton, true}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        for (const auto& [button, on] : step.buttons)
            EXPECT_EQ(enabled(button), on) << button->text().toStdString();
    }
    // The last step left the button leading to the settings. The second argument of setGotoMap
    // counts only when the first is true: (true, false) disabled the button above, while (false,
    // false) left it enabled.
    EXPECT_FALSE(bars.gotoMapLeadsToMap());
    EXPECT_EQ(views.gotoMapButton->text(), QStringLiteral("Settings"));
    bars.setGotoMap(true, true);
    EXPECT_TRUE(bars.gotoMapLeadsToMap());
    EXPECT_EQ(views.gotoMapButton->text(), QStringLiteral("Map"));
}

TEST_F(ViewerBarsSteps, HiddenBarsKeepNoToolbarHeightForTheImages) {
    const QRectF bounds(0, 0, 800, 600);
    // layout both places the toolbar and returns the height it takes from the images. With a
    // height of 44, for example, the host's frame would start at y = 556 and end at the page's
    // bottom edge, 600.
    const double shown = bars.layout(bounds, 800);
    EXPECT_GT(shown, 0);
    EXPECT_LE(shown, 44);
    EXPECT_EQ(views.toolbarHost->frame(), QRectF(0, 600 - shown, 800, shown));
    EXPECT_FALSE(bars.areHidden());
    bars.setHidden(true);
    EXPECT_TRUE(bars.areHidden());
    EXPECT_EQ(views.toolbarHost->alpha(), 0);
    // The same bounds now give 0, so the images can use the full height while the bars are hidden.
    EXPECT_EQ(bars.layout(bounds, 800), 0);
    bars.setHidden(false);
    // Showing the bars again must bring back exactly the first height, so hiding leaves no lasting
    // change in the layout.
    EXPECT_EQ(bars.layout(bounds, 800), shown);
}

}  // namespace
}  // namespace vorla::test
