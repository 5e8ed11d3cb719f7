#pragma once
// The collection filter: which years, albums (with the shared and smart
// albums and the search collections) or people albums feed the map. The
// ticks switch the shared records' isEnabled flags in place; leaving the
// screen compares them with the snapshot taken when it opened and tells the
// map screen, whose next appearance rebuilds the map (and takes the snapshot
// again when it went back to the map).
//
// The screen keeps the design's names and hands the work to its parts:
// FilterLists (the lists and their orders, the search's lists),
// FilterSelectionTracker (snapshot and comparison), FilterTableRows
// (sections, rows, texts), FilterAlbumEditing (deleting and renaming
// albums), FilterThumbnails, FilterHeaderView, SortHeaderView and
// DetailTableViewCell2 rows.
//
// - Types switch by the header's control, the tab bar (Years, Albums and,
//   while there are people albums, People) and the search's scopes; a type
//   without its tab selects nothing there, never another tab.
// - A click on a row (not its checkbox) opens its grid ("ShowCollection2"
//   to "ShowCollection4" by the row size); the grid gets the row's record.
// - With nothing selected there is no back button.
// - Albums: the second right bar item edits them (rename by the title field,
//   delete after a confirmation; the library keeps the photos).
// - Keys: Ctrl+F searches; Escape ends a search, else the editing.
// Main thread only.

#include "filter/FilterAlbumEditing.h"
#include "filter/FilterLists.h"
#include "filter/FilterSelectionTracker.h"
#include "filter/FilterTableRows.h"
#include "filter/FilterThumbnails.h"
#include "library/LibraryChangeScreens.h"
#include "model/DelegateScreens.h"
#include "model/ScreenEntries.h"
#include "navigation/NavigationBackButtonProtocol.h"
#include "platform/system/NotificationCenter.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

#include <QPointer>

#include <optional>

