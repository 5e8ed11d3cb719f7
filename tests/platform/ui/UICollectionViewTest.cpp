// The collection view and its flow layout: lines at the grid's widths and
// scale, lines of mixed sizes, the cells kept over a whole scroll of 100,000
// items, reloading at the end with fewer items, scrolling to items, reuse,
// and bad input.
#include "platform/ui/UICollectionView.h"

#include "ListTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace vorla {
namespace {

// A cell that counts its reuses and shows which item it was configured for.
class CountingCell : public UICollectionViewCell {
  public:
    // Forgets the item, so a reused cell that is shown without being configured again fails the
    // tests that compare its item with its path.
    void prepareForReuse() override {
        ++reuses;
        item = -1;
        UICollectionViewCell::prepareForReuse();
    }
    int reuses = 0;
    qint64 item = -1;
};

// Data source and flow delegate in one. Each answer is read from the fields at the time of the
// call, so a test changes a field and then loads or reloads.
class Items : public UICollectionViewDelegateFlowLayout, public UICollectionViewDataSource {
  public:
    qint64 numberOfSections(UICollectionView&) override { return sections; }
    qint64 numberOfItemsInSection(UICollectionView&, qint64) override { return count; }
    UICollectionViewCell* cellForItemAt(UICollectionView& view, const IndexPath& path) override {
        ++configured;
        auto* cell = view.dequeueReusableCell(identifier, path);
        // A cell under an unregistered identifier need not be a CountingCell; the checked cast
        // lets such a cell through without an item.
        if (auto* counting = dynamic_cast<CountingCell*>(cell))
            counting->item = path.item();
        return cell;
    }
    QSizeF sizeForItemAt(UICollectionView&, UICollectionViewFlowLayout&,
                         const IndexPath& path) override {
        return size ? size(path) : QSizeF(100, 100);
    }
    double minimumLineSpacingForSectionAt(UICollectionView&, UICollectionViewFlowLayout&,
                                          qint64) override {
        return spacing;
    }
    double minimumInteritemSpacingForSectionAt(UICollectionView&, UICollectionViewFlowLayout&,
                                               qint64) override {
        return spacing;
    }
    void didSelectItemAt(UICollectionView&, const IndexPath& path) override {
        selected.push_back(path);
    }

    qint64 sections = 1;
    qint64 count = 0;
    // Used both between lines and between the items of a line.
    double spacing = 1;
    QString identifier = QStringLiteral("ImageCell");
    // Left empty, each item is 100 x 100.
    std::function<QSizeF(const IndexPath&)> size;
    int configured = 0;
    std::vector<IndexPath> selected;
};

class Grid : public ::testing::Test {
  protected:
    void SetUp() override {
        view.registerClass<CountingCell>(QStringLiteral("ImageCell"));
        view.setDelegate(&items);
    }
    // Some tests load several times with the same frame, and count on setting the data source
    // again to read the new count and sizes. The layout at the end is what brings the cells into
    // being.
    void load(qint64 count, double width = 1024, double height = 768) {
        items.count = count;
        view.setFrame(QRectF(0, 0, width, height));
        view.setDataSource(&items);
        view.layoutIfNeeded();
    }
    // An item without a frame gives an empty rectangle, so a comparison fails instead of an empty
    // optional being read.
    QRectF frame(qint64 item) {
        return view.collectionViewLayout().frameForItem({0, item}).value_or(QRectF());
    }
    double y() const { return view.contentOffset().y(); }

