// The filter screen above a stand-in map screen, in a shown window: opening
// and leaving with and without a change, ticks, the tab bar without people,
// the scope change's tab, the back button, the search and the editing.
#include "FakeMapScreen.h"
#include "FilterRecordsFixture.h"
#include "PhotoLibraryTestSupport.h"
#include "ShownScreenTest.h"
#include "TestSupport.h"
#include "TextCaret.h"
#include "filter/CheckboxView.h"
#include "filter/DetailTableViewCell2.h"
#include "filter/FilterHeaderView.h"
#include "filter/FilterViewController.h"
#include "model/AppDelegate.h"
#include "model/CollectionSelection.h"
#include "model/FilterSettings.h"
#include "model/ImageInfoStorage.h"
#include "model/ScreenEntries.h"
#include "navigation/MapScreenServices.h"
#include "platform/photos/PHAssetCollectionChangeRequest.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/system/NotificationCenter.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIKeyCommand.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UITabBar.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewport.h"
#include "platform/ui/UIWidgetView.h"
#include "sorting/Map.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace vorla {
namespace {

using test::addAlbum;
using test::makeSearch;
using test::makeYear;
using Subtype = PHAssetCollectionSubtype;
using test::FakeMapScreen;

// The grid as the filter hands it a row's record.
class FakeGrid : public UIViewController, public CollectionGridEntry {
  public:
    // Each setter keeps only its own record. A record the filter did not hand on stays null, which
    // lets a test tell whether exactly one arrived.
    void setCollectionInfo(std::shared_ptr<CollectionInfo> record) override {
        collection = std::move(record);
    }
    void setSmartCollectionInfo(std::shared_ptr<SmartCollectionInfo> record) override {
        search = std::move(record);
    }
    void setYearInfo(std::shared_ptr<YearInfo> record) override { year = std::move(record); }

    std::shared_ptr<CollectionInfo> collection;
    std::shared_ptr<SmartCollectionInfo> search;
    std::shared_ptr<YearInfo> year;
};

// SetUp fills the delegate and the settings, open() then builds the screens from them. A test that
// needs another type or other records sets them between the two, or hands later changes to the
// filter itself by its update calls.
class FilterScreenTest : public test::ShownScreenTest {
  protected:
    // The selection and the filter settings are reached through static functions, so they do not
    // belong to one test. Each value the tests rely on is set here, or the order, the type or the
    // row height could come from the test before.
    void SetUp() override {
        startDelegate();
        CollectionSelection::setSelectedCollectionType(CollectionType::years);
        CollectionSelection::setForceSelectionChanged(false);
        FilterSettings::setFilterSortType(FilterSortType::byDateDecreasing);
        FilterSettings::setUsePrefixSort(false);
        FilterSettings::setSelectionIconSizeStep(1);
        YearInfoDictionary years;
        // The years go in unsorted, so a sorted list proves that the filter did the sorting. Year
        // 0 is the one shown as "Unknown Year"; it sorts as the smallest number, last when the
        // dates decrease and first when they increase.
        for (long long year : {2019, 2021, 2020, 0})
            years.insert(year, makeYear(year));
        delegate->yearInfos.set(years);
        FilterRecords albums;
        // This is the identifier of the "Recents" album added next.
        delegate->cameraRollLocalIdentifier.set(QStringLiteral("roll"));
        // The subtypes spread the albums over the table's sections: the smart album goes to
        // section 0, the cloud shared one to section 1 and the two regular ones to section 2.
        addAlbum(albums, {"roll", "Recents", Subtype::smartAlbumUserLibrary});
        addAlbum(albums, {"nature", "Nature", Subtype::albumCloudShared});
        addAlbum(albums, {"trip", "Trip"});
        addAlbum(albums, {"ski", "Ski"});
        delegate->collectionInfos.set(albums.collectionInfos);
        SmartCollectionInfoDictionary searches;
        searches.insert(0, makeSearch(SmartCollectionType::lastSimilaritySearchResult, 0));
        delegate->smartCollectionInfos.set(searches);
        // The store starts with a sorted map so that the tests can see whether a change drops it:
        // after a reported change sortedMap() is null, without one it is still there.
        auto store = std::make_shared<ImageInfoStorage>();
        store->setSortedMap(std::make_shared<Map>());
        delegate->store.set(store);
    }
    // The map from a storyboard, the filter by its segue, as the program
    // makes them, so that the filter's segues and unwinds run.
    void open() {
        UIStoryboard& board = storyboard(QStringLiteral("FilterTest"));
        // The factories registered below capture this fixture. Clearing the board first keeps ones
        // registered by an earlier test, whose fixture is gone, from being called.
        board.clear();
        board.registerViewController(QStringLiteral("Map"),
                                     [this] { return new FakeMapScreen(*delegate); });
        board.registerSegue<FakeMapScreen>(
            QStringLiteral("Filter"), UIStoryboardSegueKind::show,
            [this] { return new FilterViewController(delegate.get()); });
        board.registerUnwindSegue<FilterViewController>(FilterViewController::unwindToMapSegue,
                                                        FakeMapScreen::unwindAction);
        // The three segues, one for each row size, all lead to a FakeGrid. Making it also stores
        // it in grid, which is how a test gets hold of the screen that a segue pushed.
        for (const QString& segue :
             {FilterViewController::showCollectionSegue, FilterViewController::showCollectionSegue3,
              FilterViewController::showCollectionSegue4})
            board.registerSegue<FilterViewController>(segue, UIStoryboardSegueKind::show,
                                                      [this] { return grid = new FakeGrid; });
        map = dynamic_cast<FakeMapScreen*>(board.instantiateViewController(QStringLiteral("Map")));
        ASSERT_NE(map, nullptr);
        ASSERT_NO_FATAL_FAILURE(showWindow(map, QSize(800, 700)));
        map->performSegue(QStringLiteral("Filter"), map);
        // The segue pushes with its animation.
        ASSERT_TRUE(test::waitUntil([&] {
            QCoreApplication::processEvents();
            return navigation->viewControllers().size() == 2 && !navigation->isTransitioning();
        }));
        settle();
        // The filter is taken from the top of the stack, which is right only after the wait above:
        // by then the push has finished and the stack holds the map and the filter. Until here
        // filter is null and settle() merely processes events.
        filter = dynamic_cast<FilterViewController*>(navigation->viewControllers().back());
        ASSERT_NE(filter, nullptr);
        settle();
    }
    // Runs the event loop a few times, since handling one event can post another, and then lays
    // out what is shown. The screen's view comes before the table, because the table's rows depend
    // on the frame that the view's layout gives it.
    void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // filter is null before open() has finished and after back(), so both layouts are skipped
        // then.
        if (filter)
            filter->view()->layoutIfNeeded();
        if (filter && filter->tableView())
            filter->tableView()->layoutIfNeeded();
    }
    // Leaves the filter for the map without animation. The pointer is cleared before settle()
    // runs, because the popped screen may be gone by then and settle() would lay out its view.
    void back() {
        navigation->popViewController(false);
        filter = nullptr;
        settle();
    }
    // Takes the section first, while IndexPath::forRow takes the row first. The result is null
    // when the table has no cell for the row or when the cell is of another class, as with the
    // plain rows of an icon size out of range.
    DetailTableViewCell2* cell(qint64 section, qint64 row) {
        return dynamic_cast<DetailTableViewCell2*>(
            filter->tableView()->cellForRow(IndexPath::forRow(row, section)));
    }
    // Rows for which cell() returns null are left out, so the list can be shorter than the
    // section. A test that compares the whole list therefore also proves that each expected row
    // has a detail cell.
    QStringList rowTitles(qint64 section = 0) {
        QStringList titles;
        for (qint64 row = 0; row < filter->tableView()->numberOfRowsInSection(section); ++row)
            if (DetailTableViewCell2* shown = cell(section, row))
                titles << shown->titleTextField()->text();
        return titles;
    }
    // Sets the field's text and the active state first, then calls the filtering directly, so the
    // result is in place when this returns and does not hang on a signal from the search bar.
    void search(const QString& text) {
        filter->searchController()->searchBar()->setText(text);
        filter->searchController()->setActive(true);
        filter->filterContentForSearchText(text);
        settle();
    }

