// The table view: sections that take no room, pinned headers, selection and
// the prototype's segue, delete controls, the call orders of a swipe, the
// context menu and Escape, rows after a deletion, scrolling to a header, and
// static sections that the controller answers over.
#include "platform/photos/PHTypes.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewController.h"

#include "ListTestSupport.h"

#include <QContextMenuEvent>
#include <QMenu>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vorla {
namespace {

using Calls = std::vector<std::string>;

// Paths are logged as "section/row", so {0, 2} becomes "0/2". The expected call lists and the cell
// texts both rely on this form.
std::string name(const IndexPath& p) {
    return std::to_string(p.section) + "/" + std::to_string(p.row);
}

// A data source and delegate over row counts per section, writing down the
// editing calls; a commit removes the row and deletes it from the table.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
  public:
    qint64 numberOfSections(UITableView&) override { return qint64(counts.size()); }
    // The index is not checked, so the table may ask only about sections below numberOfSections().
    qint64 numberOfRowsInSection(UITableView&, qint64 s) override { return counts[std::size_t(s)]; }
    UITableViewCell* cellForRowAt(UITableView& table, const IndexPath& path) override {
        UITableViewCell* cell = table.dequeueReusableCell(QStringLiteral("Cell"), path);
        // The text records the path the cell was configured for. A cell that is moved without
        // passing through here keeps its old text, which lets a test tell a move from a reload.
        cell->textLabel()->setText(QString::fromStdString(name(path)));
        return cell;
    }
    QString titleForHeaderInSection(UITableView&, qint64 s) override {
        return s < qint64(titles.size()) ? titles[std::size_t(s)] : QString();
    }
    // -1 leaves the height to the table. With `headers` empty, the tests expect a titled header of
    // 28 points in the plain style.
    double heightForHeaderInSection(UITableView&, qint64 s) override {
        return s < qint64(headers.size()) ? headers[std::size_t(s)] : -1;
    }
    // DBL_MIN is positive, so it is an explicit answer and not the -1 that asks for a default, yet
    // it adds nothing to a sum: 30 + 20 * 44 stays 910.
    double heightForFooterInSection(UITableView&, qint64) override { return footer; }
    // An empty function means no height was given; the tests then expect rows of 44 points.
    double heightForRowAt(UITableView&, const IndexPath& path) override {
        return rowHeight ? rowHeight(path) : -1;
    }
    // Even rows may be edited and odd ones may not, so 0/2 and 0/4 accept a swipe or the menu
    // while 0/3 refuses.
    bool canEditRowAt(UITableView&, const IndexPath& path) override { return path.row % 2 == 0; }
    void commit(UITableView& table, UITableViewCellEditingStyle style,
                const IndexPath& path) override {
        // The style is logged as its number, so a delete reads "commit1 0/2".
        calls.push_back("commit" + std::to_string(int(style)) + " " + name(path));
        if (removeOnCommit) {
            // The count has to drop before deleteRows, because the table compares its rows with
            // the data source and reloads everything when the two disagree.
            --counts[std::size_t(path.section)];
            table.deleteRows({path}, UITableViewRowAnimation::fade);
        }
    }
    void willBeginEditingRowAt(UITableView&, const IndexPath& path) override {
        calls.push_back("will " + name(path));
    }
    // The path is optional; "-" stands in the log for an end of editing without a row.
    void didEndEditingRowAt(UITableView&, const std::optional<IndexPath>& path) override {
        calls.push_back("didEnd " + (path ? name(*path) : std::string("-")));
    }
    void didSelectRowAt(UITableView&, const IndexPath& path) override {
        calls.push_back("select " + name(path));
    }

