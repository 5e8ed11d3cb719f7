// The bars of the grid's selection mode on a plain screen: the select
// button's title and font, the counted title and the left item that is
// replaced only when its title changes, the toolbar's items, and its fade
// with the collection view's insets.
#include "grid/GridSelectionMode.h"

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UICollectionView.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWidgetView.h"

#include "GridTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

using gridtest::makeAsset;
using test::waitUntil;

// Members are destroyed in reverse order, so the selection mode goes before the screen it was
// constructed with. The action callbacks capture the fixture and only raise its counters, which
// tells a test which button fired.
class GridSelectionModeBars : public ::testing::Test {
  protected:
    GridSelectionMode& make(bool allowSearch = true) {
        mode = std::make_unique<GridSelectionMode>(
            screen, GridSelectionMode::Actions{[this] { ++toggles; }, [this] { ++selectAlls; },
                                               [this] { ++deselectAlls; }});
        mode->build(*screen.view(), allowSearch);
        return *mode;
    }
    // Read from the navigation item instead of from the mode, so a check covers what the screen
    // was really given. Without a left item the result is an empty string; the tests check the
    // item list itself where the item has to be gone.
    QString leftTitle() {
        const auto& items = screen.navigationItem().leftBarButtonItems();
        return items.empty() ? QString() : items.front()->text();
    }

    UIViewController screen;
    std::unique_ptr<GridSelectionMode> mode;
    int toggles = 0;
    int selectAlls = 0;
    int deselectAlls = 0;
};

TEST_F(GridSelectionModeBars, SelectButtonTitleAndFontFollowTheMode) {
    GridSelectionMode& bars = make();
    UIBarButtonItem* select = bars.selectButton();
    ASSERT_TRUE(select);
    EXPECT_EQ(screen.navigationItem().rightBarButtonItems(), std::vector<UIBarButtonItem*>{select});
    EXPECT_EQ(select->text(), QStringLiteral("Select"));
    // The callback only counts, so the test switches the mode by hand with setSelecting and then
    // asks for the button to be refreshed.
    select->trigger();
    EXPECT_EQ(toggles, 1);

    // Without a title font the size is 17; afterwards it keeps the one set.
    bars.setSelecting(true);
    bars.applyModeToSelectButton();
    EXPECT_EQ(select->text(), QStringLiteral("Cancel"));
    // Asserted because the lines below dereference the font.
    ASSERT_TRUE(select->titleFont(UIControlState::normal));
    EXPECT_TRUE(select->titleFont(UIControlState::normal)->bold());
    EXPECT_EQ(select->titleFont(UIControlState::normal)->pixelSize(), 17);
    // Switching back and forth keeps the size.
    bars.setSelecting(false);
    bars.applyModeToSelectButton();
    EXPECT_EQ(select->text(), QStringLiteral("Select"));
    EXPECT_FALSE(select->titleFont(UIControlState::normal)->bold());
    EXPECT_EQ(select->titleFont(UIControlState::normal)->pixelSize(), 17);
    // A title font sized in points gives its size.
    QFont larger = *select->titleFont(UIControlState::normal);
    // Setting a point size makes QFont report a pixel size of -1, so the size has to be taken from
    // the points here: 21 points must come out as 21 pixels.
    larger.setPointSizeF(21);
    select->setTitleFont(larger, UIControlState::normal);
    bars.setSelecting(true);
    bars.applyModeToSelectButton();
    EXPECT_TRUE(select->titleFont(UIControlState::normal)->bold());
    EXPECT_EQ(select->titleFont(UIControlState::normal)->pixelSize(), 21);
}

TEST_F(GridSelectionModeBars, ToolbarItemsWithAndWithoutTheSearch) {
    // Each pass builds its own controller and mode, so no items carry over from the other. The
    // actions stay empty because no button is triggered here.
    for (const bool search : {true, false}) {
        UIViewController own;
        GridSelectionMode bars(own, {});
        bars.build(*own.view(), search);
        const std::vector<UIBarButtonItem*>& items = bars.toolbar()->items();
        // With the search the order is export, add-to, search, fixed space, flexible space,
        // delete; without it the search and its fixed space both drop out, leaving four. The
        // flexible space is therefore second from the end in both, at index 4 or 2. The size is
        // asserted first because the indices below rely on it.
        ASSERT_EQ(items.size(), search ? 6u : 4u);
        EXPECT_EQ(items[0], bars.exportButton());
        EXPECT_EQ(items[1], bars.addToButton());
        EXPECT_EQ(items.back(), bars.deleteButton());
        EXPECT_TRUE(items[items.size() - 2]->isFlexibleSpace());
        if (search) {
            EXPECT_EQ(items[2], bars.searchButton());
            EXPECT_TRUE(items[3]->isSpace() && !items[3]->isFlexibleSpace());
            EXPECT_DOUBLE_EQ(items[3]->width(), 30);
        }
        EXPECT_TRUE(bars.toolbarHost()->isHidden());
        // The search button is dereferenced in the pass without the search too, so it must exist
        // even when the toolbar does not hold it.
        EXPECT_FALSE(bars.exportButton()->isEnabled() || bars.addToButton()->isEnabled() ||
                     bars.deleteButton()->isEnabled() || bars.searchButton()->isEnabled());
        bars.setButtonStates({true, false, true, false});
        EXPECT_TRUE(bars.exportButton()->isEnabled() && bars.deleteButton()->isEnabled());
        EXPECT_FALSE(bars.addToButton()->isEnabled() || bars.searchButton()->isEnabled());
    }
}