namespace vorla {

class AppDelegate;
class DetailTableViewCell2;
class FilterHeaderView;
class MapScreenServices;
class UIAlertController;
class UIBarButtonItem;
class UISearchController;
class UISegmentedControl;
class UITabBar;
class UIWidgetView;

class FilterViewController : public UIViewController,
                             public FilterSelectionScreen,
                             public LibraryFilterScreen,
                             public NavigationBackButtonProtocol,
                             public CollectionFilterEntry,
                             public UITableViewDataSource,
                             public UITableViewDelegate,
                             private FilterAlbumScreen {
  public:
    static inline const QString showCollectionSegue = QStringLiteral("ShowCollection2");
    static inline const QString showCollectionSegue3 = QStringLiteral("ShowCollection3");
    static inline const QString showCollectionSegue4 = QStringLiteral("ShowCollection4");
    static inline const QString settingsSegue = QStringLiteral("settings");
    static inline const QString unwindToMapSegue = QStringLiteral("unwindToMap");
    static inline const QString toggleEditModeAction = QStringLiteral("toggleEditMode:");
    static inline const QString searchAction = QStringLiteral("startSearch:");
    static inline const QString escapeAction = QStringLiteral("escapePressed:");
    static constexpr double tabBarHeight = 49;

    // `appDelegate` is the program's (the records the lists are made of), or
    // none.
    explicit FilterViewController(AppDelegate* appDelegate);
    ~FilterViewController() override;

    // FilterSelectionScreen, LibraryFilterScreen.
    bool selectionHasChanged() override;
    void updateSortedInfos() override;
    void saveOriginalSelection() override;
    void updateFilterHeader() override;
    void reloadTableData() override;
    void backButtonAction() override {}
    void setShowGotoMapButtonOnSearch(bool show) override { showGotoMapButtonOnSearch_ = show; }

    SelectionState selectionState() const;
    void setAllEnabled(bool enabled);

    // The actions.
    void changeSorting(int segment);
    void collectionTypeChanged(int segment);
    void tabBarDidSelectItem(int index);
    void selectedScopeButtonIndexDidChange(int index);
    void addSearchResult();
    void enableSearchResult();
    void gotoMap();
    void toggleEnabled(const IndexPath& indexPath);
    void toggleEditMode();
    void setEditMode(std::optional<bool> editing);
    void deleteAlbum(const IndexPath& indexPath);
    void renameAlbum(DetailTableViewCell2& cell, const QString& title);

    // The search.
    bool searchBarIsEmpty() const;
    bool isFiltering() const;
    void filterContentForSearchText(const QString& text);

    // What the table shows now: the search's lists while filtering.
    const FilterLists& shownLists() const;
    const FilterLists& sortedLists() const { return sorted_; }
    const FilterTableRows& rows() const { return rows_; }
    const FilterSelectionTracker& tracker() const { return tracker_; }
    bool isEditingAllCells() const { return isEditingAllCells_; }

    UITableView* tableView() const { return tableView_; }
    UITabBar* tabBar() const { return tabBar_; }
    FilterHeaderView* filterHeaderView() const { return header_; }
    UISearchController* searchController() const { return searchController_; }
    UISegmentedControl* sortControl() const { return sortControl_; }
    UIBarButtonItem* editButton() const;

    // The view life cycle.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void layoutTabBar();
    // The keyboard's notifications (a desktop posts none): the table's
    // bottom inset follows the keyboard's height, or the tab bar's again.
    void keyboardWillShow(const Notification& notification);
    void keyboardWillHide(const Notification& notification);
    double keyboardHeight() const { return keyboardHeight_; }
    void prepare(UIStoryboardSegue& segue, QObject* sender) override;
    std::vector<UIKeyCommand> keyCommands() const override;

    // The table.
    qint64 numberOfSections(UITableView&) override;
    qint64 numberOfRowsInSection(UITableView&, qint64 section) override;
    UITableViewCell* cellForRowAt(UITableView& tableView, const IndexPath& indexPath) override;
    QString titleForHeaderInSection(UITableView&, qint64 section) override;
    bool canEditRowAt(UITableView&, const IndexPath& indexPath) override;
    void commit(UITableView&, UITableViewCellEditingStyle style,
                const IndexPath& indexPath) override;
    double heightForRowAt(UITableView&, const IndexPath&) override;
    double heightForHeaderInSection(UITableView&, qint64 section) override;
    double heightForFooterInSection(UITableView&, qint64) override;
    UIView* viewForHeaderInSection(UITableView&, qint64 section) override;
    void willBeginEditingRowAt(UITableView&, const IndexPath&) override;
    void didEndEditingRowAt(UITableView&, const std::optional<IndexPath>&) override;

  private:
    // FilterAlbumScreen
    void presentAlert(UIAlertController* alert) override;
    void albumDeletionCancelled() override;
    void albumDeleted(const std::shared_ptr<CollectionInfo>& album,
                      const IndexPath& indexPath) override;

    FilterRecords records() const;
    void refresh();
    void updateTabItems();
    void selectTab(int index);
    void configureCell(DetailTableViewCell2& cell, const IndexPath& indexPath);
    void updateVisibleCellsForEditing();
    void setEditButton(bool done);
    void setBottomInset(double bottom);
    double tabBarBottom() const;

    AppDelegate* appDelegate_ = nullptr;
    MapScreenServices* mapViewController_ = nullptr;
    FilterLists sorted_;
    FilterLists filtered_;
    FilterSelectionTracker tracker_;
    FilterTableRows rows_;
    FilterThumbnails thumbnails_;
    FilterAlbumEditing albumEditing_{*this};

    UITableView* tableView_ = nullptr;
    UITabBar* tabBar_ = nullptr;
    UIWidgetView* tabBarView_ = nullptr;
    FilterHeaderView* header_ = nullptr;
    UISegmentedControl* sortControl_ = nullptr;
    UIView* sortHeader_ = nullptr;
    UISearchController* searchController_ = nullptr;
    UIBarButtonItem* settingsItem_ = nullptr;
    QPointer<UIBarButtonItem> editItem_;

    std::vector<NotificationCenter::ObserverToken> keyboardObservers_;
    double keyboardHeight_ = 0;
    bool showGotoMapButtonOnSearch_ = true;
    bool isEditingAllCells_ = false;
    bool hasPeopleTab_ = true;
    QString currentHiddenTitle_;
};

}  // namespace vorla