    std::vector<qint64> counts{20, 20, 20};
    std::vector<QString> titles{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    std::vector<double> headers;
    double footer = DBL_MIN;
    std::function<double(const IndexPath&)> rowHeight;
    // Off by default, so a commit is logged but the row stays and one test can delete the same row
    // several times over.
    bool removeOnCommit = false;
    Calls calls;
};

// Puts one 400 by 400 table into the shown viewport, with `rows` as both its data source and its
// delegate. The helpers turn index paths into viewport points and send pointer events there, so
// the tests go through the table's real input handling.
class Table : public test::ShownViewport {
  protected:
    void SetUp() override {
        ShownViewport::SetUp();
        make(UITableViewStyle::plain);
    }
    void TearDown() override {
        delete table;  // before its data source
        ShownViewport::TearDown();
    }
    // Can be called again within a test to start over in another style; on the first call `table`
    // is null and the delete does nothing. The cell class is registered before the data source is
    // set, since cellForRowAt dequeues by that identifier.
    void make(UITableViewStyle style) {
        delete table;
        table = new UITableView(QRectF(0, 0, 400, 400), style);
        table->registerClass<UITableViewCell>(QStringLiteral("Cell"));
        table->setDelegate(&rows);
        table->setDataSource(&rows);
        root()->addSubview(table);
        // Laying out at once gives the visible rows their cells, so tests can call cellForRow
        // straight away. With 28-point headers, rows 0/0 to 0/8 are in sight: row 8 starts at 28 +
        // 8 * 44 = 380.
        table->layoutIfNeeded();
    }
    double y() const { return table->contentOffset().y(); }
    // The centre of a row in the viewport.
    QPointF at(const IndexPath& path, double x = 200) {
        // Pending changes are laid out first, so that the point matches where the row is now,
        // after a reload or a scroll.
        table->layoutIfNeeded();
        QRectF rect = table->rectForRow(path);
        return table->convertPointToView(QPointF(x, rect.center().y()), nullptr);
    }
    // Drags left by `by` points in five steps with a little time between them, then waits for what
    // the release sets going. Starting at x = 300 keeps a swipe of 150 inside the table, ending at
    // x = 150.
    void swipe(const IndexPath& path, double by) {
        QPointF from = at(path, 300);
        press(from);
        for (int i = 1; i <= 5; ++i) {
            tick(0.01);
            // `by` is a double, so the steps are not cut to whole numbers: for 30 they are 6, 12,
            // 18, 24 and 30. The last move already lies on the release point.
            move(from - QPointF(by * i / 5, 0));
        }
        release(from - QPointF(by, 0));
        run(300);
    }

