/*
 * Runs the filter screen: it lists years, albums or people, lets the user tick, search, sort,
 * rename and delete them, and tells the map whether the selection changed. Two sets of lists share
 * the same records: sorted_ holds everything and filtered_ the search result, and shownLists picks
 * the one on screen. The current type lives in CollectionSelection, so a switch stores it first
 * and then brings the tabs, edit button, header and table into line. A change to lists or ticks
 * ends in updateFilterHeader and usually a reload. A snapshot taken on loading is compared when
 * the screen disappears.
 */
#include "filter/FilterViewController.h"

#include "filter/DetailTableViewCell2.h"
#include "filter/FilterHeaderView.h"
#include "filter/FilterRowCell.h"
#include "filter/SortHeaderView.h"
#include "model/AppDelegate.h"
#include "model/CollectionInfo.h"
#include "model/CollectionSelection.h"
#include "model/FilterSettings.h"
#include "model/ImageInfoStorage.h"
#include "model/LocalFavorites.h"
#include "model/SmartCollectionInfo.h"
#include "model/YearInfo.h"
#include "navigation/BarStyle.h"
#include "navigation/HelpAction.h"
#include "navigation/MapScreenServices.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UITabBar.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWidgetView.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>

namespace vorla {

namespace {

// The cell used when no thumbnail cell fits the icon size step; it is handed out without being
// filled.
const QString plainCellIdentifier = QStringLiteral("Plain");

CollectionType currentType() {
    return CollectionSelection::selectedCollectionType();
}

// The position of an item is also the raw value of its collection type, so the order must not
// change. People comes last so that updateTabItems can take it away with pop_back and leave the
// other indexes as they are.
std::vector<UITabBarItem> allTabBarItems(const std::optional<QImage>& yearsImage) {
    UITabBarItem years{NSLocalizedString(QStringLiteral("Years")), {}, {}, 0};
    if (yearsImage) {
        years.image = *yearsImage;
        years.selectedImage = *yearsImage;
    }
    return {years,
            {NSLocalizedString(QStringLiteral("Albums")), {}, {}, 1},
            {NSLocalizedString(QStringLiteral("People")), {}, {}, 2}};
}

}  // namespace

FilterViewController::FilterViewController(AppDelegate* appDelegate)
    : appDelegate_(appDelegate), tracker_(currentType()) {
    // Actions are registered by name here; the key commands below refer to the same names for
    // searching and escaping.
    registerAction(showHelpAction, [this](QObject*) { helpAction(*this); });
    registerAction(toggleEditModeAction, [this](QObject*) { toggleEditMode(); });
    registerAction(searchAction, [this](QObject*) {
        if (!searchController_)
            return;
        // The search begins with the focus, as a click into the field
        // begins it: the scopes show, the lists stay whole until one types.
        searchController_->setActive(true);
        searchController_->searchBar()->searchField()->setFocus(Qt::ShortcutFocusReason);
    });
    registerAction(escapeAction, [this](QObject*) {
        // Escape undoes one thing at a time: with a search running and the table in edit mode, the
        // first press ends the search and the next one ends the editing.
        if (searchController_ && searchController_->isActive()) {
            // An ended search leaves no text behind to come back with.
            searchController_->searchBar()->setText(QString());
            searchController_->dismiss(false);
            refresh();
        } else if (tableView_ && tableView_->isEditing()) {
            // Cleared before setEditMode, which refreshes the visible cells from this flag; the
            // other order would leave the rows that cannot be renamed dimmed.
            isEditingAllCells_ = false;
            setEditMode(false);
        }
    });
}

FilterViewController::~FilterViewController() {
    // The observers' callbacks hold a bare this pointer, so they have to be gone before the object
    // is.
    for (const NotificationCenter::ObserverToken& token : keyboardObservers_)
        NotificationCenter::defaultCenter().removeObserver(token);
    // The table calls its data source while it goes.
    if (tableView_) {
        tableView_->setDataSource(nullptr);
        tableView_->setDelegate(nullptr);
    }
}

FilterRecords FilterViewController::records() const {
    return appDelegate_ ? FilterRecords::fromDelegate(*appDelegate_) : FilterRecords();
}

const FilterLists& FilterViewController::shownLists() const {
    // Returns a reference to a member, and which member changes with the first typed character.
    // For this reason the methods that read rows_ point it at the shown lists again instead of
    // relying on the last call.
    return isFiltering() ? filtered_ : sorted_;
}

// --- Selection ---------------------------------------------------------------

bool FilterViewController::selectionHasChanged() {
    // A forced change needs neither a map nor a snapshot to be reported, so it is tested before
    // both.
    if (CollectionSelection::forceSelectionChanged())
        return true;
    if (!appDelegate_ || !mapViewController_)
        return false;
    const std::shared_ptr<ImageInfoStorage> store = appDelegate_->store.get();
    // A detected change also drops the store's sorted map, so calling this has an effect beyond
    // its answer.
    return tracker_.hasChanged(records(), mapViewController_->selectedAll(), currentType(),
                               store.get());
}

void FilterViewController::saveOriginalSelection() {
    if (!appDelegate_ || !mapViewController_)
        return;
    // The present state becomes the one later changes are measured against. The map's flag is
    // lowered last, since a selection just recorded has no changes yet.
    tracker_.take(records(), mapViewController_->selectedAll(), currentType());
    refresh();
    mapViewController_->setSelectedCollectionsChanged(false);
}

SelectionState FilterViewController::selectionState() const {
    // Taken from the full lists even during a search, so the header describes the whole selection
    // and not just the rows found.
    return sorted_.selectionState(currentType());
}

void FilterViewController::setAllEnabled(bool enabled) {
    // Reaches every listed item of the type, also those a running search hides. The search result
    // needs no update of its own, because it holds the same records.
    sorted_.setAllEnabled(currentType(), enabled);
    updateFilterHeader();
    reloadTableData();
}

// --- Lists -------------------------------------------------------------------

void FilterViewController::updateSortedInfos() {
    if (!appDelegate_)
        return;
    // The records are read anew from the delegate and the sorting from the settings, so a new sort
    // type has to be stored before this is called.
    sorted_.rebuild(records(), FilterSettings::filterSortType(), FilterSettings::usePrefixSort());
    // A search's result follows the new lists: an album the library removed
    // must not stay in it, nor an order changed in the settings wait for the
    // next keystroke.
    if (isFiltering())
        filtered_ = sorted_.filtered(currentType(), searchController_->searchBar()->text());
    updateTabItems();
}

void FilterViewController::updateTabItems() {
    const bool people = sorted_.hasPeople();
    if (searchController_) {
        QStringList scopes = {NSLocalizedString(QStringLiteral("Years")),
                              NSLocalizedString(QStringLiteral("Albums"))};
        // The scope is left out rather than disabled. The first two keep their positions, so their
        // indexes still match the raw type values.
        if (people)
            scopes << NSLocalizedString(QStringLiteral("People"));
        searchController_->searchBar()->setScopeButtonTitles(scopes);
    }
    if (!tabBar_)
        return;
    // The items are replaced only when People appears or disappears, or when there are none yet;
    // an ordinary rebuild leaves the bar and its selection alone.
    if (people != hasPeopleTab_ || tabBar_->items().empty()) {
        // Read before the items are replaced, because it is the tab to return to when the current
        // type has none.
        const int selected = tabBar_->selectedIndex();
        std::vector<UITabBarItem> items =
            allTabBarItems(appDelegate_ ? appDelegate_->yearsImage.get() : std::nullopt);
        if (!people)
            items.pop_back();
        tabBar_->setItems(std::move(items));
        hasPeopleTab_ = people;
        // The new items show the current type where they have its tab:
        // People chosen while there were no people (the header and the
        // scopes offer it, the bar had no tab for it) gets its tab now that
        // the people have come, rather than the tab shown until then.
        const int type = int(currentType());
        // With People (index 2) as the type and three items, 2 < 3 selects its tab. With two items
        // the test fails and the tab selected before is kept if it still exists.
        if (type < int(tabBar_->items().size()))
            tabBar_->setSelectedIndex(type);
        else if (selected >= 0 && selected < int(tabBar_->items().size()))
            tabBar_->setSelectedIndex(selected);
    }
    // The People tab went away while it was chosen: back to the years.
    if (tabBar_->selectedIndex() < 0 || tabBar_->selectedIndex() >= int(tabBar_->items().size())) {
        tabBar_->setSelectedIndex(0);
        // Called directly so that the years are also stored as the current type; otherwise the bar
        // would show years while the lists still asked for people.
        tabBarDidSelectItem(0);
    }
}

void FilterViewController::selectTab(int index) {
    // Only an item that exists: a missing one would leave none selected, and
    // the next rebuild would take that for a vanished People tab.
    if (tabBar_ && index >= 0 && index < int(tabBar_->items().size()))
        tabBar_->setSelectedIndex(index);
}

// --- Refreshing ----------------------------------------------------------------

void FilterViewController::refresh() {
    if (isFiltering()) {
        // The search path filters again and then updates header and table itself, so nothing is
        // left to do after it.
        filterContentForSearchText(searchController_->searchBar()->text());
        return;
    }
    updateFilterHeader();
    reloadTableData();
}

void FilterViewController::reloadTableData() {
    // The rows are pointed at the right lists before the table is told to reload, as the reload
    // makes it ask for its sections and rows.
    rows_.show(&shownLists(), currentType());
    if (tableView_)
        tableView_->reloadData();
}

void FilterViewController::updateFilterHeader() {
    // Gathers the state of selection and search, lets filterHeaderContent decide what the header
    // shows, and applies the result to the header, the title kept for later, the shared selection
    // flag and the ways back. It has to follow every change of a tick, since an empty selection
    // closes the way back to the map.
    const CollectionType type = currentType();
    FilterHeaderInput input;
    input.type = type;
    input.state = selectionState();
    input.languageCode = preferredLanguageCode();
    input.searchActive = searchController_ && searchController_->isActive();
    input.isFiltering = isFiltering();
    input.showGotoMapButtonOnSearch = showGotoMapButtonOnSearch_;
    // Shared albums are ignored here just as enableSearchResult ignores them; if they counted, an
    // unticked shared album would keep the answer false even after the result had been added.
    input.searchResultsAllEnabled = filtered_.allEnabledButShared(type);
    const FilterHeaderContent content = filterHeaderContent(input);
    currentHiddenTitle_ = content.title;
    CollectionSelection::setHasSelectedCollections(content.hasSelectedCollections);
    if (header_) {
        header_->show(content, type);
        // Shown or hidden lines change the header's height, and the table's
        // top with it.
        if (header_->preferredHeight(view()->bounds().width()) != header_->frame().height())
            layoutTabBar();
        // The handlers are set again on each update and hold a guarded pointer, so a header that
        // outlives this controller calls nothing.
        header_->collectionTypeChanged = [self = QPointer(this)](int segment) {
            if (self)
                self->collectionTypeChanged(segment);
        };
        header_->selectAllCollections = [self = QPointer(this)] {
            if (self)
                self->setAllEnabled(true);
        };
        header_->selectNoCollection = [self = QPointer(this)] {
            if (self)
                self->setAllEnabled(false);
        };
        header_->gotoMap = [self = QPointer(this)] {
            if (self)
                self->gotoMap();
        };
        header_->addSearchResult = [self = QPointer(this)] {
            if (self)
                self->addSearchResult();
        };
    }
    // Nothing selected gives an empty map: the way back stays closed.
    // Only on a change: the bar lays itself out anew, search field included,
    // which would take the typing's focus at every keystroke.
    if (navigationItem().hidesBackButton() == content.hasSelectedCollections)
        navigationItem().setHidesBackButton(!content.hasSelectedCollections);
    // The swipe back would get round the hidden button, so it is switched together with it.
    if (UINavigationController* navigation = navigationController())
        if (UIGestureRecognizer* pop = navigation->interactivePopGestureRecognizer())
            pop->setEnabled(content.hasSelectedCollections);
}

// --- Actions -----------------------------------------------------------------

void FilterViewController::changeSorting(int segment) {
    // A segment outside 0 to 2, such as -1 for no selection, sorts by name.
    FilterSettings::setFilterSortType(segment >= 0 && segment <= 2
                                          ? filterSortTypeFromRawValue(segment)
                                          : FilterSortType::byName);
    // The rebuild reads the sort type from the settings just written, and the reload then shows
    // the new order.
    updateSortedInfos();
    updateFilterHeader();
    reloadTableData();
}

void FilterViewController::collectionTypeChanged(int segment) {
    const CollectionType type = collectionTypeFromRawValue(segment);
    // Stored before the other steps, because setEditMode and refresh both ask for the current
    // type; in the other order they would work on the type just left.
    CollectionSelection::storeSelectedCollectionType(type);
    // No value means that the type changed and nobody asked to edit: the edit button is added or
    // removed to suit the new type.
    setEditMode(std::nullopt);
    selectTab(int(type));
    refresh();
}

void FilterViewController::tabBarDidSelectItem(int index) {
    // An index without a tab leaves type and edit mode untouched and only refreshes.
    if (tabBar_ && index >= 0 && index < int(tabBar_->items().size())) {
        const CollectionType type = collectionTypeFromRawValue(index);
        CollectionSelection::storeSelectedCollectionType(type);
        setEditMode(std::nullopt);
        // The search's scope follows the tab, so a search begun later starts with the same type.
        if (searchController_)
            searchController_->searchBar()->setSelectedScopeButtonIndex(index);
    }
    refresh();
}

void FilterViewController::selectedScopeButtonIndexDidChange(int index) {
    // An index of 3 or more counts as 0, the years; the three scopes map straight to the raw
    // values.
    const CollectionType type = collectionTypeFromRawValue(index < 3 ? index : 0);
    CollectionSelection::storeSelectedCollectionType(type);
    setEditMode(std::nullopt);
    selectTab(int(type));
    // The text stays while the type changes, so the same words are looked up in the new type's
    // lists. An empty text matches every title and gives the whole lists.
    filterContentForSearchText(searchController_ ? searchController_->searchBar()->text()
                                                 : QString());
}

void FilterViewController::addSearchResult() {
    auto* alert = new UIAlertController(
        NSLocalizedString(QStringLiteral("Select Search Result")),
        // The key is kept as the tables know it, slip and all; English
        // shows the text as it should read.
        NSLocalizedString(
            QStringLiteral("The current result will de added to the set of selected items."),
            QStringLiteral("Main"),
            QStringLiteral("The current result will be added to the set of selected items.")),
        UIAlertControllerStyle::alert);
    alert->addAction({NSLocalizedString(QStringLiteral("Cancel")), UIAlertActionStyle::cancel, {}});
    // addAction returns the position of the new action, which is then used to make Select the
    // preferred one.
    const int select = alert->addAction({NSLocalizedString(QStringLiteral("Select")),
                                         UIAlertActionStyle::defaultStyle,
                                         [self = QPointer(this)](const UIAlertAction&) {
                                             if (self)
                                                 self->enableSearchResult();
                                         }});
    alert->setPreferredAction(select);
    present(alert, true);
}

void FilterViewController::enableSearchResult() {
    // The ticks are set on records that the full lists share, so the items stay selected after the
    // search has ended. The header is updated next because its add button depends on them.
    filtered_.enableAllButShared(currentType());
    updateFilterHeader();
    reloadTableData();
}

void FilterViewController::gotoMap() {
    if (searchController_ && searchController_->isActive()) {
        // The unwinding waits for the search's dismissal to finish, so the two transitions do not
        // overlap. The screen may be gone by then, hence the guarded pointer.
        searchController_->dismiss(true, [self = QPointer(this)] {
            if (self)
                self->performSegue(unwindToMapSegue, self);
        });
        return;
    }
    performSegue(unwindToMapSegue, this);
}

void FilterViewController::toggleEnabled(const IndexPath& indexPath) {
    rows_.show(&shownLists(), currentType());
    const FilterRowItem item = rows_.item(indexPath);
    // A path can name a row that is no longer in the lists; then nothing is switched.
    if (!item.exists())
        return;
    const bool enabled = !item.isEnabled();
    item.setEnabled(enabled);
    // The one cell is corrected in place instead of reloading the table, which keeps the scroll
    // position and any editing. A row without a visible cell needs nothing, as it reads the record
    // when it is next filled.
    if (tableView_)
        if (auto* cell = dynamic_cast<DetailTableViewCell2*>(tableView_->cellForRow(indexPath))) {
            cell->isChecked = enabled;
            cell->updateSelectionButton();
        }
    updateFilterHeader();
}

// --- Search ------------------------------------------------------------------

bool FilterViewController::searchBarIsEmpty() const {
    return !searchController_ || searchController_->searchBar()->text().isEmpty();
}

bool FilterViewController::isFiltering() const {
    // A search that is open but still empty does not filter: the full lists stay on screen until
    // the first character.
    return searchController_ && searchController_->isActive() && !searchBarIsEmpty();
}

void FilterViewController::filterContentForSearchText(const QString& text) {
    // The result is always made from the full lists, never from the previous result, so deleting a
    // character brings rows back.
    filtered_ = sorted_.filtered(currentType(), text);
    updateFilterHeader();
    reloadTableData();
}

// --- Editing -----------------------------------------------------------------

UIBarButtonItem* FilterViewController::editButton() const {
    return editItem_.data();
}

void FilterViewController::setEditButton(bool done) {
    auto* item =
        new UIBarButtonItem(done ? UIBarButtonSystemItem::done : UIBarButtonSystemItem::edit, this);
    item->setTarget([self = QPointer(this)](QObject*) {
        if (self)
            self->toggleEditMode();
    });
    UIBarButtonItem* old = editItem_.data();
    editItem_ = item;
    // Settings comes first and the edit button second. setEditMode takes the number of items as
    // the sign that the edit button is there.
    navigationItem().setRightBarButtonItems({settingsItem_, item});
    // The old item is released later, not at once, because its own click may be what is running:
    // the button calls toggleEditMode, which leads here.
    if (old)
        old->deleteLater();
}

void FilterViewController::toggleEditMode() {
    if (!tableView_)
        return;
    const bool editing = !tableView_->isEditing();
    // Set before setEditMode, which uses it to tell editing the whole table from editing a single
    // row.
    isEditingAllCells_ = editing;
    setEditMode(editing);
}

void FilterViewController::setEditMode(std::optional<bool> editing) {
    // One item means just the settings button, two mean that the edit button is present. With none
    // the bar is not set up yet and nothing is done.
    const std::size_t count = navigationItem().rightBarButtonItems().size();
    if (count == 0 || !tableView_)
        return;
    if (currentType() == CollectionType::albums) {
        // On reaching the albums the button is only added; the table's edit state is left as it
        // is.
        if (count == 1) {
            setEditButton(editing.value_or(false));
            return;
        }
        // The button is already there and no edit state was asked for, so moving from albums to
        // albums does not interrupt editing.
        if (!editing)
            return;
        tableView_->setEditing(*editing, true);
        // The table keeps its cells when the mode changes, so those on screen are dimmed or
        // restored by hand. The button is then replaced to show Done or Edit.
        updateVisibleCellsForEditing();
        setEditButton(*editing);
        if (*editing && isEditingAllCells_) {
            const std::vector<IndexPath> visible = tableView_->indexPathsForVisibleRows();
            // Brings "My Albums" into view when editing begins, unless it is there already. With
            // rows (0,4), (1,0), (2,0) visible the loop reaches section 2 and nothing scrolls.
            // With (0,0) visible first it stops at once and scrolls, even if section 2 shows
            // further down.
            bool scroll = true;
            for (const IndexPath& path : visible) {
                if (path.section == 0 && path.row == 0)
                    break;
                if (path.section == 2) {
                    scroll = false;
                    break;
                }
            }
            if (scroll)
                tableView_->scrollToRow(IndexPath::forRow(PHNotFound, 2),
                                        UITableViewScrollPosition::middle, true);
        }
        return;
    }
    // Years and people are not edited, so leaving the albums ends the mode whatever value was
    // passed in.
    if (tableView_->isEditing()) {
        tableView_->setEditing(false, true);
        // Reset so that the albums do not come back dimmed the next time they are shown.
        isEditingAllCells_ = false;
        updateVisibleCellsForEditing();
    }
    if (count > 1) {
        // The bar lets go of the button before it is deleted, and the pointer is emptied so that
        // setEditButton will not release it a second time.
        navigationItem().setRightBarButtonItems({settingsItem_});
        if (editItem_)
            editItem_->deleteLater();
        editItem_ = nullptr;
    }
}

void FilterViewController::updateVisibleCellsForEditing() {
    if (!tableView_)
        return;
    // Applies the enabling rules of fillFilterRowCell to cells already on screen, without filling
    // them again. Both places have to agree, or a row would change its look on scrolling away and
    // back.
    const bool albums = currentType() == CollectionType::albums;
    for (UITableViewCell* visible : tableView_->visibleCells()) {
        auto* cell = dynamic_cast<DetailTableViewCell2*>(visible);
        if (!cell)
            continue;
        // For years and people every cell is enabled, which also clears the dimming left from the
        // albums.
        if (!albums)
            cell->isEnabled = true;
        else if (cell->collectionInfo)
            cell->isEnabled =
                !isEditingAllCells_ || cell->collectionInfo->asset().canPerformEditOperation(
                                           PHCollectionEditOperation::rename);
        else
            cell->isEnabled = !isEditingAllCells_;
        cell->updateEnabledState();
    }
}

void FilterViewController::willBeginEditingRowAt(UITableView&, const IndexPath&) {
    // Editing that starts at a row does not set isEditingAllCells_, so the other rows are not
    // dimmed and the table does not scroll to "My Albums".
    setEditMode(true);
}

void FilterViewController::didEndEditingRowAt(UITableView&, const std::optional<IndexPath>&) {
    setEditMode(false);
}

void FilterViewController::deleteAlbum(const IndexPath& indexPath) {
    if (currentType() != CollectionType::albums)
        return;
    rows_.show(&shownLists(), currentType());
    // The path travels with the record because the answer comes later; albumDeleted compares the
    // two again before it removes a row.
    albumEditing_.confirmDeletion(rows_.item(indexPath).collectionInfo, indexPath);
}

void FilterViewController::renameAlbum(DetailTableViewCell2& cell, const QString& title) {
    // Without the delegate there is no album dictionary to rename in, so the cell goes back to the
    // title it had.
    if (!appDelegate_) {
        if (cell.collectionInfo)
            cell.resetTitle();
        return;
    }
    albumEditing_.rename(cell, title, appDelegate_->collectionInfos.get());
}

void FilterViewController::presentAlert(UIAlertController* alert) {
    present(alert, true);
}

void FilterViewController::albumDeletionCancelled() {
    // Only a single row's editing ends with the cancelled deletion; when the whole table is in
    // edit mode it stays there for the next album.
    if (tableView_ && tableView_->isEditing() && !isEditingAllCells_)
        setEditMode(false);
}

void FilterViewController::albumDeleted(const std::shared_ptr<CollectionInfo>& album,
                                        const IndexPath& indexPath) {
    if (indexPath.section != 2 || currentType() != CollectionType::albums || !tableView_)
        return;
    rows_.show(&shownLists(), currentType());
    // The lists may have been rebuilt, sorted or filtered while the deletion was being confirmed.
    // The row is removed only if the path still leads to the same record; otherwise the wrong row
    // would go.
    if (rows_.item(indexPath).collectionInfo != album)
        return;
    // The album leaves both lists before the table is told, since the table asks for its row count
    // again: of 5 rows it must find 4 after one deletion. Taking it out of both also keeps it from
    // returning when the search ends.
    filtered_.removeAlbum(album);
    sorted_.removeAlbum(album);
    tableView_->deleteRows({indexPath}, UITableViewRowAnimation::fade);
}

// --- Life cycle --------------------------------------------------------------

void FilterViewController::viewDidLoad() {
    // A forced change left from earlier is dropped, so that only what happens on this screen
    // counts from here on.
    CollectionSelection::setForceSelectionChanged(false);

    searchController_ = new UISearchController(this);
    searchController_->setObscuresBackgroundDuringPresentation(false);
    searchController_->updateSearchResults = [this](UISearchController& controller) {
        // The scopes are the search's own way to switch the type.
        UISearchBar* searchBar = controller.searchBar();
        if (searchBar->showsScopeBar() != controller.isActive())
            searchBar->setShowsScopeBar(controller.isActive());
        // This also runs when the search opens or closes. On closing, isFiltering is already
        // false, so the reload brings back the full lists.
        filterContentForSearchText(searchBar->text());
    };
    UISearchBar* bar = searchController_->searchBar();
    bar->setScopeButtonTitles({NSLocalizedString(QStringLiteral("Years")),
                               NSLocalizedString(QStringLiteral("Albums")),
                               NSLocalizedString(QStringLiteral("People"))});
    bar->setSelectedScopeButtonIndex(int(currentType()));
    bar->selectedScopeButtonIndexDidChange = [this](int index) {
        selectedScopeButtonIndexDidChange(index);
    };
    bar->setPlaceholder(NSLocalizedString(QStringLiteral("Search")));

    header_ = new FilterHeaderView;
    tableView_ = new UITableView;
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    // The position in this array is the icon size step, so each cell size opens the grid through
    // its own segue.
    const QString segues[3] = {showCollectionSegue, showCollectionSegue3, showCollectionSegue4};
    for (long long step = 0; step < 3; ++step) {
        const QString identifier = FilterTableRows::reuseIdentifier(step);
        // The identifier is captured by copy, as the loop variable is gone by the time the table
        // makes a cell.
        tableView_->registerClass(
            identifier, [identifier] { return new DetailTableViewCell2(identifier); },
            segues[step]);
    }
    tableView_->registerClass<UITableViewCell>(plainCellIdentifier);
    tableView_->registerHeaderFooter(SortHeaderView::reuseIdentifier,
                                     [] { return new SortHeaderView; });

    tabBar_ = new UITabBar;
    tabBarView_ = new UIWidgetView(tabBar_);
    // The rows pass under the bar: it must hide them.
    tabBarView_->setBackgroundColor(QColor(247, 247, 247));
    tabBar_->setAutoFillBackground(true);
    view()->addSubview(header_);
    view()->addSubview(tableView_);
    view()->addSubview(tabBarView_);
    view()->setBackgroundColor(Qt::white);

    // Has to be found before saveOriginalSelection below, which takes no snapshot without it.
    mapViewController_ = findMapScreenServices(*this);

    std::vector<UITabBarItem> items =
        allTabBarItems(appDelegate_ ? appDelegate_->yearsImage.get() : std::nullopt);
    tabBar_->setItems(items);
    tabBar_->setSelectedIndex(int(currentType()));
    tabBar_->didSelectItem = [this](int index) { tabBarDidSelectItem(index); };
    // True because all three items were just set. The updateSortedInfos call below removes People
    // again if the lists have none.
    hasPeopleTab_ = true;

    navigationItem().setSearchController(searchController_);
    settingsItem_ = new UIBarButtonItem(NSLocalizedString(QStringLiteral("Settings")), this);
    settingsItem_->setTarget([self = QPointer(this)](QObject*) {
        if (self)
            self->performSegue(settingsSegue, self);
    });
    // The bar needs this one item before setEditMode runs, since that method does nothing while
    // the bar is empty.
    navigationItem().setRightBarButtonItems({settingsItem_});

    // The lists are built first because the snapshot's refresh and the header read them. A missing
    // People tab can also change the current type here, so the snapshot has to come afterwards to
    // record the right one.
    updateSortedInfos();
    saveOriginalSelection();
    updateFilterHeader();
    setEditMode(std::nullopt);
    reloadTableData();

    NotificationCenter& center = NotificationCenter::defaultCenter();
    keyboardObservers_.push_back(
        center.addObserver(QString::fromLatin1(UIKeyboardWillShowNotification), nullptr,
                           [this](const Notification& note) { keyboardWillShow(note); }));
    keyboardObservers_.push_back(
        center.addObserver(QString::fromLatin1(UIKeyboardWillHideNotification), nullptr,
                           [this](const Notification& note) { keyboardWillHide(note); }));
}

void FilterViewController::keyboardWillShow(const Notification& notification) {
    const QVariant frame =
        notification.userInfo.value(QString::fromLatin1(UIKeyboardFrameBeginUserInfoKey));
    // A notification without a usable frame leaves the inset as it was.
    if (!frame.isValid() || !frame.canConvert<QRectF>())
        return;
    // The height is remembered as well as applied, because layoutTabBar sets the inset again while
    // the keyboard is still up.
    keyboardHeight_ = std::max(0.0, frame.toRectF().height());
    setBottomInset(keyboardHeight_);
}

void FilterViewController::keyboardWillHide(const Notification&) {
    keyboardHeight_ = 0;
    // With the keyboard gone the tab bar still covers the end of the table, so the inset falls
    // back to its height and not to 0.
    setBottomInset(tabBarBottom());
}

void FilterViewController::setBottomInset(double bottom) {
    if (!tableView_)
        return;
    tableView_->setContentInset(QMarginsF(0, 0, 0, bottom));
    tableView_->setScrollIndicatorInsets(QMarginsF(0, 0, 0, bottom));
}

double FilterViewController::tabBarBottom() const {
    // The bar gets at least tabBarHeight and more when its own size hint asks for it.
    return tabBar_ ? std::max(tabBarHeight, double(tabBar_->sizeHint().height())) : 0;
}

void FilterViewController::viewWillAppear(bool animated) {
    setTitle(QString());
    applyBarStyle(*this, standardBarLook(UINavigationItemLargeTitleDisplayMode::never), animated);
    // Sorting can be changed in the settings while this screen is covered. The lists remember what
    // they were built with, so they are rebuilt on return only if that differs.
    if (sorted_.currentSortType() != FilterSettings::filterSortType() ||
        sorted_.currentUsePrefixSort() != FilterSettings::usePrefixSort()) {
        updateSortedInfos();
        updateFilterHeader();
        reloadTableData();
    }
    layoutTabBar();
}

void FilterViewController::viewDidAppear(bool) {
    whiteWindow(appDelegate_);
}

void FilterViewController::viewWillDisappear(bool) {
    // The back button of a screen pushed above names the type.
    setTitle(currentHiddenTitle_);
    if (!mapViewController_)
        return;
    // Worked out before the snapshot is renewed; afterwards the comparison would find nothing.
    const bool changed = selectionHasChanged();
    UINavigationController* navigation = navigationController();
    // When this controller is the only one on its stack, the snapshot is renewed and the forced
    // flag cleared, so the same change is not found again the next time the screen disappears.
    if (changed && navigation && navigation->viewControllers().size() == 1) {
        saveOriginalSelection();
        CollectionSelection::setForceSelectionChanged(false);
    }
    // Comes after saveOriginalSelection, which lowers the map's flag; set earlier, the change
    // would be lost to the map.
    mapViewController_->setSelectedCollectionsChanged(changed);
}

void FilterViewController::viewDidLayoutSubviews() {
    layoutTabBar();
}

void FilterViewController::layoutTabBar() {
    if (!tableView_ || !header_ || !tabBarView_)
        return;
    // The header sits at the top, the tab bar at the bottom, and the table fills everything under
    // the header, passing beneath the bar. In a view 800 points high with a header of 100 and a
    // bar of 50, the table starts at 100 and is 700 high, while the bar covers its last 50.
    const QRectF bounds = view()->bounds();
    const double barHeight = tabBarBottom();
    tabBarView_->setFrame(
        QRectF(bounds.x(), bounds.bottom() - barHeight, bounds.width(), barHeight));
    const double headerHeight = header_->preferredHeight(bounds.width());
    header_->setFrame(QRectF(bounds.x(), bounds.y(), bounds.width(), headerHeight));
    tableView_->setFrame(QRectF(bounds.x(), bounds.y() + headerHeight, bounds.width(),
                                std::max(0.0, bounds.height() - headerHeight)));
    // The larger height wins, since keyboard and bar both cover the bottom of the table; adding
    // them would leave a gap.
    setBottomInset(std::max(keyboardHeight_, barHeight));
}

void FilterViewController::prepare(UIStoryboardSegue& segue, QObject*) {
    const QString& identifier = segue.identifier();
    if (identifier != showCollectionSegue && identifier != showCollectionSegue3 &&
        identifier != showCollectionSegue4)
        return;
    auto* grid = dynamic_cast<CollectionGridEntry*>(segue.destination());
    if (!grid || !tableView_)
        return;
    const std::optional<IndexPath> selected = tableView_->indexPathForSelectedRow();
    if (!selected)
        return;
    // The records are taken from the cell instead of the lists, so the grid opens what the tapped
    // row was showing.
    auto* cell = dynamic_cast<DetailTableViewCell2*>(tableView_->cellForRow(*selected));
    if (!cell)
        return;
    tableView_->deselectRow(*selected, true);
    // All three are passed on, the empty ones too, so the grid receives the whole set and can tell
    // which kind was chosen.
    grid->setCollectionInfo(cell->collectionInfo);
    grid->setSmartCollectionInfo(cell->smartCollectionInfo);
    grid->setYearInfo(cell->yearInfo);
}

std::vector<UIKeyCommand> FilterViewController::keyCommands() const {
    // The platform's command key is the desktop's Control key.
    return {{QStringLiteral("f"), UIKeyModifierFlags::command, searchAction,
             NSLocalizedString(QStringLiteral("Search"))},
            {UIKeyInput::escape, 0, escapeAction, QString()}};
}

// --- Table -------------------------------------------------------------------

qint64 FilterViewController::numberOfSections(UITableView&) {
    rows_.show(&shownLists(), currentType());
    return rows_.numberOfSections();
}

qint64 FilterViewController::numberOfRowsInSection(UITableView&, qint64 section) {
    rows_.show(&shownLists(), currentType());
    return rows_.numberOfRows(section);
}

QString FilterViewController::titleForHeaderInSection(UITableView&, qint64 section) {
    rows_.show(&shownLists(), currentType());
    return rows_.titleForHeader(section);
}

double FilterViewController::heightForRowAt(UITableView&, const IndexPath&) {
    return FilterTableRows::rowHeight(FilterSettings::selectionIconSizeStep());
}

double FilterViewController::heightForHeaderInSection(UITableView&, qint64 section) {
    rows_.show(&shownLists(), currentType());
    return rows_.heightForHeader(section);
}

double FilterViewController::heightForFooterInSection(UITableView&, qint64) {
    return FilterTableRows::heightForFooter();
}

UIView* FilterViewController::viewForHeaderInSection(UITableView& tableView, qint64 section) {
    // Section 0 carries the sort control; the other sections return no view and have their titles
    // from titleForHeaderInSection.
    if (section != 0)
        return nullptr;
    auto* header = dynamic_cast<SortHeaderView*>(
        tableView.dequeueReusableHeaderFooterView(SortHeaderView::reuseIdentifier));
    if (!header)
        return nullptr;
    sortControl_ = header->control();
    header->control()->setSelectedSegmentIndex(int(FilterSettings::filterSortType()));
    // A reused header still has the action from its last use; without this, one click would sort
    // the lists several times.
    header->control()->removeAllActions();
    header->control()->addAction(UIControlEvents::valueChanged,
                                 [self = QPointer(this), control = header->control()](QObject*) {
                                     if (self)
                                         self->changeSorting(control->selectedSegmentIndex());
                                 });
    return header;
}

UITableViewCell* FilterViewController::cellForRowAt(UITableView& tableView,
                                                    const IndexPath& indexPath) {
    rows_.show(&shownLists(), currentType());
    const QString identifier =
        FilterTableRows::reuseIdentifier(FilterSettings::selectionIconSizeStep());
    // A size step without a thumbnail cell gives a plain row, which is returned without a record,
    // tick or picture.
    if (identifier.isEmpty())
        return tableView.dequeueReusableCell(plainCellIdentifier);
    auto* cell = dynamic_cast<DetailTableViewCell2*>(tableView.dequeueReusableCell(identifier));
    if (!cell)
        return tableView.dequeueReusableCell(plainCellIdentifier);
    configureCell(*cell, indexPath);
    return cell;
}

void FilterViewController::configureCell(DetailTableViewCell2& cell, const IndexPath& indexPath) {
    // Both callbacks can outlive the controller because the cell stores them, so they check the
    // guarded pointer first. The rows must already point at the shown lists when this is called;
    // cellForRowAt sees to that.
    const QPointer self(this);
    cell.toggled = [self](DetailTableViewCell2& row) {
        if (!self || !self->tableView_)
            return;
        // The row is looked up at the time of the click. The path given here may be out of date by
        // then, for example after an album above it was deleted.
        if (const std::optional<IndexPath> now = self->tableView_->indexPathForCell(&row))
            self->toggleEnabled(*now);
    };
    cell.renamed = [self](DetailTableViewCell2& row, const QString& title) {
        if (self)
            self->renameAlbum(row, title);
        else
            row.resetTitle();
    };
    cell.indexPath = indexPath;
    const std::shared_ptr<ImageInfoStorage> store =
        appDelegate_ ? appDelegate_->store.get() : nullptr;
    // The picture leaves 8 points of the row's height free: rows of 44, 66 and 99 points get
    // pictures of 36, 58 and 91.
    const double side =
        std::max(0.0, FilterTableRows::rowHeight(FilterSettings::selectionIconSizeStep()) - 8);
    fillFilterRowCell(cell, rows_.item(indexPath),
                      {.thumbnails = thumbnails_,
                       .store = store.get(),
                       .map = mapViewController_,
                       .localFavorites = qint64(LocalFavorites::snapshot().size()),
                       .showsAlbums = currentType() == CollectionType::albums,
                       .editingAllCells = isEditingAllCells_,
                       .side = side});
}

bool FilterViewController::canEditRowAt(UITableView&, const IndexPath& indexPath) {
    if (currentType() != CollectionType::albums)
        return false;
    rows_.show(&shownLists(), currentType());
    const std::shared_ptr<CollectionInfo> item = rows_.item(indexPath).collectionInfo;
    // Search collections have no collectionInfo and so cannot be edited. For albums the right to
    // rename also decides whether the row can be edited at all, which includes deleting it.
    return item && item->asset().canPerformEditOperation(PHCollectionEditOperation::rename);
}

void FilterViewController::commit(UITableView&, UITableViewCellEditingStyle style,
                                  const IndexPath& indexPath) {
    // Other editing styles are ignored. The row is not removed here but in albumDeleted, once the
    // album itself is gone.
    if (style == UITableViewCellEditingStyle::deleteStyle)
        deleteAlbum(indexPath);
}

}  // namespace vorla