    // Plain pointers into the navigation stack, which keep nothing alive. filter is set to null
    // once its screen is popped; grid is cleared by a test that has to recognise a newly made one.
    FakeMapScreen* map = nullptr;
    FilterViewController* filter = nullptr;
    FakeGrid* grid = nullptr;
};

// Leaving compares the ticks with the snapshot taken on opening. With nothing toggled the map must
// not hear of a change, and the sorted map in the store must survive, as it would otherwise have
// to be built again.
TEST_F(FilterScreenTest, OpeningAndLeavingWithoutAChangeKeepsTheMap) {
    open();
    EXPECT_EQ(rowTitles(), (QStringList{"2021", "2020", "2019", "Unknown Year"}));
    EXPECT_EQ(cell(0, 0)->subtitleLabel()->text(), QStringLiteral("0 Images"));
    EXPECT_TRUE(cell(0, 0)->yearInfo);
    // No people: two tabs and two scopes.
    EXPECT_EQ(filter->tabBar()->items().size(), 2u);
    EXPECT_EQ(filter->searchController()->searchBar()->scopeButtonTitles().size(), 2);
    EXPECT_EQ(filter->tabBar()->selectedIndex(), 0);
    // Forced: a change without looking, and the stored map stays.
    CollectionSelection::setForceSelectionChanged(true);
    EXPECT_TRUE(filter->selectionHasChanged());
    EXPECT_NE(delegate->store.get()->sortedMap(), nullptr);
    CollectionSelection::setForceSelectionChanged(false);
    // With the mark off the ticks themselves are compared, and they are as they were on opening.
    EXPECT_FALSE(filter->selectionHasChanged());
    back();
    EXPECT_FALSE(map->changed);
    EXPECT_NE(delegate->store.get()->sortedMap(), nullptr);
}

// Row 1 is 2020, as the years are sorted downwards. The toggle reaches the record in the delegate
// and the visible cell at once, while the neighbouring row keeps its tick.
TEST_F(FilterScreenTest, ATickIsReportedOnEveryLeaveAndTheSnapshotRetakenOnlyAtTheMap) {
    open();
    filter->toggleEnabled(IndexPath::forRow(1, 0));  // 2020
    EXPECT_FALSE(delegate->yearInfos.get()[2020]->isEnabled());
    EXPECT_FALSE(cell(0, 1)->isChecked);
    EXPECT_TRUE(cell(0, 0)->isChecked);

    // A grid above the filter: the change is reported, the snapshot stays.
    auto* grid = new UIViewController;
    // This grid is a local that hides the fixture's member of the same name; it is pushed
    // directly, without a segue.
    navigation->pushViewController(grid, false);
    settle();
    EXPECT_TRUE(map->changed);
    // The snapshot still has 2020 ticked although the record is off by now. If it were retaken
    // here, the later leave towards the map would compare equal and lose the change.
    EXPECT_TRUE(filter->tracker().originalEnabledYears().value(2020));
    EXPECT_EQ(delegate->store.get()->sortedMap(), nullptr);

    navigation->popViewController(false);
    settle();
    // Counted only after the return from the grid, so that the difference below covers nothing but
    // the leave towards the map.
    const int reports = map->changeReports;
    back();
    // Leaving towards the map takes the snapshot (which clears the mark) and
    // then reports the change.
    EXPECT_EQ(map->changeReports, reports + 2);
    EXPECT_TRUE(map->changed);
}

// Forty years, ticked and unticked in no pattern a row's neighbour shares,
// scrolled down and up through the table: every cell that comes back from
// the pool shows the tick of the year it shows now, drawn as well as kept.
TEST_F(FilterScreenTest, AScrollThatReusesRowsShowsEachRowsOwnTick) {
    // Every third year is unticked: 1992 divides by 3, 1991 and 1993 do not. A cell that keeps the
    // tick of its previous year is thus likely to show the wrong one after a move of one or two
    // rows.
    const auto ticked = [](long long year) { return year % 3 != 0; };
    YearInfoDictionary years;
    for (long long year = 1990; year < 2030; ++year)
        years.insert(year, makeYear(year, ticked(year)));
    // Set before open(), so the screen's first lists already hold the forty years.
    delegate->yearInfos.set(years);
    open();
    UITableView* table = filter->tableView();

    // Collects the titles each cell object has shown. A cell with more than one title has been
    // used for more than one year, which is what the count at the end looks for.
    std::map<UITableViewCell*, QSet<QString>> titlesOfCell;
    const auto check = [&] {
        table->layoutIfNeeded();
        for (UITableViewCell* shown : table->visibleCells()) {
            auto* row = dynamic_cast<DetailTableViewCell2*>(shown);
            ASSERT_NE(row, nullptr);
            const QString title = row->titleTextField()->text();
            titlesOfCell[row].insert(title);
            // The titles here are plain numbers from 1990 to 2029, so the expected tick can be
            // worked out from the title alone, without asking the record or the list.
            const bool expected = ticked(title.toLongLong());
            UIButton* box = nullptr;
            // Finds the checkbox as the first button among the content view's subviews; the
            // conditional keeps the first hit and passes over later ones.
            for (UIView* view : row->contentView()->subviews())
                box = box ? box : dynamic_cast<UIButton*>(view);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(row->isChecked, expected) << title.toStdString();
            // Compares the drawn image with a freshly made one. The flag alone would not show a
            // cell whose isChecked is updated while its button still carries the old picture.
            EXPECT_EQ(box->image(UIControlState::normal), checkboxImage(expected, row->tintColor()))
                << title.toStdString() << " draws the tick of another year";
        }
    };
    const double end = table->maximumContentOffset().y();
    // If the forty rows fitted into the view, nothing would scroll and the loops below would check
    // nothing.
    ASSERT_GT(end, 0);
    // At icon step 1 a row is 66 high, so a step of 50 moves the table by less than one row and no
    // row is jumped over between two checks.
    for (double offset = 0; offset < end; offset += 50) {
        table->setContentOffset(QPointF(0, offset));
        check();
    }
    // Scrolling back starts from the very end. Its offsets differ from those of the way down
    // unless the end is a multiple of 50: an end of 1930 gives 1930, 1880 and so on, down to 30.
    for (double offset = end; offset >= 0; offset -= 50) {
        table->setContentOffset(QPointF(0, offset));
        check();
    }
    // Guards the test itself: without a reused cell the checks above would pass without having
    // tested reuse.
    std::size_t reused = 0;
    for (const auto& [cell, titles] : titlesOfCell)
        reused += titles.size() > 1;
    EXPECT_GT(reused, 0u) << "no row was reused";
}

// The stored type is People but none of the albums is of the albumSyncedFaces subtype. Opening
// must correct the stored type as well as the tab, and the table must have the single section of
// the years, not the three of the albums.
TEST_F(FilterScreenTest, PeopleWithoutPeopleAlbumsFallsBackToYears) {
    CollectionSelection::setSelectedCollectionType(CollectionType::faces);
    open();
    EXPECT_EQ(CollectionSelection::selectedCollectionType(), CollectionType::years);
    EXPECT_EQ(filter->tabBar()->selectedIndex(), 0);
    EXPECT_EQ(filter->rows().numberOfSections(), 1);
}

TEST_F(FilterScreenTest, TheScopeSelectsOnlyATabThatExists) {
    CollectionSelection::setSelectedCollectionType(CollectionType::albums);
    open();
    // Tabs and scopes count alike: 0 is the years, 1 the albums, 2 the people. Without people
    // there is no tab 2, although the scope function can still be called with that index.
    ASSERT_EQ(filter->tabBar()->selectedIndex(), 1);
    // People by the scope while the library has no people: the tab bar keeps
    // a selected tab, so the next rebuild does not take it for a vanished
    // People tab and switch to the years.
    filter->selectedScopeButtonIndexDidChange(2);
    EXPECT_EQ(CollectionSelection::selectedCollectionType(), CollectionType::faces);
    EXPECT_EQ(filter->tabBar()->selectedIndex(), 1);
    filter->updateSortedInfos();
    EXPECT_EQ(CollectionSelection::selectedCollectionType(), CollectionType::faces);
    EXPECT_EQ(filter->filterHeaderView()->messageLabel()->text(),
              QStringLiteral("No people. Please select another collection type."));
    // An index of 3 or more is the years.
    filter->selectedScopeButtonIndexDidChange(7);
    EXPECT_EQ(CollectionSelection::selectedCollectionType(), CollectionType::years);
    EXPECT_EQ(filter->tabBar()->selectedIndex(), 0);
}