    Rows rows;
    UITableView* table = nullptr;
};

TEST_F(Table, TinyAndBadHeightsTakeNoRoom) {
    // Section 0 has a header and rows, section 1 has neither a real header nor rows, and section 2
    // has one row of bad height and one normal row. From the top: 71 + 3 * 44 = 203 for section 0,
    // nothing for section 1, a header from 203 to 233, then row 2/1 from 233 to 277.
    rows.counts = {3, 0, 2};
    rows.titles = {QString(), QString(), QStringLiteral("My Albums")};
    rows.headers = {71, DBL_MIN, 30};
    rows.rowHeight = [](const IndexPath& p) {
        return p.section == 2 && p.row == 0 ? std::numeric_limits<double>::quiet_NaN() : -1;
    };
    // The table already read the old counts and heights when the fixture made it, so it has to ask
    // again.
    table->reloadData();
    EXPECT_EQ(table->rectForHeaderInSection(0).height(), 71);
    EXPECT_EQ(table->rectForSection(0), QRectF(0, 0, 400, 71 + 3 * 44));
    // The comparison is exact: a DBL_MIN left over from the header or the footer would fail here.
    EXPECT_EQ(table->rectForSection(1).height(), 0);
    EXPECT_EQ(table->rectForHeaderInSection(2), QRectF(0, 71 + 3 * 44, 400, 30));
    EXPECT_EQ(table->rectForRow({2, 0}).height(), 0);  // NaN
    // The NaN row must not leak into the running sum, or the top of each later row and the content
    // height would be NaN too.
    EXPECT_EQ(table->rectForRow({2, 1}).top(), 71 + 3 * 44 + 30);
    EXPECT_EQ(table->contentSize().height(), 71 + 3 * 44 + 30 + 44);
    table->layoutIfNeeded();
    EXPECT_FALSE(table->cellForRow({2, 0}));  // a row without height has no cell
    EXPECT_TRUE(table->cellForRow({2, 1}));
    ASSERT_TRUE(table->headerViewForSection(2));
    // A header of DBL_MIN height gets no view, just as a row without height gets no cell.
    EXPECT_FALSE(table->headerViewForSection(1));
}

TEST_F(Table, PlainHeadersStayPinnedUntilTheirSectionPushesThem) {
    rows.headers = {30, 30, 30};
    // Each section: 30 + 20 * 44 = 910 points.
    struct Case {
        UITableViewStyle style;
        double offset;
        qint64 section;
        double top;
    };
    // Frames are in content coordinates, so a pinned header has its top at the offset. At offset
    // 900 section 0 ends at 910, which holds its header at 880 with 10 points still in sight,
    // while section 1's header sits at its own place, 910. The grouped case scrolls by just 10, so
    // that part of the header is still visible.
    const Case cases[] = {
        {UITableViewStyle::plain, 0, 0, 0},
        {UITableViewStyle::plain, 100, 0, 100},       // pinned
        {UITableViewStyle::plain, 900, 0, 910 - 30},  // pushed up by section 1
        {UITableViewStyle::plain, 900, 1, 910},
        {UITableViewStyle::plain, 1000, 1, 1000},
        {UITableViewStyle::grouped, 10, 0, 0},  // scrolls with its rows
    };
    for (const Case& c : cases) {
        // A new table for each case, so no header position carries over from the case before.
        make(c.style);
        table->setContentOffset(QPointF(0, c.offset));
        table->layoutIfNeeded();
        UIView* header = table->headerViewForSection(c.section);
        ASSERT_TRUE(header) << c.offset;
        EXPECT_EQ(header->frame().top(), c.top) << c.offset << " " << c.section;
        auto* view = dynamic_cast<UITableViewHeaderFooterView*>(header);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->textLabel()->text(), rows.titles[std::size_t(c.section)]);
    }
    // Only the visible rows have cells.
    EXPECT_LE(table->numberOfLiveCells(), std::size_t(400 / 44 + 2));
}

// A screen with a table whose prototype carries the segue "showDetail".
class ListScreen : public UITableViewController {
  public:
    // Logs the request and refuses it by returning false, so the test sees that the segue was
    // asked for without another screen being shown.
    bool shouldPerformSegue(const QString& identifier, QObject* sender) override {
        calls->push_back("segue " + identifier.toStdString());
        sender_ = sender;
        return false;
    }
    // Points at the delegate's own log, so the order between the segue and the selection shows in
    // one list. It must be set before the first click, as it is used without a check.
    Calls* calls = nullptr;
    QObject* sender_ = nullptr;
};