TEST_F(GridSelectionModeBars, TitleCountsAndTheLeftItemChangesOnlyWithItsTitle) {
    GridSelectionMode& bars = make();
    const QVector<PHAsset> photos = {makeAsset("a"), makeAsset("b"), makeAsset("c")};
    GridSelection selection;
    const std::optional<QString> album = QStringLiteral("Trip");

    bars.updateTitle(selection, photos.size(), album);
    EXPECT_EQ(screen.title(), QStringLiteral("Trip"));
    EXPECT_TRUE(screen.navigationItem().leftBarButtonItems().empty());

    bars.setSelecting(true);
    bars.updateTitle(selection, photos.size(), album);
    EXPECT_EQ(screen.title(), QStringLiteral("Select Items"));
    EXPECT_EQ(leftTitle(), QStringLiteral("Select All"));
    // Kept to compare identity: with one of three photos selected the title is still Select All,
    // so the same item must stay in place.
    UIBarButtonItem* first = bars.leftButton();
    selection.toggle(photos[0], 0);
    bars.updateTitle(selection, photos.size(), album);
    EXPECT_EQ(screen.title(), QStringLiteral("1 Photo Selected"));
    EXPECT_EQ(bars.leftButton(), first);
    first->trigger();
    EXPECT_EQ(selectAlls, 1);

    selection.selectAll(photos);
    bars.updateTitle(selection, photos.size(), album);
    EXPECT_EQ(screen.title(), QStringLiteral("3 Photos Selected"));
    EXPECT_EQ(leftTitle(), QStringLiteral("Deselect All"));
    // Three of three selected changes the title, which calls for a new item. Triggering it must
    // reach the deselect action, not the select one.
    EXPECT_NE(bars.leftButton(), first);
    bars.leftButton()->trigger();
    EXPECT_EQ(deselectAlls, 1);

    // Nothing to select counts as all selected.
    selection.clear();
    bars.updateTitle(selection, 0, album);
    EXPECT_EQ(leftTitle(), QStringLiteral("Deselect All"));

    bars.setSelecting(false);
    // Leaving the mode without an album name must clear the title as well, so the earlier count
    // does not linger.
    bars.updateTitle(selection, photos.size(), std::nullopt);
    EXPECT_EQ(screen.title(), QString());
    EXPECT_TRUE(screen.navigationItem().leftBarButtonItems().empty());
    EXPECT_EQ(bars.leftButton(), nullptr);
}

TEST_F(GridSelectionModeBars, ToolbarFadesWithTheModeAndMakesRoomInTheInsets) {
    GridSelectionMode& bars = make();
    UICollectionView collection(QRectF(0, 0, 800, 600));
    const QRectF bounds(0, 0, 800, 600);
    bars.updateToolbar(&collection, bounds);
    EXPECT_TRUE(bars.toolbarHost()->isHidden());

    bars.setSelecting(true);
    bars.updateToolbar(&collection, bounds);
    // Read only after the toolbar was updated in selecting mode, then used for the expected frames
    // and inset, so the test fixes an upper limit of 44 but no exact height. At 44 the toolbar
    // would start at y 556 in the 600-point bounds.
    const double height = bars.toolbarHeight();
    EXPECT_GT(height, 0);
    EXPECT_LE(height, 44);
    EXPECT_FALSE(bars.toolbarHost()->isHidden());
    EXPECT_DOUBLE_EQ(bars.toolbarHost()->alpha(), 1);
    EXPECT_EQ(bars.toolbarHost()->frame(), QRectF(0, 600 - height, 800, height));
    EXPECT_EQ(collection.contentInset(), QMarginsF(0, 0, 0, height));
    // New bounds alone move the toolbar to their bottom edge and width, with no mode change; its
    // height stays the same.
    bars.layoutToolbar(QRectF(0, 0, 500, 400));
    EXPECT_EQ(bars.toolbarHost()->frame(), QRectF(0, 400 - height, 500, height));

    // Leaving: the insets go at once, the toolbar once it has faded.
    bars.setSelecting(false);
    bars.updateToolbar(&collection, bounds);
    // Checked before any waiting, so an inset that only went away with the end of the fade would
    // fail here.
    EXPECT_EQ(collection.contentInset(), QMarginsF());
    EXPECT_TRUE(waitUntil([&] { return bars.toolbarHost()->isHidden(); }));
    // The alpha is back at 1 once the toolbar is hidden, so hiding does not leave it transparent.
    EXPECT_DOUBLE_EQ(bars.toolbarHost()->alpha(), 1);

    // Coming back while it fades out keeps it shown.
    bars.setSelecting(true);
    // The three updates follow each other without a wait, so the fade-out begun by the second is
    // still pending when the third shows the toolbar again.
    bars.updateToolbar(&collection, bounds);
    bars.setSelecting(false);
    bars.updateToolbar(&collection, bounds);
    bars.setSelecting(true);
    bars.updateToolbar(&collection, bounds);
    // A fade started after the fade-out ends after it.
    UIView other;
    bool later = false;
    // This unrelated fade serves as a clock. Checking right away would pass even if the completion
    // of the abandoned fade-out hid the toolbar a moment later. Both captured locals must outlive
    // the animation, hence the wait below.
    UIView::animate(
        0.3, [&other] { other.setAlpha(0); }, [&later](bool) { later = true; });
    ASSERT_TRUE(waitUntil([&] { return later; }));
    EXPECT_FALSE(bars.toolbarHost()->isHidden());
    EXPECT_TRUE(bars.isToolbarVisible());
}

}  // namespace
}  // namespace vorla