TEST_F(FilterScreenTest, AlbumsInTheirSectionsAndNothingSelectedHidesTheBackButton) {
    CollectionSelection::setSelectedCollectionType(CollectionType::albums);
    open();
    UITableView* table = filter->tableView();
    // Section 0 holds smart albums and search collections, section 1 the shared albums, section 2
    // the user's own. The headers, the editing and the deletion all go by these numbers.
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(rowTitles(0), (QStringList{"Recents", "Recently Searched"}));
    EXPECT_EQ(rowTitles(1), QStringList{"Nature"});
    EXPECT_EQ(filter->titleForHeaderInSection(*table, 1), QStringLiteral("Shared"));
    EXPECT_EQ(filter->titleForHeaderInSection(*table, 2), QStringLiteral("My Albums"));
    EXPECT_EQ(filter->heightForHeaderInSection(*table, 0), 71);
    // The search collection was made with a count of 0, which is shown as words. Its row carries
    // the search record alone, with no album beside it.
    EXPECT_EQ(cell(0, 1)->subtitleLabel()->text(), QStringLiteral("Empty Collection"));
    EXPECT_TRUE(cell(0, 1)->smartCollectionInfo);
    EXPECT_FALSE(cell(0, 1)->collectionInfo);
    EXPECT_FALSE(filter->navigationItem().hidesBackButton());

    // Without a selection the map would have nothing to show, so the back button goes away and the
    // header asks for an album. Ticking everything again must bring the button back, or the user
    // could not leave.
    filter->setAllEnabled(false);
    EXPECT_EQ(filter->selectionState(), SelectionState::none);
    EXPECT_TRUE(filter->navigationItem().hidesBackButton());
    EXPECT_FALSE(CollectionSelection::hasSelectedCollections());
    EXPECT_EQ(filter->filterHeaderView()->messageLabel()->text(),
              QStringLiteral("Please select at least one album!"));
    filter->setAllEnabled(true);
    EXPECT_FALSE(filter->navigationItem().hidesBackButton());
}