TEST_F(Table, AClickSelectsTheRowAndPerformsItsPrototypesSegue) {
    UIStoryboard::storyboard(QStringLiteral("Main"))
        .registerSegue<ListScreen>(QStringLiteral("showDetail"), UIStoryboardSegueKind::show,
                                   [] { return new UIViewController; });
    ListScreen screen;
    screen.calls = &rows.calls;
    UITableView* list = screen.tableView();
    // The second argument ties the segue to the prototype, so cells dequeued as "Cell" carry it
    // without the data source setting it.
    list->registerClass<UITableViewCell>(QStringLiteral("Cell"), QStringLiteral("showDetail"));
    list->setDelegate(&rows);
    list->setDataSource(&rows);
    QWidget* page = screen.pageWidget();
    page->resize(400, 400);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    // QTest sends events to the very widget it is given, so this has to be the inner widget that
    // takes the table's input and not the page around it.
    QWidget* area = screen.viewport()->viewport();
    auto point = [&](qint64 row) {
        list->layoutIfNeeded();
        return list
            ->convertPointToView(QPointF(200, list->rectForRow({0, row}).center().y()), nullptr)
            .toPoint();
    };
    QTest::mouseClick(area, Qt::LeftButton, {}, point(2));
    ASSERT_TRUE(list->indexPathForSelectedRow());
    EXPECT_EQ(*list->indexPathForSelectedRow(), (IndexPath{0, 2}));
    // The segue is asked for before the delegate hears of the selection, and refusing it does not
    // stop the selection.
    EXPECT_EQ(rows.calls, (Calls{"segue showDetail", "select 0/2"}));
    EXPECT_EQ(screen.sender_, list->cellForRow({0, 2}));
    EXPECT_TRUE(list->cellForRow({0, 2})->isSelected());
    list->deselectRow({0, 2}, true);
    EXPECT_FALSE(list->indexPathForSelectedRow());
    EXPECT_FALSE(list->cellForRow({0, 2})->isSelected());
    // A drag is no click.
    rows.calls.clear();
    // Row 4 has its centre at 28 + 4 * 44 + 22 = 226. Moving up by 60 ends at 166, which is on row
    // 3, so neither row may be selected or send a segue.
    QPoint from = point(4);
    QTest::mousePress(area, Qt::LeftButton, {}, from);
    QTest::mouseMove(area, from - QPoint(0, 60));
    QTest::mouseRelease(area, Qt::LeftButton, {}, from - QPoint(0, 60));
    EXPECT_TRUE(rows.calls.empty());
    // The segue was registered on a storyboard found by name, outside this fixture, so it is
    // removed before another test looks up "Main".
    UIStoryboard::storyboard(QStringLiteral("Main")).clear();
}

TEST_F(Table, EditingShowsDeleteControlsOnTheRowsThatMayBeEdited) {
    table->setEditing(true, false);
    EXPECT_TRUE(table->isEditing());
    for (UITableViewCell* cell : table->visibleCells()) {
        IndexPath path = *table->indexPathForCell(cell);
        EXPECT_EQ(cell->isEditing(), path.row % 2 == 0) << name(path);
        EXPECT_EQ(cell->deleteControl()->isHidden(), path.row % 2 != 0);
    }
    UITableViewCell* first = table->cellForRow({0, 0});
    // Deleting in editing mode takes two clicks: the delete control opens the confirmation, and
    // the Delete button then commits. The wait between them lets the button reach its place, since
    // the next click is aimed at where it is.
    click(first->deleteControl()->convertPointToView(first->deleteControl()->bounds().center(),
                                                     nullptr));
    run(300);
    EXPECT_TRUE(first->showsDeleteConfirmation());
    UIButton* button = first->deleteConfirmationButton();
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(button->currentTitle(), QStringLiteral("Delete"));
    click(button->convertPointToView(button->bounds().center(), nullptr));
    // No "will" or "didEnd" here: those calls frame the editing of a single row by swipe or menu,
    // not a table that is in editing mode as a whole.
    EXPECT_EQ(rows.calls, (Calls{"commit1 0/0"}));
    // A click in editing mode selects nothing.
    click(at({0, 3}));
    EXPECT_FALSE(table->indexPathForSelectedRow());
    table->setEditing(false, false);
    EXPECT_FALSE(table->cellForRow({0, 0})->isEditing());
}