    // Declared before the view, so that the view is destroyed first and does not outlive its
    // delegate and data source.
    Items items;
    UICollectionView view;
};

TEST_F(Grid, LinesStartAtTheInsetWithExactlyTheMinimumSpacing) {
    // The grid's cell widths at scale 2: 10 and 13 columns.
    struct Case {
        double width;
        double cell;
        qint64 perLine;
    };
    // The first case fits to the point: 10 * 101.5 + 9 * 1 = 1024. The second leaves half a point
    // over (13 * 97.5 + 12 = 1279.5), the third three points (7 * 145 + 6 = 1021); none of this
    // may be spread between the cells.
    for (Case c : {Case{1024, 101.5, 10}, Case{1280, 97.5, 13}, Case{1024, 145, 7}}) {
        SCOPED_TRACE(c.width);
        items.size = [&](const IndexPath&) { return QSizeF(c.cell, c.cell); };
        load(100, c.width);
        EXPECT_EQ(frame(0), QRectF(0, 0, c.cell, c.cell));
        EXPECT_EQ(frame(c.perLine - 1).left(), double(c.perLine - 1) * (c.cell + 1));
        EXPECT_LE(frame(c.perLine - 1).right(), c.width);
        EXPECT_EQ(frame(c.perLine), QRectF(0, c.cell + 1, c.cell, c.cell));
        // Division rounded up: 100 items at 13 to a line make (100 + 12) / 13 = 8 lines, the last
        // one not full.
        qint64 lines = (100 + c.perLine - 1) / c.perLine;
        EXPECT_EQ(view.collectionViewLayout().numberOfLines(0), lines);
        // Spacing lies between the lines and not after the last one, hence the 1 taken off: 10
        // lines of 101.5 cells are 10 * 102.5 - 1 = 1024 high.
        EXPECT_EQ(view.contentSize(), QSizeF(c.width, double(lines) * (c.cell + 1) - 1));
    }
}

TEST_F(Grid, MixedSizesMakeLinesOfTheirOwn) {
    view.collectionViewLayout().setSectionInset(QMarginsF(10, 20, 10, 5));
    // Widths 300, 200, 300, ... in a 720 wide view with an inset of 10 each
    // side: 300 + 1 + 200 fits, + 1 + 300 does not (700 available).
    items.size = [](const IndexPath& p) {
        return p.item() % 2 == 0 ? QSizeF(300, 50) : QSizeF(200, 30);
    };
    items.sections = 2;
    // The delegate's insets are the layout's: the flow delegate's default.
    load(5, 720);
    // The five items fall into lines of 0 and 1, 2 and 3, and 4 alone.
    auto& layout = view.collectionViewLayout();
    EXPECT_EQ(layout.numberOfLines(0), 3);
    EXPECT_EQ(frame(0), QRectF(10, 20, 300, 50));
    // Left is 10 + 300 + 1; the line is 50 high, so the 30 high item sits (50 - 30) / 2 = 10 below
    // the line's top at 20.
    EXPECT_EQ(frame(1), QRectF(311, 30, 200, 30));  // centred in its line
    EXPECT_EQ(frame(2), QRectF(10, 71, 300, 50));
    EXPECT_EQ(frame(4), QRectF(10, 122, 300, 50));
    // The second section starts below the first one's bottom inset.
    auto second = layout.frameForItem({1, 0});
    ASSERT_TRUE(second);
    // The last line's top and height, then the bottom inset of the first section and the top inset
    // of the second: 197.
    EXPECT_EQ(second->top(), 122 + 50 + 5 + 20);
    // Item 1 covers 311 to 511 across and 30 to 60 down, so x = 400 hits it and x = 600 lies past
    // it.
    EXPECT_EQ(view.indexPathForItemAt(QPointF(400, 45)), (IndexPath{0, 1}));
    EXPECT_FALSE(view.indexPathForItemAt(QPointF(600, 45)));  // beside the line's end
}

TEST_F(Grid, OnlyTheVisibleLinesAndOneEachSideHaveCellsOverAWholeScroll) {
    // 100 x 100 cells with spacing 1: 10 to a line of 101 points; 768 points
    // show 8 or 9 lines.
    load(100000);
    std::size_t most = 0;
    double end = view.maximumContentOffset().y();
    // A step is longer than the view is high, so no line visible at one offset is visible at the
    // next and cells must change items each time. As 997 is 9 * 101 + 88, the view's top also cuts
    // the lines at changing places.
    for (double offset = 0; offset <= end; offset += 997) {
        view.setContentOffset(QPointF(0, offset));
        view.layoutIfNeeded();
        most = std::max(most, view.numberOfLiveCells());
        ASSERT_LE(view.numberOfLiveCells(), std::size_t(10 * (9 + 2))) << offset;
        for (UICollectionViewCell* cell : view.visibleCells()) {
            auto path = view.indexPathForCell(cell);
            ASSERT_TRUE(path);
            ASSERT_EQ(static_cast<CountingCell*>(cell)->item, path->item());
        }
    }
    // Steps of 997 need not land on the end, so the last offset is set by itself before the last
    // item is looked for.
    view.setContentOffset(QPointF(0, end));
    view.layoutIfNeeded();
    EXPECT_TRUE(view.cellForItem({0, 99999}));
    EXPECT_FALSE(view.cellForItem({0, 0}));
    // Cells were reused, not made for each item.
    EXPECT_LE(view.numberOfCellsMade(), 2 * most);
    EXPECT_EQ(view.indexPathsForVisibleItems().back(), (IndexPath{0, 99999}));
}

TEST_F(Grid, ReloadAtTheEndWithFewerItemsPullsTheOffsetBackAndConfiguresAfresh) {
    load(100000);
    view.scrollToItem({0, 99999}, UICollectionViewScrollPosition::bottom, false);
    view.layoutIfNeeded();
    items.count = 50;  // 5 lines of 101: less than the view
    view.reloadData();
    // Checked before the layout on purpose: the reload itself has to pull the offset back, as 5
    // lines are only 5 * 101 - 1 = 504 high in a view of 768.
    EXPECT_EQ(y(), 0);
    view.layoutIfNeeded();
    EXPECT_EQ(view.numberOfLiveCells(), 50u);
    for (UICollectionViewCell* cell : view.visibleCells()) {
        auto* counting = static_cast<CountingCell*>(cell);
        EXPECT_EQ(counting->item, view.indexPathForCell(cell)->item());
        // The full view before the reload had more than 50 cells, enough for all the items left,
        // so no cell needs to be new.
        EXPECT_GE(counting->reuses, 1);  // every one came from the pool
    }
    items.count = 0;
    view.reloadData();
    view.layoutIfNeeded();
    EXPECT_EQ(view.numberOfLiveCells(), 0u);
    EXPECT_EQ(view.contentSize().height(), 0);
}

TEST_F(Grid, ScrollToItemPlacesItUnderTheInsets) {
    view.setContentInset(QMarginsF(0, 64, 0, 44));
    load(100000);
    const double line = 101;
    const double last = view.maximumContentOffset().y();
    struct Case {
        qint64 item;
        UICollectionViewScrollPosition position;
        double offset;
    };
    const Case cases[] = {
        {0, UICollectionViewScrollPosition::top, -64},
        {0, UICollectionViewScrollPosition::bottom, -64},  // clamped
        {50005, UICollectionViewScrollPosition::top, 5000 * line - 64},
        {50005, UICollectionViewScrollPosition::centeredVertically,
         5000 * line + 50 - (768 + 64 - 44) / 2.0},
        {50005, UICollectionViewScrollPosition::bottom, 5000 * line + 100 - 768 + 44},
        {99999, UICollectionViewScrollPosition::top, last},  // clamped
        {99999, UICollectionViewScrollPosition::bottom, last},
    };
    for (const Case& c : cases) {
        view.scrollToItem({0, c.item}, c.position, false);
        // The offset is right as soon as the call returns; the cell is asked for only after the
        // layout.
        EXPECT_DOUBLE_EQ(y(), c.offset) << c.item << " " << int(c.position);
        view.layoutIfNeeded();
        EXPECT_TRUE(view.cellForItem({0, c.item}));
    }
    // Outside the data: nothing.
    view.scrollToItem({0, 100000}, UICollectionViewScrollPosition::top, false);
    view.scrollToItem({3, 0}, UICollectionViewScrollPosition::top, false);
    view.scrollToItem({0, -1}, UICollectionViewScrollPosition::top, false);
    // The last case of the loop left the view at its end, so an offset still there shows that the
    // three calls moved nothing.
    EXPECT_DOUBLE_EQ(y(), last);
    EXPECT_FALSE(view.cellForItem({0, 100000}));
}

TEST_F(Grid, AnimatedScrollToItemGlidesThere) {
    test::SteppingDriver driver;
    load(1000);
    view.scrollToItem({0, 500}, UICollectionViewScrollPosition::top, true);
    EXPECT_EQ(y(), 0);
    for (int i = 0; i < 40; ++i) {
        test::turn();
        driver.advanceBy(16);
    }
    EXPECT_EQ(y(), 50 * 101);
}

TEST_F(Grid, BadInputCountsAsNothing) {
    struct Case {
        qint64 count;
        QSizeF size;
        qint64 lines;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A negative count is no items. A NaN or negative size takes no room, so all the items stay on
    // one line, where 20 of the usual width would need two. An item wider than the view still gets
    // a line, but shares it with no other.
    for (Case c : {Case{-5, {100, 100}, 0}, Case{20, {nan, 100}, 1}, Case{3, {-10, -10}, 1},
                   Case{3, {5000, 10}, 3}}) {
        items.size = [&](const IndexPath&) { return c.size; };
        load(c.count);
        EXPECT_EQ(view.collectionViewLayout().numberOfLines(0), c.lines);
        EXPECT_TRUE(std::isfinite(view.contentSize().height()));
    }
    // An identifier nobody registered gives an empty cell.
    items.identifier = QStringLiteral("Unknown");
    // The size function set last refers to the loop's own case, which is gone by now; it has to be
    // cleared before the next load.
    items.size = {};
    load(3);
    ASSERT_EQ(view.visibleCells().size(), 3u);
    EXPECT_EQ(view.visibleCells().front()->reuseIdentifier(), QStringLiteral("Unknown"));
}

class GridClicks : public test::ShownViewport {};

TEST_F(GridClicks, AClickSelectsADragDoesNot) {
    Items items;
    items.count = 100;
    auto* view = new UICollectionView(QRectF(0, 0, 400, 400));
    view->setDelegate(&items);
    view->registerClass<CountingCell>(QStringLiteral("ImageCell"));
    view->setDataSource(&items);
    root()->addSubview(view);
    view->layoutIfNeeded();
    click({150, 50});  // the second item of the first line (3 to a line)
    ASSERT_EQ(items.selected.size(), 1u);
    EXPECT_EQ(items.selected.front(), (IndexPath{0, 1}));
    // A press inside a cell that moves 50 up before its release scrolls by those 50 and must leave
    // the selection as the click made it.
    press({150, 250});
    move({150, 200});
    release({150, 200});
    EXPECT_EQ(items.selected.size(), 1u);
    EXPECT_EQ(view->contentOffset().y(), 50);
    // The root belongs to the fixture and would keep the view beyond this test's local items.
    delete view;  // before its data source
}

}  // namespace
}  // namespace vorla