TEST_F(FilterScreenTest, SearchNarrowsTheCurrentTypeAndTheAddButtonSelectsTheResult) {
    open();
    struct Case {
        CollectionType type;
        QString text;
        QStringList titles;
    };
    // The text is matched literally: the blank in " 20" is not trimmed and ".*" is no pattern, so
    // neither finds a year. "0" finds year 0 as well, although its title "Unknown Year" contains
    // no digit, while "20" does not. "RECENT" shows that case is ignored, and a thousand digits
    // simply find nothing.
    const std::vector<Case> cases = {
        {CollectionType::years, QStringLiteral("20"), {"2021", "2020", "2019"}},
        {CollectionType::years, QStringLiteral("0"), {"2021", "2020", "2019", "Unknown Year"}},
        {CollectionType::years, QStringLiteral(" 20"), {}},
        {CollectionType::years, QStringLiteral(".*"), {}},
        {CollectionType::years, QString(1000, QLatin1Char('2')), {}},
        {CollectionType::albums, QStringLiteral("RECENT"), {"Recents", "Recently Searched"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        // The type is chosen before the search, because the search looks only through the records
        // of the current type.
        filter->collectionTypeChanged(int(c.type));
        search(c.text);
        EXPECT_TRUE(filter->isFiltering());
        EXPECT_EQ(rowTitles(0), c.titles);
    }

    filter->collectionTypeChanged(int(CollectionType::years));
    // "19" finds only 2019. With that year unticked the result has something to add and the button
    // shows; once it is ticked there is nothing left to add and the button hides.
    delegate->yearInfos.get()[2019]->setEnabled(false);
    search(QStringLiteral("19"));
    EXPECT_FALSE(filter->filterHeaderView()->addButton()->isHidden());
    // Ticks the found rows at once. The question that comes before it belongs to addSearchResult,
    // which another test covers.
    filter->enableSearchResult();
    EXPECT_TRUE(delegate->yearInfos.get()[2019]->isEnabled());
    EXPECT_TRUE(filter->filterHeaderView()->addButton()->isHidden());

    // Select none while searching acts on every year, not only the found one.
    filter->setAllEnabled(false);
    for (const auto& year : delegate->yearInfos.get())
        EXPECT_FALSE(year->isEnabled());
}

TEST_F(FilterScreenTest, TheEditButtonIsForAlbumsOnlyAndDeletingAsksFirst) {
    open();
    // The years have one button on the right; the albums add the edit button as the second.
    EXPECT_EQ(filter->navigationItem().rightBarButtonItems().size(), 1u);
    filter->collectionTypeChanged(int(CollectionType::albums));
    settle();
    ASSERT_EQ(filter->navigationItem().rightBarButtonItems().size(), 2u);
    EXPECT_EQ(filter->navigationItem().rightBarButtonItems()[1], filter->editButton());

    filter->toggleEditMode();
    settle();
    EXPECT_TRUE(filter->isEditingAllCells());
    EXPECT_TRUE(filter->tableView()->isEditing());
    // Smart albums and search collections cannot be renamed: dimmed.
    EXPECT_FALSE(cell(0, 0)->isEnabled);

    // Row 0 of section 2 is an own album and can be edited. Row 1 of section 0 is the search
    // collection, which cannot.
    const std::vector<IndexPath> own = {IndexPath::forRow(0, 2)};
    ASSERT_TRUE(filter->canEditRowAt(*filter->tableView(), own[0]));
    EXPECT_FALSE(filter->canEditRowAt(*filter->tableView(), IndexPath::forRow(1, 0)));
    // This only presents the question. Nothing is deleted until the handler of the second action
    // runs.
    filter->deleteAlbum(own[0]);
    settle();
    auto* alert = dynamic_cast<UIAlertController*>(filter->presentedViewController());
    ASSERT_NE(alert, nullptr);
    // Read from the row, because "Trip" and "Ski" both lack a date and the test does not rely on
    // which of them comes first.
    const QString title = cell(2, 0)->titleTextField()->text();
    EXPECT_EQ(alert->message(), QStringLiteral("Delete the album \"") + title +
                                    QStringLiteral("\"? Its photos stay in your library."));
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[1].style, UIAlertActionStyle::destructive);
    // Cancel keeps the album.
    alert->actions()[0].handler(alert->actions()[0]);
    // Calling an action's handler directly does not close the alert, so it is dismissed separately
    // here and in the other tests.
    filter->dismiss(false);
    settle();
    EXPECT_EQ(filter->tableView()->numberOfRowsInSection(2), 2);

    // Leaving the albums must end the editing too: the edit button goes away with them, and with
    // it the control that could switch the mode off.
    filter->collectionTypeChanged(int(CollectionType::years));
    settle();
    EXPECT_EQ(filter->navigationItem().rightBarButtonItems().size(), 1u);
    EXPECT_FALSE(filter->tableView()->isEditing());
    EXPECT_FALSE(filter->isEditingAllCells());
}

TEST_F(FilterScreenTest, RowSizesFollowTheStep) {
    struct Case {
        long long step;
        double height;
        bool detailRow;
    };
    // Each step is one and a half times the one before: 44, 66, 99. A step out of range, such as 5
    // or -1, falls back to 44 and to a plain row. There cell() gives null while the table still
    // has a cell, which the last two checks tell apart.
    for (const Case& c : std::vector<Case>{
             {0, 44, true}, {1, 66, true}, {2, 99, true}, {5, 44, false}, {-1, 44, false}}) {
        SCOPED_TRACE(c.step);
        // The first pass sets the step before the screen is opened; the later ones change it under
        // an open screen and need the reload to take effect.
        FilterSettings::setSelectionIconSizeStep(c.step);
        if (!filter)
            open();
        filter->reloadTableData();
        settle();
        EXPECT_EQ(filter->heightForRowAt(*filter->tableView(), IndexPath::forRow(0, 0)), c.height);
        EXPECT_EQ(cell(0, 0) != nullptr, c.detailRow);
        EXPECT_NE(filter->tableView()->cellForRow(IndexPath::forRow(0, 0)), nullptr);
    }
}

TEST_F(FilterScreenTest, RenamesRefuseEmptyUnchangedAndDuplicateTitles) {
    CollectionSelection::setSelectedCollectionType(CollectionType::albums);
    open();
    // The order of the two own albums is not relied on, so both rows of section 2 are searched for
    // "Trip".
    DetailTableViewCell2* trip = nullptr;
    for (qint64 row = 0; row < 2; ++row)
        if (cell(2, row)->titleTextField()->text() == QStringLiteral("Trip"))
            trip = cell(2, row);
    ASSERT_NE(trip, nullptr);
    struct Case {
        QString typed;
        bool duplicate;
    };
    // Only the exact title of another album counts as a duplicate. An empty text and the unchanged
    // title are dropped without a message, while "ski" and "Ski " differ from "Ski" and raise no
    // alert.
    const std::vector<Case> cases = {
        {QString(), false},
        {QStringLiteral("Trip"), false},
        {QStringLiteral("Ski"), true},
        // Case and blanks count: these go to the library, as plain data.
        {QStringLiteral("ski"), false},
        {QStringLiteral("Ski "), false},
        {QStringLiteral("../x'; DROP TABLE albums; --"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The text is put into the field first, as if the user had typed it, so the checks below
        // can see whether the rename puts the old title back.
        trip->titleTextField()->setText(c.typed);
        filter->renameAlbum(*trip, c.typed);
        settle();
        auto* alert = dynamic_cast<UIAlertController*>(filter->presentedViewController());
        EXPECT_EQ(alert != nullptr, c.duplicate);
        if (alert) {
            EXPECT_EQ(alert->message(), QStringLiteral("An album \"Ski\" does already exist. "
                                                       "Please enter a different name."));
            filter->dismiss(false);
            settle();
        }
        // Only the names turned down on the spot are checked here. The others are passed on, and
        // when their field returns to the old title depends on the library's answer.
        if (c.typed.isEmpty() || c.duplicate || c.typed == QStringLiteral("Trip"))
            EXPECT_EQ(trip->titleTextField()->text(), QStringLiteral("Trip"));
        // The record keeps its title until the library reports the rename.
        EXPECT_EQ(trip->collectionInfo->title().value_or(QString()), QStringLiteral("Trip"));
    }
    // A refused rename (the album is in no library) shows the old title again.
    trip->titleTextField()->setText(QStringLiteral("Refused"));
    filter->renameAlbum(*trip, QStringLiteral("Refused"));
    // The refusal comes back later, not from within renameAlbum, so the event loop has to run
    // until the field shows the old title.
    EXPECT_TRUE(test::waitUntil([&] {
        QCoreApplication::processEvents();
        return trip->titleTextField()->text() == QStringLiteral("Trip");
    }));
}

TEST_F(FilterScreenTest, ReturnsResortAfterASettingChangeAndGotoMapWaitsForTheSearch) {
    CollectionSelection::setSelectedCollectionType(CollectionType::albums);
    open();
    // A search collection row, reused for a year: the year alone is handed on.
    ASSERT_TRUE(cell(0, 1)->smartCollectionInfo);
    // Switches the table from albums to years, so rows that showed albums and a search collection
    // may be reused. Each of the four years must carry its year record and neither of the other
    // two.
    filter->tabBarDidSelectItem(0);
    settle();
    EXPECT_EQ(CollectionSelection::selectedCollectionType(), CollectionType::years);
    for (qint64 row = 0; row < 4; ++row) {
        EXPECT_TRUE(cell(0, row)->yearInfo);
        EXPECT_FALSE(cell(0, row)->smartCollectionInfo);
        EXPECT_FALSE(cell(0, row)->collectionInfo);
    }

    // The settings screen changes the order while a screen covers the filter.
    navigation->pushViewController(new UIViewController, false);
    settle();
    // Nothing tells the covered filter about this change. It has to notice the new order when it
    // appears again, and the popped screen is what makes it appear.
    FilterSettings::setFilterSortType(FilterSortType::byDateIncreasing);
    navigation->popViewController(false);
    settle();
    EXPECT_EQ(rowTitles(), (QStringList{"Unknown Year", "2019", "2020", "2021"}));

    // A resize keeps the tab bar at the bottom edge.
    window->resize(640, 900);
    settle();
    // The bar sits inside a hosting view, and it is that view's frame, not the bar's own, that is
    // measured against the screen's edges.
    UIWidgetView* bar = UIWidgetView::hostingView(filter->tabBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_DOUBLE_EQ(bar->frame().bottom(), filter->view()->bounds().bottom());
    EXPECT_DOUBLE_EQ(bar->frame().width(), filter->view()->bounds().width());

    // Going to the map from a search: only once the search has ended.
    search(QStringLiteral("20"));
    filter->gotoMap();
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_FALSE(filter->searchController()->isActive());
    EXPECT_TRUE(test::waitUntil([&] {
        QCoreApplication::processEvents();
        return navigation->viewControllers().size() == 1;
    }));
    // The filter has been popped by now, so the pointer must not be used again.
    filter = nullptr;
}

TEST_F(FilterScreenTest, ARowOpensItsGridWithItsRecordAlone) {
    CollectionSelection::setSelectedCollectionType(CollectionType::albums);
    struct Case {
        long long step;
        IndexPath row;
        const char* kind;
    };
    // Each case pairs a kind of record with another icon step, so the three segues are each taken
    // once. The rows are "Recently Searched", then the shared album "Nature", then "Recents".
    const std::vector<Case> cases = {{0, IndexPath::forRow(1, 0), "search"},
                                     {1, IndexPath::forRow(0, 1), "album"},
                                     {2, IndexPath::forRow(0, 0), "smart album"}};
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        FilterSettings::setSelectionIconSizeStep(c.step);
        filter->reloadTableData();
        settle();
        DetailTableViewCell2* shown = cell(c.row.section, c.row.row);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->segueIdentifier(), c.step == 0 ? FilterViewController::showCollectionSegue
                                            : c.step == 1
                                                ? FilterViewController::showCollectionSegue3
                                                : FilterViewController::showCollectionSegue4);
        // The grid of the previous pass has been popped. Cleared here, the pointer becomes set
        // again only when the segue makes a new grid, which the wait below depends on.
        grid = nullptr;
        // The row is selected as a click would leave it, so that the check further down can show
        // that opening the grid clears the selection.
        filter->tableView()->selectRow(c.row, false, UITableViewScrollPosition::none);
        filter->performSegue(shown->segueIdentifier(), shown);
        ASSERT_TRUE(test::waitUntil([&] {
            QCoreApplication::processEvents();
            return grid != nullptr && !navigation->isTransitioning();
        }));
        settle();
        // These compare pointers: the grid must get the very record the row shows, since a tick
        // changed on a copy would not reach the filter.
        EXPECT_EQ(grid->collection, shown->collectionInfo);
        EXPECT_EQ(grid->search, shown->smartCollectionInfo);
        EXPECT_FALSE(grid->year);
        // Exactly one of the two is set. Comparing with the row alone would also pass if both
        // sides were null.
        EXPECT_EQ(int(bool(grid->collection)) + int(bool(grid->search)), 1);
        EXPECT_FALSE(filter->tableView()->indexPathForSelectedRow().has_value());
        navigation->popViewController(false);
        settle();
    }
}

TEST_F(FilterScreenTest, TheKeyboardMovesTheTablesBottomInset) {
    open();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const QString show = QString::fromLatin1(UIKeyboardWillShowNotification);
    const QString hide = QString::fromLatin1(UIKeyboardWillHideNotification);
    const QString frameKey = QString::fromLatin1(UIKeyboardFrameBeginUserInfoKey);
    // The inset with no keyboard shown. It is remembered because hiding the keyboard has to
    // restore exactly this value.
    const double bar = filter->tableView()->contentInset().bottom();
    EXPECT_GE(bar, FilterViewController::tabBarHeight);

    // The whole height of the frame counts, 300, although the frame begins at 600 in a window made
    // 700 high, where only 100 of it would overlap.
    center.post(show, {{frameKey, QRectF(0, 600, 800, 300)}});
    EXPECT_EQ(filter->tableView()->contentInset().bottom(), 300);
    EXPECT_EQ(filter->tableView()->scrollIndicatorInsets().bottom(), 300);
    // A layout keeps the larger of keyboard and bar.
    filter->layoutTabBar();
    EXPECT_EQ(filter->tableView()->contentInset().bottom(), 300);
    // Without a frame nothing changes.
    center.post(show, {});
    // A value of another type under the frame's key is treated like a missing one: the inset stays
    // at 300 and does not drop to zero.
    center.post(show, {{frameKey, QStringLiteral("no frame")}});
    EXPECT_EQ(filter->tableView()->contentInset().bottom(), 300);
    // Hiding needs no frame. The stored keyboard height goes to 0, and the larger of keyboard and
    // bar is then the bar again.
    center.post(hide, {});
    EXPECT_EQ(filter->keyboardHeight(), 0);
    EXPECT_EQ(filter->tableView()->contentInset().bottom(), bar);
}

TEST_F(FilterScreenTest, AConfirmedDeletionRemovesTheOwnAlbumsRowOnceTheLibraryAgrees) {
    test::TemporaryLibrary library;
    library.open();
    bool made = false;
    library.library->performChanges(
        [] {
            PHAssetCollectionChangeRequest::creationRequestForAssetCollection(
                QStringLiteral("Trip"));
        },
        [&made](bool success, const QString&) { made = success; });
    // Two waits: the first for the library's own work, the second until the completion handler has
    // set the flag.
    ASSERT_TRUE(library.library->waitUntilIdle());
    ASSERT_TRUE(test::waitUntil([&] { return made; }));
    const std::optional<PHAssetCollection> album =
        PHAssetCollection::fetchAssetCollections(PHAssetCollectionType::album,
                                                 PHAssetCollectionSubtype::albumRegular)
            .firstObject();
    ASSERT_TRUE(album.has_value());
    // This dictionary replaces the fixture's albums, so section 2 holds just the album that really
    // exists in the temporary library and can be deleted there.
    CollectionInfoDictionary records;
    records.insert(album->localIdentifier(),
                   std::make_shared<CollectionInfo>(*album, true, QStringLiteral("Trip"),
                                                    std::nullopt, std::nullopt));
    delegate->collectionInfos.set(records);
    CollectionSelection::setSelectedCollectionType(CollectionType::albums);
    open();
    ASSERT_EQ(filter->tableView()->numberOfRowsInSection(2), 1);

    filter->deleteAlbum(IndexPath::forRow(0, 2));
    auto* alert = dynamic_cast<UIAlertController*>(filter->presentedViewController());
    ASSERT_NE(alert, nullptr);
    // The action is copied before the dismissal, because the alert that holds it may be gone
    // afterwards.
    const UIAlertAction remove = alert->actions()[1];
    filter->dismiss(false);
    remove.handler(remove);
    // The row goes only after the library has confirmed, so the test waits for it. Then the
    // screen's sorted list and a fresh fetch from the library must both be empty.
    EXPECT_TRUE(test::waitUntil([&] {
        QCoreApplication::processEvents();
        return filter->tableView()->numberOfRowsInSection(2) == 0;
    }));
    EXPECT_TRUE(filter->sortedLists().sortedAlbumInfos().empty());
    EXPECT_FALSE(PHAssetCollection::fetchAssetCollections(PHAssetCollectionType::album,
                                                          PHAssetCollectionSubtype::albumRegular)
                     .firstObject()
                     .has_value());
    back();
}

TEST_F(FilterScreenTest, APeopleLibraryHasThreeTabsAndLosesThePeopleTabWithItsLastAlbum) {
    FilterRecords records;
    // Starts from the fixture's albums, so the people are added to the others and do not replace
    // them.
    records.collectionInfos = delegate->collectionInfos.get();
    addAlbum(records, {"zoe", "Zoe", Subtype::albumSyncedFaces, test::day(2020, 5, 1)});
    addAlbum(records, {"anna", "anna", Subtype::albumSyncedFaces});
    addAlbum(records, {"bert", "Bert", Subtype::albumSyncedFaces});
    delegate->collectionInfos.set(records.collectionInfos);
    CollectionSelection::setSelectedCollectionType(CollectionType::faces);
    open();
    EXPECT_EQ(filter->tabBar()->items().size(), 3u);
    EXPECT_EQ(filter->tabBar()->selectedIndex(), 2);
    EXPECT_EQ(filter->searchController()->searchBar()->scopeButtonTitles().size(), 3);
    EXPECT_EQ(filter->tableView()->numberOfSections(), 1);
    // The plain order: capitals before small letters.
    EXPECT_EQ(rowTitles(), (QStringList{"Bert", "Zoe", "anna"}));
    // No date on a person's row, even with a dated key photo; no Edit button.
    EXPECT_FALSE(cell(0, 1)->subtitleLabel()->text().contains(QStringLiteral("2020")));
    EXPECT_EQ(filter->navigationItem().rightBarButtonItems().size(), 1u);
    EXPECT_FALSE(filter->canEditRowAt(*filter->tableView(), IndexPath::forRow(0, 0)));
    EXPECT_EQ(filter->filterHeaderView()->titleLabel()->text(), QStringLiteral("People"));

    // Row 0 is Bert. With one person off and two on the selection is neither all nor none.
    filter->toggleEnabled(IndexPath::forRow(0, 0));
    EXPECT_FALSE(delegate->collectionInfos.get()[QStringLiteral("bert")]->isEnabled());
    EXPECT_EQ(filter->selectionState(), SelectionState::some);
    search(QStringLiteral("AN"));
    EXPECT_EQ(rowTitles(), QStringList{"anna"});
    // The search is ended before the tabs are tried, so that the rows compared later are not
    // narrowed by it.
    filter->searchController()->searchBar()->setText(QString());
    filter->searchController()->setActive(false);

    // The tab bar chooses People again; the scope follows.
    filter->tabBarDidSelectItem(0);
    filter->tabBarDidSelectItem(2);
    EXPECT_EQ(CollectionSelection::selectedCollectionType(), CollectionType::faces);
    EXPECT_EQ(filter->searchController()->searchBar()->selectedScopeButtonIndex(), 2);

    // The library loses its people: two tabs, and People gives way to Years.
    CollectionInfoDictionary left = delegate->collectionInfos.get();
    for (const char* id : {"zoe", "anna", "bert"})
        left.remove(QString::fromLatin1(id));
    delegate->collectionInfos.set(left);
    // The lists come first, since the header and the rows are drawn from them. Rebuilding the
    // lists is also where the tabs are made anew and a vanished People tab gives way to the years.
    filter->updateSortedInfos();
    filter->updateFilterHeader();
    filter->reloadTableData();
    settle();
    EXPECT_EQ(filter->tabBar()->items().size(), 2u);
    EXPECT_EQ(filter->tabBar()->selectedIndex(), 0);
    EXPECT_EQ(CollectionSelection::selectedCollectionType(), CollectionType::years);
    EXPECT_EQ(rowTitles(), (QStringList{"2021", "2020", "2019", "Unknown Year"}));
}

// People chosen while the library has none yet (a first scan still reading
// the folder): the tab bar has no People tab to follow the header or the
// scopes with. When the people albums arrive and the library's change
// rebuilds the lists, the new People tab must be the chosen one, as the list
// below it shows the people.
TEST_F(FilterScreenTest, PeopleChosenBeforeThePeopleArriveGetTheirTabWhenTheyDo) {
    // Both ways of choosing People go past the tab bar, so neither can rely on a tab having been
    // selected.
    const struct {
        const char* control;
        std::function<void(FilterViewController&)> choosePeople;
    } controls[] = {
        {"the header's type control", [](FilterViewController& f) { f.collectionTypeChanged(2); }},
        {"the search's scopes",
         [](FilterViewController& f) { f.selectedScopeButtonIndexDidChange(2); }},
    };
    const CollectionInfoDictionary withoutPeople = delegate->collectionInfos.get();
    // The library's change, as the map screen hands it on.
    const auto libraryChanged = [&](const CollectionInfoDictionary& records) {
        delegate->collectionInfos.set(records);
        filter->updateSortedInfos();
        filter->updateFilterHeader();
        filter->reloadTableData();
        settle();
    };
    open();
    for (const auto& c : controls) {
        SCOPED_TRACE(c.control);
        // Each pass begins with the years and without people. Otherwise the second one would find
        // the People tab that the first left behind and prove nothing.
        filter->tabBarDidSelectItem(0);
        libraryChanged(withoutPeople);
        ASSERT_EQ(filter->tabBar()->items().size(), 2u);
        c.choosePeople(*filter);
        settle();
        EXPECT_EQ(CollectionSelection::selectedCollectionType(), CollectionType::faces);
        EXPECT_EQ(filter->filterHeaderView()->messageLabel()->text(),
                  QStringLiteral("No people. Please select another collection type."));

        FilterRecords records;
        // The FilterRecords object only carries the dictionary, because addAlbum writes into one.
        records.collectionInfos = withoutPeople;
        addAlbum(records, {"anna", "Anna", Subtype::albumSyncedFaces});
        addAlbum(records, {"bert", "Bert", Subtype::albumSyncedFaces});
        libraryChanged(records.collectionInfos);
        // The list and the tab are checked together: the rows show the people either way, since
        // the type was already People, and the tab is what could lag behind.
        EXPECT_EQ(rowTitles(), (QStringList{"Anna", "Bert"}));
        ASSERT_EQ(filter->tabBar()->items().size(), 3u);
        EXPECT_EQ(filter->tabBar()->selectedIndex(), 2);
        EXPECT_EQ(CollectionSelection::selectedCollectionType(), CollectionType::faces);
    }
}

TEST_F(FilterScreenTest, CtrlFBeginsTheSearchAndEscapeEndsItThenTheEditing) {
    CollectionSelection::setSelectedCollectionType(CollectionType::albums);
    open();
    UISearchController* searchController = filter->searchController();
    QLineEdit* field = searchController->searchBar()->searchField();
    // The whole list of own albums, kept for comparison: it must be unchanged with an empty search
    // and come back after Escape.
    const QStringList own = rowTitles(2);
    ASSERT_EQ(own.size(), 2);
    // Shortcuts and the focus need the active window.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    // Ctrl+F is the search's key command.
    bool bound = false;
    // Looks the shortcut up among the screen's key commands and then sends the action itself, so
    // the binding and its effect are tested apart from each other.
    for (const UIKeyCommand& command : filter->keyCommands())
        bound = bound || (command.keySequence() == QKeySequence(Qt::CTRL | Qt::Key_F) &&
                          command.action == FilterViewController::searchAction);
    EXPECT_TRUE(bound);
    filter->sendAction(FilterViewController::searchAction, nullptr);
    settle();
    // Active with the focus alone: the scopes and the go-to-map button show,
    // the lists stay whole until something is typed.
    EXPECT_TRUE(searchController->isActive());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_TRUE(searchController->searchBar()->showsScopeBar());
    EXPECT_FALSE(filter->isFiltering());
    EXPECT_FALSE(filter->filterHeaderView()->gotoMapButton()->isHidden());
    EXPECT_EQ(rowTitles(2), own);
    // The header grew no gap: the table starts where it ends.
    EXPECT_DOUBLE_EQ(filter->tableView()->frame().top(),
                     filter->filterHeaderView()->frame().bottom());

    // Typed into the real field, so the filtering must start from the field's own signals; the
    // search() helper would call it directly.
    QTest::keyClicks(field, QStringLiteral("Tri"));
    settle();
    EXPECT_TRUE(filter->isFiltering());
    EXPECT_EQ(rowTitles(2), QStringList{"Trip"});

    // The key goes to the window and not to the field. Escape has to clear the text, close the
    // scopes and bring back the full list in one press.
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(searchController->isActive());
    EXPECT_TRUE(searchController->searchBar()->text().isEmpty());
    EXPECT_FALSE(searchController->searchBar()->showsScopeBar());
    EXPECT_EQ(rowTitles(2), own);
    EXPECT_TRUE(filter->filterHeaderView()->gotoMapButton()->isHidden());

    // A click into the field begins the search too; a click elsewhere keeps
    // the empty search (its go-to-map button must stay clickable), leaving
    // it by the keyboard or in code ends it.
    window->setFocus(Qt::OtherFocusReason);
    field->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_TRUE(searchController->isActive());
    // The reason given with the focus makes the difference. Lost to a mouse click, the empty
    // search stays; clearFocus() further down carries no mouse reason and ends it.
    filter->pageWidget()->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_TRUE(searchController->isActive());
    EXPECT_FALSE(filter->filterHeaderView()->gotoMapButton()->isHidden());
    field->setFocus(Qt::MouseFocusReason);
    field->clearFocus();
    settle();
    EXPECT_FALSE(searchController->isActive());
    EXPECT_FALSE(searchController->searchBar()->showsScopeBar());

    // Without a search Escape ends the editing of every row.
    filter->toggleEditMode();
    settle();
    ASSERT_TRUE(filter->isEditingAllCells());
    // No search is active any more, so the same key now reaches the editing. The edit button must
    // change back from Done, and the smart album in row 0 must no longer be dimmed.
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(filter->tableView()->isEditing());
    EXPECT_FALSE(filter->isEditingAllCells());
    ASSERT_NE(filter->editButton(), nullptr);
    EXPECT_EQ(filter->editButton()->systemItem(), UIBarButtonSystemItem::edit);
    EXPECT_TRUE(cell(0, 0)->isEnabled);
}

TEST_F(FilterScreenTest, AnAlbumRemovedWhileSearchingOrEditingLeavesTheRows) {
    CollectionSelection::setSelectedCollectionType(CollectionType::albums);
    open();
    const auto libraryRemoves = [&](const char* id) {
        CollectionInfoDictionary left = delegate->collectionInfos.get();
        left.remove(QString::fromLatin1(id));
        delegate->collectionInfos.set(left);
        // What the library change analysis asks of the filter screens.
        filter->updateSortedInfos();
        filter->updateFilterHeader();
        filter->reloadTableData();
        settle();
    };
    // Searching: the removed album leaves the result at once, not at the
    // next keystroke.
    search(QStringLiteral("i"));
    ASSERT_EQ(filter->tableView()->numberOfRowsInSection(2), 2);
    libraryRemoves("trip");
    EXPECT_EQ(rowTitles(2), QStringList{"Ski"});
    // The searched lists are checked next to the table. If they kept the removed album, a row
    // number would point to a different record than the one on the screen.
    EXPECT_EQ(filter->shownLists().sortedAlbumInfos().size(), 1u);
    // Row 0 is "Ski" after the removal. The toggle must reach that record and not the one that
    // held the row before.
    filter->toggleEnabled(IndexPath::forRow(0, 2));
    EXPECT_FALSE(delegate->collectionInfos.get()[QStringLiteral("ski")]->isEnabled());
    // The search is ended by hand so that the second half starts from the full list; one own
    // album, "Ski", is left for it.
    filter->searchController()->searchBar()->setText(QString());
    filter->searchController()->setActive(false);
    filter->reloadTableData();
    settle();

    // Editing every row: the edit mode stays, the rows that are left keep
    // their states.
    filter->toggleEditMode();
    settle();
    ASSERT_TRUE(filter->tableView()->isEditing());
    // Removes the last own album, which empties section 2 while the table is in edit mode.
    libraryRemoves("ski");
    EXPECT_TRUE(filter->tableView()->isEditing());
    EXPECT_TRUE(filter->isEditingAllCells());
    EXPECT_EQ(filter->tableView()->numberOfRowsInSection(2), 0);
    EXPECT_FALSE(cell(0, 0)->isEnabled);
    EXPECT_EQ(filter->editButton()->systemItem(), UIBarButtonSystemItem::done);
    // A deletion asked for a row that no longer exists does nothing.
    filter->deleteAlbum(IndexPath::forRow(0, 2));
    EXPECT_EQ(filter->presentedViewController(), nullptr);
}

TEST_F(FilterScreenTest, AFailedDeletionKeepsTheRowAndAMovedRowIsLeftToTheLibrary) {
    test::TemporaryLibrary library;
    library.open();
    // The same titles as the fixture's albums, so the own albums come in pairs of equal titles and
    // only the identifier tells the two of a pair apart.
    for (const char* title : {"Trip", "Ski"}) {
        const auto made = library.change([title] {
            PHAssetCollectionChangeRequest::creationRequestForAssetCollection(
                QString::fromLatin1(title));
        });
        ASSERT_TRUE(made.first) << made.second.toStdString();
    }
    CollectionInfoDictionary records = delegate->collectionInfos.get();
    for (const PHAssetCollection& album : PHAssetCollection::fetchAssetCollections(
             PHAssetCollectionType::album, PHAssetCollectionSubtype::albumRegular))
        records.insert(album.localIdentifier(),
                       std::make_shared<CollectionInfo>(album, true, album.localizedTitle(),
                                                        std::nullopt, std::nullopt));
    // The fixture's "Trip" and "Ski" are in no library: deleting them fails.
    delegate->collectionInfos.set(records);
    FilterSettings::setFilterSortType(FilterSortType::byName);
    CollectionSelection::setSelectedCollectionType(CollectionType::albums);
    open();
    // Two albums from the fixture and two from the temporary library.
    ASSERT_EQ(filter->tableView()->numberOfRowsInSection(2), 4);
    // Asks for the deletion of a row in section 2 and confirms it. It returns without waiting for
    // the library, so the caller decides what happens before the answer arrives.
    const auto confirmDeletion = [&](qint64 row) {
        filter->deleteAlbum(IndexPath::forRow(row, 2));
        auto* alert = dynamic_cast<UIAlertController*>(filter->presentedViewController());
        EXPECT_NE(alert, nullptr);
        if (!alert)
            return;
        const UIAlertAction remove = alert->actions()[1];
        filter->dismiss(false);
        remove.handler(remove);
    };
    const auto rowRecord = [&](qint64 row) {
        return filter->shownLists().sortedAlbumInfos().at(std::size_t(row));
    };
    // A failure: nothing changes, the user is not asked again.
    std::shared_ptr<CollectionInfo> stranger;
    for (qint64 row = 0; row < 4; ++row)
        if (rowRecord(row)->asset().localIdentifier() == QStringLiteral("trip"))
            stranger = rowRecord(row);
    ASSERT_NE(stranger, nullptr);
    qint64 strangerRow = 0;
    // Ends within the four rows, as the record was taken from one of them.
    while (rowRecord(strangerRow) != stranger)
        ++strangerRow;
    confirmDeletion(strangerRow);
    ASSERT_TRUE(library.library->waitUntilIdle());
    // There is no event to wait for when nothing should happen. Once the library is idle, a fixed
    // number of rounds gives a late answer the chance to arrive and change something.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(filter->tableView()->numberOfRowsInSection(2), 4);
    EXPECT_EQ(rowRecord(strangerRow), stranger);
    EXPECT_EQ(filter->presentedViewController(), nullptr);

    // The library's change reaches the screen before the deletion's answer:
    // the row now shows another album, which stays.
    qint64 libraryRow = 0;
    // Skips the fixture's two albums. At least two of the four rows belong to the library, so the
    // loop stops inside the list.
    while (rowRecord(libraryRow)->asset().localIdentifier() == QStringLiteral("trip") ||
           rowRecord(libraryRow)->asset().localIdentifier() == QStringLiteral("ski"))
        ++libraryRow;
    const std::shared_ptr<CollectionInfo> doomed = rowRecord(libraryRow);
    confirmDeletion(libraryRow);
    // Plays the library's change before any event is processed after the confirmation. The record
    // is already out of the lists when the deletion's answer comes in.
    CollectionInfoDictionary left = delegate->collectionInfos.get();
    left.remove(doomed->asset().localIdentifier());
    delegate->collectionInfos.set(left);
    filter->updateSortedInfos();
    filter->updateFilterHeader();
    filter->reloadTableData();
    // The album that moved up into the deleted row. If the deleted one was the last, row 3,
    // nothing moved up and there is nothing to compare.
    const std::shared_ptr<CollectionInfo> nowThere =
        libraryRow < 3 ? rowRecord(libraryRow) : nullptr;
    ASSERT_TRUE(library.library->waitUntilIdle());
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    // Three and not two: an answer that removed whatever stands at the remembered row would take a
    // second album with it.
    EXPECT_EQ(filter->tableView()->numberOfRowsInSection(2), 3);
    if (nowThere)
        EXPECT_EQ(rowRecord(libraryRow), nowThere);
    back();
}

// The note of "Select" in the search: its key carries a slip, which English
// users must not see.
TEST_F(FilterScreenTest, TheSearchResultNoteReadsRightInEnglishAndGerman) {
    CollectionSelection::setSelectedCollectionType(CollectionType::albums);
    open();
    search(QStringLiteral("t"));
    // Goes back to English on leaving the test, also when an assertion returns early, so that
    // later tests compare with English texts.
    const auto english = qScopeGuard([] { installTranslations(QStringLiteral("en")); });
    const std::pair<const char*, QString> cases[] = {
        {"en", QStringLiteral("The current result will be added to the set of selected items.")},
        {"de",
         QStringLiteral("Das aktuelle Ergebnis wird zu den ausgewählten Einträgen hinzugefügt.")},
    };
    for (const auto& [language, message] : cases) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(installTranslations(QString::fromLatin1(language)));
        // The alert is made anew for each language, since its text is looked up when it is
        // presented.
        filter->addSearchResult();
        auto* alert = dynamic_cast<UIAlertController*>(filter->presentedViewController());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message(), message);
        filter->dismiss(false);
        settle();
    }
}