// Scrolling the selected row away hands its cell to rows that are not
// selected, and scrolling back gives the selected row a cell that showed
// other rows: each shows the selection of the row it shows now.
TEST_F(Table, AScrollThatReusesCellsShowsEachRowsOwnSelection) {
    const IndexPath selected{0, 3};
    table->selectRow(selected, false, UITableViewScrollPosition::none);
    UITableViewCell* firstCell = table->cellForRow(selected);
    ASSERT_NE(firstCell, nullptr);
    ASSERT_TRUE(firstCell->isSelected());

    // Collects the rows each cell has shown, to prove at the end that cells really were reused.
    // Without that, the selection checks could pass on fresh cells alone.
    std::map<UITableViewCell*, std::set<IndexPath>> rowsOfCell;
    const auto check = [&] {
        table->layoutIfNeeded();
        for (UITableViewCell* cell : table->visibleCells()) {
            const std::optional<IndexPath> path = table->indexPathForCell(cell);
            // An ASSERT inside a lambda leaves the lambda and not the test, so the scrolling goes
            // on after a failure.
            ASSERT_TRUE(path);
            rowsOfCell[cell].insert(*path);
            EXPECT_EQ(cell->isSelected(), *path == selected)
                << "row " << name(*path) << " at offset " << y();
        }
    };
    // Down to the end and back up, a little less than a row at a time.
    const double end = table->maximumContentOffset().y();
    // The content is 3 * (28 + 20 * 44) = 2724 points high, so `end` is 2324. Steps of 30 are
    // shorter than a row of 44, so no row is skipped.
    for (double offset = 0; offset < end; offset += 30) {
        table->setContentOffset(QPointF(0, offset));
        check();
    }
    for (double offset = end; offset > 0; offset -= 30) {
        table->setContentOffset(QPointF(0, offset));
        check();
    }
    // The loop going up stops at 2324 - 77 * 30 = 14, so the top itself needs its own step.
    table->setContentOffset(QPointF(0, 0));
    check();

    EXPECT_GT(rowsOfCell[firstCell].size(), 1u) << "the selected row's cell was never reused";
    UITableViewCell* lastCell = table->cellForRow(selected);
    ASSERT_NE(lastCell, nullptr);
    EXPECT_TRUE(lastCell->isSelected());
    EXPECT_GT(rowsOfCell[lastCell].size(), 1u) << "the selected row came back in a fresh cell";
}

TEST_F(Table, AReusedCellKeepsItsKindAndLosesItsRowsState) {
    UITableViewCell* cell = table->cellForRow({0, 0});
    ASSERT_NE(cell, nullptr);
    cell->setSegueIdentifier(QStringLiteral("Open"));
    cell->setAccessoryType(UITableViewCellAccessoryType::checkmark);
    // Set on the cell and not through the table, so the table has no selected row that would
    // rightly select the cell again after the reload.
    cell->setSelected(true, false);
    cell->setHighlighted(true, false);
    cell->setAlpha(0.3);
    // A swipe of 120 is long enough to leave the Delete button open, which adds the confirmation
    // and the shifted content to what has to be reset.
    swipe({0, 0}, 120);
    ASSERT_TRUE(cell->showsDeleteConfirmation());

    // Every row is made again; this cell comes back from the pool.
    rows.counts = {20, 20, 20};
    table->reloadData();
    table->layoutIfNeeded();
    const std::vector<UITableViewCell*> shown = table->visibleCells();
    // The pointer is looked up among the visible cells before it is used again, and the checks
    // below mean nothing unless this cell is back on screen.
    ASSERT_NE(std::find(shown.begin(), shown.end(), cell), shown.end());
    // The pool may hand the cell to a different row than 0/0, so its text is compared with the row
    // it has now.
    const std::optional<IndexPath> row = table->indexPathForCell(cell);
    ASSERT_TRUE(row);

    struct Field {
        const char* name;
        std::function<bool()> holds;
    };
    // The conditions are lambdas, so they are evaluated in the loop below, where each failure is
    // reported under its own name.
    const std::vector<Field> fields = {
        // Carried over: what the kind of cell is.
        {"reuse identifier", [&] { return cell->reuseIdentifier() == QStringLiteral("Cell"); }},
        {"segue", [&] { return cell->segueIdentifier() == QStringLiteral("Open"); }},
        {"accessory",
         [&] { return cell->accessoryType() == UITableViewCellAccessoryType::checkmark; }},
        // Reset: what belonged to the row it showed.
        {"not selected", [&] { return !cell->isSelected(); }},
        {"not highlighted", [&] { return !cell->isHighlighted(); }},
        {"opaque", [&] { return cell->alpha() == 1.0; }},
        {"no confirmation", [&] { return !cell->showsDeleteConfirmation(); }},
        {"no delete button", [&] { return cell->deleteConfirmationButton()->isHidden(); }},
        {"content back in place", [&] { return cell->contentView()->frame().x() == 0; }},
        {"its new row's text",
         [&] { return cell->textLabel()->text() == QString::fromStdString(name(*row)); }},
    };
    for (const Field& field : fields)
        EXPECT_TRUE(field.holds()) << field.name;
}