TEST_F(FilterScreenTest, TheSortControlResortsAndSelectingTheResultLeavesSharedAlbums) {
    SmartCollectionInfoDictionary searches = delegate->smartCollectionInfos.get();
    // A second search collection with a count of 3, which appears as "Similar Images 3".
    searches.insert(1, makeSearch(SmartCollectionType::tempSimilaritySearch, 3));
    delegate->smartCollectionInfos.set(searches);
    CollectionSelection::setSelectedCollectionType(CollectionType::albums);
    open();
    // The sort control in section 0's header, by name: "Ski" before "Trip".
    ASSERT_NE(filter->sortControl(), nullptr);
    // Moves the segment and then calls the handler itself, so the test does not rely on the
    // control reporting a change made in code.
    filter->sortControl()->setSelectedSegmentIndex(0);
    filter->changeSorting(0);
    settle();
    EXPECT_EQ(FilterSettings::filterSortType(), FilterSortType::byName);
    EXPECT_EQ(rowTitles(2), (QStringList{"Ski", "Trip"}));
    // An index the control does not have is by name too.
    filter->changeSorting(7);
    EXPECT_EQ(FilterSettings::filterSortType(), FilterSortType::byName);

    struct Case {
        QString text;
        QStringList section0;
    };
    // The number is part of the searched title: 3 finds the collection, 4 does not. Capitals make
    // no difference.
    for (const Case& c :
         std::vector<Case>{{QStringLiteral("similar images 3"), {"Similar Images 3"}},
                           {QStringLiteral("similar images 4"), {}},
                           {QStringLiteral("SEARCHED"), {"Recently Searched"}}}) {
        SCOPED_TRACE(c.text.toStdString());
        search(c.text);
        EXPECT_EQ(rowTitles(0), c.section0);
    }

    // "Select" switches on what was found, shared albums left as they are.
    const CollectionInfoDictionary all = delegate->collectionInfos.get();
    all[QStringLiteral("nature")]->setEnabled(false);
    all[QStringLiteral("trip")]->setEnabled(false);
    // "t" finds both unticked albums, the shared "Nature" and the own "Trip", so the result holds
    // one that may be ticked and one that must be left.
    search(QStringLiteral("t"));
    EXPECT_EQ(rowTitles(1), QStringList{"Nature"});
    EXPECT_FALSE(filter->filterHeaderView()->addButton()->isHidden());
    filter->addSearchResult();
    auto* alert = dynamic_cast<UIAlertController*>(filter->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), QStringLiteral("Select Search Result"));
    // preferredAction() is an index into the actions, here that of "Select".
    const UIAlertAction select = alert->actions().at(std::size_t(alert->preferredAction()));
    EXPECT_EQ(select.title, QStringLiteral("Select"));
    filter->dismiss(false);
    select.handler(select);
    settle();
    EXPECT_TRUE(all[QStringLiteral("trip")]->isEnabled());
    EXPECT_FALSE(all[QStringLiteral("nature")]->isEnabled());
    // Only the shared album is off now: nothing left to add.
    EXPECT_TRUE(filter->filterHeaderView()->addButton()->isHidden());

    // A sort changed during the search orders the result anew.
    filter->collectionTypeChanged(int(CollectionType::years));
    search(QStringLiteral("20"));
    EXPECT_EQ(rowTitles(), (QStringList{"2021", "2020", "2019"}));
    // The order changes while the search is active: the result must be turned round without ending
    // the search or bringing back the years that were not found.
    filter->changeSorting(int(FilterSortType::byDateIncreasing));
    settle();
    EXPECT_TRUE(filter->isFiltering());
    EXPECT_EQ(rowTitles(), (QStringList{"2019", "2020", "2021"}));
}