TEST_F(Table, SwipeMenuAndEscapeCallInOrder) {
    struct Case {
        const char* what;
        std::function<void()> act;
        Calls calls;
    };
    // Has to be called after the swipe, since the button's place is read at the moment of the
    // call.
    auto deleteButton = [this](const IndexPath& path) {
        UIButton* button = table->cellForRow(path)->deleteConfirmationButton();
        return button->convertPointToView(button->bounds().center(), nullptr);
    };
    // The cases share one table and run in order, so each must leave it closed and unselected for
    // the next. Commits remove nothing here, which is why 0/2 can be swiped again after its
    // Delete.
    const Case cases[] = {
        {"swipe, Delete",
         [&] {
             swipe({0, 2}, 150);
             click(deleteButton({0, 2}));
         },
         {"will 0/2", "commit1 0/2", "didEnd 0/2"}},
        {"swipe, Escape",
         [&] {
             swipe({0, 2}, 150);
             EXPECT_TRUE(key(Qt::Key_Escape));
         },
         {"will 0/2", "didEnd 0/2"}},
        {"swipe, press elsewhere",
         [&] {
             swipe({0, 2}, 150);
             click(at({0, 5}));
         },
         {"will 0/2", "didEnd 0/2"}},  // and no selection
        {"short swipe",
         [&] {
             // 30 points are enough to begin editing but not to keep the button open, so the
             // release ends it again without a commit.
             swipe({0, 2}, 30);
         },
         {"will 0/2", "didEnd 0/2"}},
        {"swipe on a row that may not be edited",
         [&] {
             // The log stays empty: canEditRowAt refuses odd rows before willBeginEditing is sent.
             swipe({0, 3}, 150);
         },
         {}},
        {"context menu, Delete",
         [&] {
             QPoint point = at({0, 4}).toPoint();
             QContextMenuEvent event(QContextMenuEvent::Mouse, point,
                                     surface()->mapToGlobal(point));
             // sendEvent returns with the menu still open, so the test can reach it through
             // rowContextMenu() and trigger its action directly.
             QApplication::sendEvent(surface(), &event);
             ASSERT_TRUE(table->rowContextMenu());
             QAction* action = table->rowContextMenu()->actions().front();
             EXPECT_EQ(action->text(), QStringLiteral("Delete"));
             action->trigger();
             table->rowContextMenu()->close();
         },
         {"will 0/4", "commit1 0/4", "didEnd 0/4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that the comparison covers this case's calls alone and their
        // exact order.
        rows.calls.clear();
        c.act();
        EXPECT_EQ(rows.calls, c.calls);
        EXPECT_FALSE(table->isEditing());
        EXPECT_FALSE(table->cellForRow({0, 2})->showsDeleteConfirmation());
        EXPECT_FALSE(table->indexPathForSelectedRow());
    }
}

TEST_F(Table, RowsBelowADeletionTakeTheirNewIndexPaths) {
    rows.removeOnCommit = true;
    // The cells are held by pointer before the deletion, so that the test can follow the same
    // objects to their new paths.
    UITableViewCell* below = table->cellForRow({0, 5});
    UITableViewCell* gone = table->cellForRow({0, 2});
    // Selecting from code does not reach didSelectRowAt, so no "select" turns up in the expected
    // calls.
    table->selectRow({0, 6}, false, UITableViewScrollPosition::none);
    swipe({0, 2}, 150);
    UIButton* button = gone->deleteConfirmationButton();
    click(button->convertPointToView(button->bounds().center(), nullptr));
    EXPECT_EQ(rows.calls, (Calls{"will 0/2", "commit1 0/2", "didEnd 0/2"}));
    // Paths and selection change at once, before the animation has run: 0/5 becomes 0/4 and the
    // selected 0/6 becomes 0/5. Frames need the wait further down.
    EXPECT_EQ(table->indexPathForCell(below), (IndexPath{0, 4}));
    EXPECT_FALSE(table->indexPathForCell(gone));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 5}));
    run(400);  // the fade and the move
    // Row 4 starts at 28 + 4 * 44 = 204, one row higher than the 248 it had as row 5.
    EXPECT_EQ(below->frame().top(), 28 + 4 * 44);
    EXPECT_TRUE(gone->isHidden());
    EXPECT_EQ(table->rectForSection(0).height(), 28 + 19 * 44);
    // Moved, not configured again.
    EXPECT_EQ(below->textLabel()->text(), QStringLiteral("0/5"));

    // A deletion the data source does not agree with reloads everything.
    table->deleteRows({{0, 0}}, UITableViewRowAnimation::fade);
    EXPECT_EQ(table->numberOfRowsInSection(0), 19);
    EXPECT_EQ(table->cellForRow({0, 0})->textLabel()->text(), QStringLiteral("0/0"));
    // Rows outside the data: nothing.
    table->deleteRows({{0, 99}, {7, 0}}, UITableViewRowAnimation::fade);
    EXPECT_EQ(table->rectForSection(0).height(), 28 + 19 * 44);
}