TEST_F(FilterScreenTest, EditModesDimScrollToMyAlbumsAndCancelARename) {
    FilterRecords records;
    records.collectionInfos = delegate->collectionInfos.get();
    // Twenty more smart albums make section 0 taller than the window: 22 rows of 66 are 1452,
    // against a window made 700 high. "My Albums" therefore starts out of view and the edit mode
    // has a reason to scroll.
    for (int i = 0; i < 20; ++i)
        addAlbum(records, {QStringLiteral("videos%1").arg(i), QStringLiteral("Videos %1").arg(i),
                           Subtype::smartAlbumVideos, test::day(2020, 1, 1 + i)});
    delegate->collectionInfos.set(records.collectionInfos);
    CollectionSelection::setSelectedCollectionType(CollectionType::albums);
    open();
    UITableView* table = filter->tableView();
    ASSERT_EQ(table->contentOffset().y(), 0);

    // Edit at the top: "My Albums" comes into the middle of the view. The
    // scroll glides there and ends where it was headed, with the header in
    // view (the rows keep their heights while it glides).
    filter->toggleEditMode();
    // Read straight after the toggle, before any event runs, so this is where the glide is headed
    // and not where it has got to.
    const QPointF target = table->glideTarget();
    const auto headerShownAt = [&](double top) {
        // Asked anew at each call, so a header that moves during the glide is noticed. The
        // condition that top is above 0 rules out a table that has not scrolled at all.
        const QRectF header = table->rectForHeaderInSection(2);
        return top > 0 && header.top() >= top && header.bottom() <= top + table->bounds().height();
    };
    EXPECT_TRUE(headerShownAt(target.y()));
    EXPECT_TRUE(test::waitUntil([&] {
        settle();
        return table->glideTarget() == table->contentOffset();
    }));
    EXPECT_EQ(table->contentOffset(), target);
    EXPECT_TRUE(headerShownAt(table->contentOffset().y()));
    // Dimmed rows are inert: a smart album keeps its tick.
    DetailTableViewCell2* own = cell(2, 0);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isEnabled);
    EXPECT_TRUE(own->titleTextField()->isEnabled());
    const std::vector<IndexPath> visible = table->indexPathsForVisibleRows();
    ASSERT_FALSE(visible.empty());
    // The topmost visible row still belongs to section 0, so it is dimmed while the own album
    // below it is not. Both states are thus checked in one view.
    DetailTableViewCell2* dimmed = cell(visible.front().section, visible.front().row);
    ASSERT_NE(dimmed, nullptr);
    ASSERT_EQ(visible.front().section, 0);
    EXPECT_FALSE(dimmed->isEnabled);
    EXPECT_EQ(dimmed->contentView()->alpha(), DetailTableViewCell2::disablingAlpha);
    const bool ticked = dimmed->collectionInfo->isEnabled();
    // A dimmed row must ignore a click on its checkbox, so the record's tick is compared before
    // and after.
    dimmed->toggleSelection();
    EXPECT_EQ(dimmed->collectionInfo->isEnabled(), ticked);

    // A rename cancelled shows the old title and asks nobody.
    const QString title = own->titleTextField()->text();
    own->titleTextField()->setText(QStringLiteral("Changed"));
    // Ends the editing with the reason that says cancelled. The typed text is dropped and no
    // rename is tried, so no alert can appear.
    own->textFieldDidEndEditing(*own->titleTextField(), UITextFieldDidEndEditingReason::cancelled);
    EXPECT_EQ(own->titleTextField()->text(), title);
    EXPECT_EQ(filter->presentedViewController(), nullptr);

    // Done while a title is being edited: the editing ends with the edit
    // mode, and no title keeps a caret or takes keys.
    ASSERT_TRUE(own->titleTextField()->becomeFirstResponder());
    ASSERT_TRUE(own->titleTextField()->isEditing());
    // Done, and Edit again while "My Albums" shows and the first row is out
    // of view: no scroll.
    filter->toggleEditMode();
    settle();
    // Checks each visible title, not just the one that was edited, because the focus could have
    // moved on to another row's field when the first one gave it up.
    for (UITableViewCell* shown : table->visibleCells())
        if (auto* row = dynamic_cast<DetailTableViewCell2*>(shown)) {
            EXPECT_FALSE(row->titleTextField()->isEditing());
            EXPECT_FALSE(row->titleTextField()->lineEdit()->hasFocus());
            EXPECT_FALSE(row->titleTextField()->isFirstResponder());
        }
    EXPECT_EQ(own->titleTextField()->text(), title);
    EXPECT_EQ(filter->presentedViewController(), nullptr);
    // The offset is taken after Done. Switching the editing on again must leave it alone, as the
    // own albums are already in view.
    const double offset = table->contentOffset().y();
    filter->toggleEditMode();
    settle();
    EXPECT_EQ(table->contentOffset().y(), offset);
    filter->toggleEditMode();
    settle();

    // One row swiped: Done, with every row enabled; closed: Edit again.
    filter->willBeginEditingRowAt(*table, IndexPath::forRow(0, 2));
    settle();
    EXPECT_TRUE(table->isEditing());
    EXPECT_FALSE(filter->isEditingAllCells());
    EXPECT_EQ(filter->editButton()->systemItem(), UIBarButtonSystemItem::done);
    for (UITableViewCell* shown : table->visibleCells())
        if (auto* row = dynamic_cast<DetailTableViewCell2*>(shown))
            EXPECT_TRUE(row->isEnabled);
    filter->didEndEditingRowAt(*table, IndexPath::forRow(0, 2));
    settle();
    EXPECT_FALSE(table->isEditing());
    EXPECT_EQ(filter->editButton()->systemItem(), UIBarButtonSystemItem::edit);
}