TEST_F(Table, ScrollToRowAndToAHeader) {
    rows.headers = {30, 30, 30};
    table->reloadData();
    struct Case {
        IndexPath path;
        UITableViewScrollPosition position;
        double offset;
    };
    const double section = 30 + 20 * 44;
    // A row of PHNotFound means the section's header. With sections of 910 points, its centre for
    // section 2 is 1820 + 15 = 1835, and placing that in the middle of 400 gives 1635. A row
    // scrolled to the top lines up with the viewport's edge; the pinned header is not subtracted.
    // For 0/0 at the bottom the sum is 74 - 400 = -326, clamped to 0.
    const Case cases[] = {
        {{2, PHNotFound}, UITableViewScrollPosition::middle, 2 * section + 15 - 200},
        {{2, PHNotFound}, UITableViewScrollPosition::top, 2 * section},
        {{1, 3}, UITableViewScrollPosition::top, section + 30 + 3 * 44},
        {{1, 3}, UITableViewScrollPosition::bottom, section + 30 + 4 * 44 - 400},
        {{0, 0}, UITableViewScrollPosition::bottom, 0},                // clamped
        {{2, 19}, UITableViewScrollPosition::top, 3 * section - 400},  // clamped
    };
    for (const Case& c : cases) {
        table->scrollToRow(c.path, c.position, false);
        EXPECT_EQ(y(), c.offset) << name(c.path) << " " << int(c.position);
    }
    // A section too far, a row too far, and a header of section -1. Each must leave the offset
    // where the last case put it, at 2730 - 400 = 2330.
    for (IndexPath bad : {IndexPath{3, 0}, IndexPath{0, 20}, IndexPath{-1, PHNotFound}})
        table->scrollToRow(bad, UITableViewScrollPosition::top, false);
    EXPECT_EQ(y(), 3 * section - 400);
    // Animated, so the offset is read after the wait: the row's centre is 30 + 440 + 22 = 492,
    // less half the viewport gives 292.
    table->scrollToRow({0, 10}, UITableViewScrollPosition::middle, true);
    run(400);
    EXPECT_EQ(y(), 30 + 10 * 44 + 22 - 200);
}

// A settings-like screen: static sections, of which it shows two, with its
// own header views carrying the table's titles in capitals.
class StaticScreen : public UITableViewController {
  public:
    StaticScreen() : UITableViewController(UITableViewStyle::grouped) {
        // All three sections are added up front; numberOfSections decides how many of them the
        // table gets to see.
        for (const char* title : {"First", "Second", "Expert"}) {
            auto* cell = new UITableViewCell;
            cell->textLabel()->setText(QString::fromLatin1(title) + " row");
            addStaticSection(QString::fromLatin1(title), {cell, new UITableViewCell});
        }
    }
    void viewDidLoad() override {
        tableView()->registerHeaderFooter(QStringLiteral("SectionHeaderView"),
                                          [] { return new UITableViewHeaderFooterView; });
    }
    qint64 numberOfSections(UITableView&) override { return expert ? 3 : 2; }
    // A blank title still counts as a title, so the header keeps its room, while the visible text
    // comes from the header view.
    QString titleForHeaderInSection(UITableView&, qint64) override { return QStringLiteral(" "); }
    UIView* viewForHeaderInSection(UITableView& table, qint64 section) override {
        auto* header = table.dequeueReusableHeaderFooterView(QStringLiteral("SectionHeaderView"));
        // Dequeuing can give null, and then the section simply gets no view from here. The base
        // class is named in the call below to reach the static title; a plain call would end in
        // the override above and give a blank.
        if (header != nullptr)
            header->textLabel()->setText(
                UITableViewController::titleForHeaderInSection(table, section).toUpper());
        return header;
    }
    bool expert = false;
};

TEST_F(Table, StaticSectionsThatTheControllerAnswersOver) {
    StaticScreen screen;
    UITableView* list = screen.tableView();
    list->setFrame(QRectF(0, 0, 400, 400));
    list->layoutIfNeeded();
    EXPECT_EQ(list->numberOfSections(), 2);
    EXPECT_EQ(list->cellForRow({1, 0})->textLabel()->text(), QStringLiteral("Second row"));
    auto* header = dynamic_cast<UITableViewHeaderFooterView*>(list->headerViewForSection(0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->reuseIdentifier(), QStringLiteral("SectionHeaderView"));
    EXPECT_EQ(header->textLabel()->text(), QStringLiteral("FIRST"));
    EXPECT_EQ(list->rectForHeaderInSection(0).height(), 38);  // grouped, with a title
    // The flag alone changes nothing the table has already read; the reload makes it ask for the
    // number of sections again.
    screen.expert = true;
    list->reloadData();
    // Scrolls to the end before laying out, since a cell and a header view can be counted on only
    // for what is in sight.
    list->setContentOffset(list->maximumContentOffset());
    list->layoutIfNeeded();
    EXPECT_EQ(list->numberOfSections(), 3);
    EXPECT_EQ(list->cellForRow({2, 0})->textLabel()->text(), QStringLiteral("Expert row"));
    auto* expertHeader = dynamic_cast<UITableViewHeaderFooterView*>(list->headerViewForSection(2));
    ASSERT_TRUE(expertHeader);
    EXPECT_EQ(expertHeader->textLabel()->text(), QStringLiteral("EXPERT"));
    // Unknown header identifiers give none.
    EXPECT_FALSE(list->dequeueReusableHeaderFooterView(QStringLiteral("Nope")));
}

TEST_F(Table, RowTextsFollowTheInterfaceStyle) {
    UILabel* label = table->cellForRow({0, 0})->textLabel();
    EXPECT_EQ(label->textColor(), QColor(Qt::black));
    // The label was fetched before the switch and there is no reload, so an existing cell has to
    // pick up the new default colour by itself.
    table->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::dark);
    EXPECT_EQ(label->textColor(), QColor(Qt::white));
    label->setTextColor(Qt::red);  // a colour of its own stays
    EXPECT_EQ(label->textColor(), QColor(Qt::red));
}

}  // namespace
}  // namespace vorla