// Rename an album, Return, then Done: every title ends its editing, and none
// keeps a caret (the focus that left the renamed title, or went on to a title
// never edited, took it with it) or takes the keys typed after.
TEST_F(FilterScreenTest, DoneAfterARenameLeavesNoTitleWithACaret) {
    CollectionSelection::setSelectedCollectionType(CollectionType::albums);
    open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Lives to the end of the test and keeps the caret from blinking. Otherwise a look at the
    // drawn field could fall into the moment when the caret is hidden and miss it.
    const test::CaretWithoutBlinking steadyCaret;
    UITableView* table = filter->tableView();
    filter->toggleEditMode();
    settle();
    DetailTableViewCell2* own = cell(2, 0);
    ASSERT_NE(own, nullptr);
    UITextField* field = own->titleTextField();
    // A click into the title and the keys, as the mouse and the keyboard
    // give them.
    UIViewport* port = field->viewport();
    ASSERT_NE(port, nullptr);
    // The centre of the field, converted out of the field's own coordinates, because the click
    // goes to the widget that holds the whole scene.
    const QPoint at = field->convertPointToView(field->bounds().center(), nullptr).toPoint();
    QTest::mouseClick(port->viewport(), Qt::LeftButton, {}, at);
    settle();
    ASSERT_TRUE(field->isEditing());
    // Puts the cursor at the end without selecting, so that "X" is added to the title and does not
    // replace it.
    field->lineEdit()->end(false);
    QTest::keyClicks(port, QStringLiteral("X"));
    // Return ends the editing of the title while the edit mode of the rows stays on; the toggle
    // below ends that as well.
    QTest::keyClick(port, Qt::Key_Return);
    settle();
    EXPECT_FALSE(field->isEditing());
    filter->toggleEditMode();
    settle();
    ASSERT_FALSE(table->isEditing());

    // Keys sent after Done have no title to go to. If one still held the focus, the word would
    // turn up in its text.
    QTest::keyClicks(port, QStringLiteral("typed"));
    settle();
    for (UITableViewCell* shown : table->visibleCells())
        if (auto* row = dynamic_cast<DetailTableViewCell2*>(shown)) {
            EXPECT_FALSE(row->titleTextField()->text().contains(QStringLiteral("typed")))
                << row->titleTextField()->text().toStdString();
            EXPECT_FALSE(row->titleTextField()->isEditing())
                << row->titleTextField()->text().toStdString();
            // Looks at what the field draws, as a caret can stay visible in a field that no longer
            // counts as being edited.
            EXPECT_FALSE(test::drawsCaret(*row->titleTextField()->lineEdit()))
                << row->titleTextField()->text().toStdString();
        }
}

}  // namespace
}  // namespace vorla
